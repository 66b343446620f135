#include "bench/support/benchtools.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

bool Sh(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

long PeakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

namespace benchtools {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double TimeCommand(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (!Sh(command)) std::fprintf(stderr, "failed: %s\n", command.c_str());
    return Seconds(start);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string RatioText(const std::vector<double>& peer, const std::vector<double>& ours) {
    std::vector<double> r;
    for (size_t k = 0; k < peer.size() && k < ours.size(); ++k) r.push_back(peer[k] / ours[k]);
    char text[64];
    std::snprintf(text, sizeof text, "%.3f (%.3f-%.3f)", Median(r),
                  *std::min_element(r.begin(), r.end()), *std::max_element(r.begin(), r.end()));
    return text;
}

void DropCaches() {
    Sh("sync");
    Sh("echo 3 > /proc/sys/vm/drop_caches");
}

std::string ReadLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace benchtools
