#pragma once

#include <cstddef>
#include <string>

// Separator search that never takes a byte inside a multi-byte character.
// Paths are UTF-8: a lead byte is 0xC0 to 0xFF; its continuation bytes
// (0x80 to 0xBF) go with it; a stray continuation byte stands alone.
int IsLeadByte(unsigned char b);
const char* FindCharDbcs(const char* text, char c);

// Paths of this length or more are refused by the folder creation.
constexpr std::size_t kFolderChainLimit = 2080;

// Creates every level of the path in turn, from the top.
void CreateFolderChain(const std::string& path);
