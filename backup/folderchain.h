#pragma once

#include <string>

// Separator search that never takes a byte inside a multi-byte character.
int IsLeadByte(unsigned char b);
const char* FindCharDbcs(const char* text, char c);
