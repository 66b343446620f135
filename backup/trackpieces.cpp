/*
 * Reads a volume in pieces of whole tracks, up to 1 MiB or one larger track, and feeds the good
 * ones to the digest in order. When a combined read fails or comes back short, the piece is
 * finished track by track, so that the failing track is found and those before it are kept.
 */
#include "backup/trackpieces.h"

#include <algorithm>

namespace {

// About this much a call: larger pieces gained nothing measurable, smaller
// ones pay a system call per track again.
constexpr uint32_t kPieceBytes = 1u << 20;

}  // namespace

TrackPieces::TrackPieces(platform::RawVolume& volume, uint32_t trackBytes, uint64_t trackCount,
                         platform::StreamDigest& digest)
    : m_volume(volume),
      m_trackBytes(trackBytes),
      m_trackCount(trackCount),
      m_tracksPerPiece(std::max<uint32_t>(1, kPieceBytes / std::max<uint32_t>(trackBytes, 1))),
      m_digest(digest) {
    m_volume.WillReadInOrder();
    m_volume.PassCache();
}

bool TrackPieces::ReadNext(uint8_t* buffer, Piece& piece) {
    piece = Piece{buffer, 0, std::nullopt};
    if (m_next >= m_trackCount) return false;
    const auto wanted =
        static_cast<uint32_t>(std::min<uint64_t>(m_tracksPerPiece, m_trackCount - m_next));
    const size_t bytes = static_cast<size_t>(wanted) * m_trackBytes;
    auto moved = m_volume.ReadAt(m_next * m_trackBytes, buffer, bytes);
    if (moved && moved.value() == bytes) {
        piece.tracks = wanted;
    } else {
        // With 9216-byte tracks, 20000 bytes moved keep 2 whole tracks and the cut third is read
        // again; after an error none is kept.
        piece.tracks = moved ? static_cast<uint32_t>(moved.value() / m_trackBytes) : 0;
        ReadSingly(buffer, piece, wanted);
    }
    // Only good tracks count, so m_next stops at the failing one.
    m_digest.Update(buffer, static_cast<size_t>(piece.tracks) * m_trackBytes);
    m_next += piece.tracks;
    // If the single reads all succeed, no failure is set and reading goes on.
    return !piece.failure && m_next < m_trackCount;
}

void TrackPieces::ReadSingly(uint8_t* buffer, Piece& piece, uint32_t wanted) {
    for (; piece.tracks < wanted; ++piece.tracks) {
        uint8_t* track = buffer + static_cast<size_t>(piece.tracks) * m_trackBytes;
        auto moved = m_volume.ReadAt((m_next + piece.tracks) * m_trackBytes, track, m_trackBytes);
        if (!moved) {
            piece.failure = moved.error();
            break;
        }
        // Short of the size it reported: taken out, or cut short.
        if (moved.value() != m_trackBytes) {
            piece.failure = platform::DeviceError::Io;
            break;
        }
    }
}
