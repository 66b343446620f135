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

struct Range {
    double min = 0, median = 0, max = 0;
};
Range RangeOf(const std::vector<double>& v);
// Per round: the peer's time over ours (above 1: we are faster).
std::vector<double> PairedRatios(const std::vector<double>& peer, const std::vector<double>& ours);
// Per round: the fastest of the peers' times (each peer's vector by round).
std::vector<double> BestPerRound(const std::vector<std::vector<double>>& peers);
// Per round: the sum of two runs' times.
std::vector<double> SumPerRound(const std::vector<double>& a, const std::vector<double>& b);
// The ratios as median (low-high).
std::string RatioText(const std::vector<double>& peer, const std::vector<double>& ours);

// A goal on paired ratios (peer's time over ours): met when their median is
// at least (or at most) the bound. Prints one line with the range and the
// verdict; returns whether it was met.
enum class Bound { AtLeast, AtMost };
bool PrintGoal(const std::string& what, const std::vector<double>& ratios, Bound bound,
               double limit);

// A bench's setting: "--NAME=VALUE" among the arguments, else the environment
// variable, else the fallback.
std::string Setting(int argc, char** argv, const std::string& name, const char* env,
                    const std::string& fallback);
// The arguments that are not settings ("--NAME=VALUE"), in order (the program's name first).
std::vector<std::string> Positional(int argc, char** argv);
// Comma-separated numbers.
std::vector<double> NumberList(const std::string& text);

// Syncs and drops the page cache (root only).
void DropCaches();
// Drops one file's (or device's) cached pages, after putting them on the disk.
void DropPagesOf(const std::string& path);
// The first line of a file.
std::string ReadLine(const std::string& path);
}  // namespace benchtools
