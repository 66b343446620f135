#include "backup/trackpieces.h"

#include <algorithm>

namespace {

// About this much a call: larger pieces gained nothing measurable, smaller
// ones pay a system call per track again.
constexpr uint32_t kPieceBytes = 1u << 20;

}  // namespace

TrackPieces::TrackPieces(platform::RawVolume& volume, uint32_t trackBytes, uint64_t trackCount)
    : m_volume(volume),
      m_trackBytes(trackBytes),
      m_trackCount(trackCount),
      m_tracksPerPiece(std::max<uint32_t>(1, kPieceBytes / std::max<uint32_t>(trackBytes, 1))),
      m_buffer(MakeTrackBuffer(static_cast<size_t>(m_tracksPerPiece) * trackBytes)) {
    m_volume.WillReadInOrder();
}

TrackPieces::Piece TrackPieces::Read(uint64_t first) {
    if (first >= m_trackCount) return {m_buffer.get(), 0, std::nullopt};
    const auto wanted =
        static_cast<uint32_t>(std::min<uint64_t>(m_tracksPerPiece, m_trackCount - first));
    const size_t bytes = static_cast<size_t>(wanted) * m_trackBytes;
    auto moved = m_volume.ReadAt(first * m_trackBytes, m_buffer.get(), bytes);
    if (moved && moved.value() == bytes) return {m_buffer.get(), wanted, std::nullopt};
    const uint32_t whole = moved ? static_cast<uint32_t>(moved.value() / m_trackBytes) : 0;
    return ReadSingly(first, whole, wanted);
}

TrackPieces::Piece TrackPieces::ReadSingly(uint64_t first, uint32_t whole, uint32_t wanted) {
    Piece piece{m_buffer.get(), whole, std::nullopt};
    for (; piece.tracks < wanted; ++piece.tracks) {
        uint8_t* track = m_buffer.get() + static_cast<size_t>(piece.tracks) * m_trackBytes;
        auto moved = m_volume.ReadAt((first + piece.tracks) * m_trackBytes, track, m_trackBytes);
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
    return piece;
}
