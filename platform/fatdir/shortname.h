#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/fat/records.h"
#include "platform/text/codepage.h"

namespace platform::fat {

using RawName = std::array<uint8_t, 11>;

// The name bytes as stored (0x05 still standing for 0xE5).
RawName RawNameOf(const DirEntry& e);
// The checksum a long name carries for the short entry it belongs to.
uint8_t ShortNameChecksum(const RawName& name);
bool IsDotEntry(const RawName& name);
// "NAME.EXT" as UTF-8 from code page 932, lower-cased where the entry says so.
std::string DecodeShortName(const RawName& name, uint8_t caseFlags, Cp932Decoder& decode);

}  // namespace platform::fat
