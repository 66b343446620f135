#pragma once

#include <optional>
#include <string>

#include "platform/drivefiles.h"
#include "platform/fatdir/fatvolume.h"
#include "platform/fatdir/shortname.h"
#include "platform/result.h"

namespace platform::fat {

// A label as stored: code page 932, ASCII letters upper-cased, space padded to
// 11 bytes. Empty (or only spaces) means "no label" (nullopt); characters a
// label may not hold, or more than 11 bytes, are UnsafeName.
Result<std::optional<RawName>, FileError> EncodeLabel(const std::string& utf8);

// Writes the label into the root directory's label entry (made in a free slot
// when missing) and the boot sector's BS_VolLab; nullopt removes the entry and
// sets "NO NAME    ".
Result<void, FileError> WriteLabel(FatVolume& volume, const std::optional<RawName>& label);

// The text of the root directory's label entry (UTF-8, trailing spaces
// dropped); empty when it has none or the root cannot be read.
std::string ReadRootLabel(FatVolume& volume);

}  // namespace platform::fat
