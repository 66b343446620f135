/*
 * Gives the benches their shell calls, timings, statistics and argument parsing. Samples travel as
 * vectors with one entry per round, and the functions that combine two runs match them by index.
 * RangeOf reduces such a vector to minimum, median and maximum, which RatioText and PrintGoal turn
 * into text and a verdict. Setting and Positional read the same argument list, one taking the
 * named values and the other what is left.
 */
#include "bench/support/benchtools.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/sys/uniquefd.h"

// Only a status of 0 counts as success: a non-zero exit, a death by signal and a shell that
// couldn't be started all give false.
bool Sh(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

// Linux reports this in KiB. It is the high-water mark of the whole process, so it never falls
// after an earlier, larger step.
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
    // A failed command still returns its time; the line on stderr is the only sign that the sample
    // is worthless.
    if (!Sh(command)) std::fprintf(stderr, "failed: %s\n", command.c_str());
    return Seconds(start);
}

// Takes a copy because it sorts. {4, 1, 3} gives 3 and {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5; an
// empty list gives 0 before n / 2 - 1 could wrap.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

Range RangeOf(const std::vector<double>& v) {
    // min_element of an empty vector is its end, which must not be dereferenced.
    if (v.empty()) return {};
    return {*std::min_element(v.begin(), v.end()), Median(v),
            *std::max_element(v.begin(), v.end())};
}

std::vector<double> PairedRatios(const std::vector<double>& peer, const std::vector<double>& ours) {
    std::vector<double> r;
    // Rounds without a partner are left out. A peer at 6 s against our 3 s gives 2.
    for (size_t k = 0; k < peer.size() && k < ours.size(); ++k) r.push_back(peer[k] / ours[k]);
    return r;
}

std::vector<double> BestPerRound(const std::vector<std::vector<double>>& peers) {
    std::vector<double> best;
    for (const std::vector<double>& peer : peers) {
        for (size_t k = 0; k < peer.size(); ++k) {
            // The first peer to reach a round supplies its starting value, so peers may differ in
            // length: {5, 3} and {4, 6, 2} give {4, 3, 2}.
            if (k == best.size()) best.push_back(peer[k]);
            best[k] = std::min(best[k], peer[k]);
        }
    }
    return best;
}

std::vector<double> SumPerRound(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> sum;
    for (size_t k = 0; k < a.size() && k < b.size(); ++k) sum.push_back(a[k] + b[k]);
    return sum;
}

std::string RatioText(const std::vector<double>& peer, const std::vector<double>& ours) {
    const Range r = RangeOf(PairedRatios(peer, ours));
    char text[64];
    std::snprintf(text, sizeof text, "%.3f (%.3f-%.3f)", r.median, r.min, r.max);
    return text;
}

bool PrintGoal(const std::string& what, const std::vector<double>& ratios, Bound bound,
               double limit) {
    const Range r = RangeOf(ratios);
    // No rounds is a failure; otherwise the median of 0 would meet any AtMost goal. The 1e-9
    // absorbs rounding at the limit. The printed figures have two decimals, so 1.996 shows as
    // 2.00x and still fails a limit of 2.
    const bool met = !ratios.empty() && (bound == Bound::AtLeast ? r.median >= limit - 1e-9
                                                                 : r.median <= limit + 1e-9);
    std::printf("  GOAL %-52s %.2fx (min %.2f, median %.2f, max %.2f; %zu rounds), %s %.2fx: %s\n",
                what.c_str(), r.median, r.min, r.median, r.max, ratios.size(),
                bound == Bound::AtLeast ? ">=" : "<=", limit, met ? "pass" : "FAIL");
    return met;
}

std::string Setting(int argc, char** argv, const std::string& name, const char* env,
                    const std::string& fallback) {
    const std::string prefix = "--" + name + "=";
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        // The first match wins. "--NAME=" with nothing behind it returns an empty string, whereas
        // an empty environment variable falls through to the fallback.
        if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
    }
    const char* value = env != nullptr ? std::getenv(env) : nullptr;
    return value != nullptr && *value != '\0' ? value : fallback;
}

std::vector<std::string> Positional(int argc, char** argv) {
    std::vector<std::string> out;
    for (int k = 0; k < argc; ++k) {
        const std::string arg = argv[k];
        // Both the dashes and the equals sign are needed to drop an argument, so a bare "--quick"
        // stays in the list.
        if (k == 0 || arg.rfind("--", 0) != 0 || arg.find('=') == std::string::npos) {
            out.push_back(arg);
        }
    }
    return out;
}

std::vector<double> NumberList(const std::string& text) {
    std::vector<double> out;
    for (std::string list = text; !list.empty();) {
        const size_t comma = list.find(',');
        // "1,2.5," gives 1 and 2.5, as a trailing comma adds nothing; an empty or unreadable item
        // in the middle becomes 0.
        out.push_back(std::atof(list.substr(0, comma).c_str()));
        list = comma == std::string::npos ? "" : list.substr(comma + 1);
    }
    return out;
}

void DropCaches() {
    // The kernel drops only clean pages, so dirty ones are written out first.
    Sh("sync");
    Sh("echo 3 > /proc/sys/vm/drop_caches");
}

void DropPagesOf(const std::string& path) {
    const platform::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // A path that can't be opened keeps its cached pages, and the caller isn't told.
    if (!fd.valid()) return;
    (void)fdatasync(fd.get());
    (void)posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED);
}

// A file that is missing or empty gives an empty string.
std::string ReadLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace benchtools
