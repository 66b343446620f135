#pragma once

#include <cstdint>
#include <optional>

#include "platform/host/hostreader.h"
#include "platform/sys/digest.h"

// The data area of an image file read in order in the pieces the recovery
// writes: several tracks a piece where they are small, a track in several
// pieces where it is large. The digest is taken of the bytes that can land
// on the drive (none past its end), as they are read.
class RecoveryPieces {
  public:
    static constexpr uint32_t kPieceBytes = 1u << 20;

    RecoveryPieces(platform::HostReader& file, uint64_t trackCount, uint32_t trackBytes,
                   uint64_t driveBytes, platform::StreamDigest& digest);

    struct Piece {
        const uint8_t* data = nullptr;
        uint32_t length = 0;       // bytes asked for
        uint32_t got = 0;          // bytes read: fewer when the file ended early
        std::optional<int> error;  // errno of a failed read
    };
    // Tracks moved a step: all of the pieces of a step are written before
    // the step's tracks are shown.
    uint32_t TracksPerStep() const { return m_perStep; }
    // The next piece into `buffer` (kPieceBytes of room); false when it is
    // the last one, or a failed or short read.
    bool ReadNext(uint8_t* buffer, Piece& piece);

  private:
    platform::HostReader& m_file;
    uint64_t m_trackCount;
    uint32_t m_trackBytes;
    uint64_t m_driveBytes;
    platform::StreamDigest& m_digest;
    uint32_t m_perStep;
    uint32_t m_pieceBytes;
    uint64_t m_track = 0;   // the first track of the step being read
    uint64_t m_inStep = 0;  // bytes of that step read
    uint64_t m_offset = 0;  // bytes of the data area read
};
