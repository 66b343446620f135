#include "bench/support/benchtools.h"

#include <sys/resource.h>

#include <cstdlib>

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
