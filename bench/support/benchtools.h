#pragma once

#include <chrono>
#include <string>
#include <vector>

// What the image benches share: running a shell line, quoting a path for it,
// and the process's peak memory.
bool Sh(const std::string& command);
std::string Quote(const std::string& s);
long PeakRssKiB();

// What the benches that time runs in turn share.
namespace benchtools {
double Seconds(std::chrono::steady_clock::time_point since);
// Runs a shell line and gives its wall time.
double TimeCommand(const std::string& command);
double Median(std::vector<double> v);
// Per round: the peer's time over ours (above 1: we are faster), as median (low-high).
std::string RatioText(const std::vector<double>& peer, const std::vector<double>& ours);
// Syncs and drops the page cache (root only).
void DropCaches();
// The first line of a file.
std::string ReadLine(const std::string& path);
}  // namespace benchtools
