#pragma once

#include <optional>
#include <string>

#include "platform/drivefiles.h"
#include "platform/exfat/volume.h"
#include "platform/result.h"

namespace platform::exfat {

// A label as stored: up to 11 UTF-16 units, none of them a control character
// or one a file name may not hold; empty means none (nullopt). Anything else
// is UnsafeName.
Result<std::optional<std::u16string>, FileError> EncodeLabel(const std::string& utf8);

// Writes the root's volume label entry (made in the first free entry of the
// root when there is none, VolumeFull when it has no free entry), or with
// nullopt empties it; flushed at once.
Result<void, FileError> WriteLabel(Volume& volume, const std::optional<std::u16string>& label);

// The root's label as UTF-8; empty when it has none or cannot be read.
std::string ReadLabel(Volume& volume);

}  // namespace platform::exfat
