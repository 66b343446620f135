#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {
class DriveMap;
}

// What the drive operations dialog showed of the card in its drive, so that
// a write lands only on that card and not on one put in since.
struct CardSeen {
    uint64_t bytes = 0;  // the volume's size
    uint32_t serial = 0;
    std::string label;

    bool operator==(const CardSeen&) const = default;
};

// The card in the drive now; none when there is no volume to be seen.
std::optional<CardSeen> LookAtCard(const platform::DriveMap& drives, int drive);

// The box when the card in the drive is not the one the dialog showed.
std::string CardSwappedText(int drive);
