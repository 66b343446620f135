#pragma once

#include <cstdint>
#include <optional>

#include "platform/block/deviceerror.h"
#include "platform/rawvolume.h"
#include "platform/sys/digest.h"

// A volume read front to back in pieces of whole tracks, so that one call
// moves many of them. A piece cut short is read again track by track, so the
// track that cannot be read whole is the one named, whatever the piece size.
// The digest of the tracks read whole is taken as they are read.
class TrackPieces {
  public:
    TrackPieces(platform::RawVolume& volume, uint32_t trackBytes, uint64_t trackCount,
                platform::StreamDigest& digest);

    struct Piece {
        const uint8_t* data = nullptr;
        uint32_t tracks = 0;  // whole tracks in data, from the first not read before
        // Why the track behind them could not be read whole; none when the
        // piece is complete.
        std::optional<platform::DeviceError> failure;
    };
    // The room a piece takes.
    uint32_t PieceBytes() const { return m_tracksPerPiece * m_trackBytes; }
    // The next tracks into `buffer` (PieceBytes() of room), a piece's worth or
    // up to the last track; false after the last track or a failure.
    bool ReadNext(uint8_t* buffer, Piece& piece);

  private:
    // Track by track from `whole` on, after the piece's read fell short there.
    void ReadSingly(uint8_t* buffer, Piece& piece, uint32_t wanted);

    platform::RawVolume& m_volume;
    uint32_t m_trackBytes;
    uint64_t m_trackCount;
    uint32_t m_tracksPerPiece;
    platform::StreamDigest& m_digest;
    uint64_t m_next = 0;  // the first track not read yet
};
