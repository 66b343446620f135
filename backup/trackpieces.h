#pragma once

#include <cstdint>
#include <optional>

#include "backup/trackbuffer.h"
#include "platform/block/deviceerror.h"
#include "platform/rawvolume.h"

// A volume read front to back in pieces of whole tracks, so that one call
// moves many of them. A piece cut short is read again track by track, so the
// track that cannot be read whole is the one named, whatever the piece size.
class TrackPieces {
  public:
    TrackPieces(platform::RawVolume& volume, uint32_t trackBytes, uint64_t trackCount);

    // False when the piece buffer could not be had.
    bool valid() const { return static_cast<bool>(m_buffer); }

    struct Piece {
        const uint8_t* data = nullptr;
        uint32_t tracks = 0;  // whole tracks in data, from the first asked for
        // Why the track behind them could not be read whole; none when the
        // piece is complete.
        std::optional<platform::DeviceError> failure;
    };
    // The tracks from `first` on, a piece's worth or up to the last track.
    Piece Read(uint64_t first);

  private:
    // Track by track from `whole` on, after the piece's read fell short there.
    Piece ReadSingly(uint64_t first, uint32_t whole, uint32_t wanted);

    platform::RawVolume& m_volume;
    uint32_t m_trackBytes;
    uint64_t m_trackCount;
    uint32_t m_tracksPerPiece;
    TrackBuffer m_buffer;
};
