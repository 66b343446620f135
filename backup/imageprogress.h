#pragma once

#include <cstdint>
#include <string>

// The figures of one progress text of the image copy.
struct ImageProgress {
    uint32_t percent;      // never 0: shown as 1 until the first full percent
    uint32_t secondsLeft;  // as shown, the extra second included
};

// track: index of the track just copied; elapsedMs: since the loop started.
ImageProgress ComputeImageProgress(uint64_t track, uint64_t trackCount, uint32_t elapsedMs);
std::string ImageProgressText(const std::string& prefix, const ImageProgress& progress);
std::string ImageFinishText(uint32_t elapsedMs);
