#pragma once

#include <cstdint>
#include <map>
#include <string>

// Oracles for what a write left on a volume image: cmp, fsck.fat, minfo.
namespace opstest {

// cmp -l of two files: the 0-based offsets that differ, with the second file's byte.
std::map<uint64_t, uint8_t> Differences(const std::string& before, const std::string& after);
// What fsck.fat -n says beyond its version line and its summary; empty when clean.
std::string FsckFindings(const std::string& image);
// The "serial number:" minfo reports ("CAFEF00D").
std::string MinfoSerial(const std::string& image);
// A copy of the image beside it, for Differences.
std::string KeepCopy(const std::string& image);

}  // namespace opstest
