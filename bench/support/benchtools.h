#pragma once

#include <string>

// What the image benches share: running a shell line, quoting a path for it,
// and the process's peak memory.
bool Sh(const std::string& command);
std::string Quote(const std::string& s);
long PeakRssKiB();
