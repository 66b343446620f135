/*
 * Reads the image's data area in order, in pieces of at most 1 MiB, and takes the digest on the
 * way. Tracks are grouped into steps. m_track and m_inStep hold the place between calls, and each
 * call reads on from where the file stands.
 */
#include "backup/recoverypieces.h"

#include <algorithm>

// Tracks of 9216 bytes go 113 to a step, read as one piece of 1041408 bytes; a 3 MiB track is a
// step of its own in three pieces.
RecoveryPieces::RecoveryPieces(platform::HostReader& file, uint64_t trackCount, uint32_t trackBytes,
                               uint64_t driveBytes, platform::StreamDigest& digest)
    : m_file(file),
      m_trackCount(trackCount),
      m_trackBytes(trackBytes),
      m_driveBytes(driveBytes),
      m_digest(digest),
      m_perStep(std::max<uint32_t>(1, kPieceBytes / std::max<uint32_t>(trackBytes, 1))),
      m_pieceBytes(static_cast<uint32_t>(
          std::min<uint64_t>(uint64_t{m_perStep} * trackBytes, kPieceBytes))) {}

bool RecoveryPieces::ReadNext(uint8_t* buffer, Piece& piece) {
    piece = Piece{buffer, 0, 0, std::nullopt};
    if (m_track >= m_trackCount) return false;
    const auto tracks = std::min<uint64_t>(m_perStep, m_trackCount - m_track);
    // 64 bits: the last piece of a track near 4 GiB must not wrap the count.
    const uint64_t stepBytes = tracks * m_trackBytes;
    piece.length = static_cast<uint32_t>(std::min<uint64_t>(m_pieceBytes, stepBytes - m_inStep));
    auto got = m_file.Read(buffer, piece.length);
    if (!got) {
        piece.error = got.error();
        return false;
    }
    piece.got = static_cast<uint32_t>(got.value());
    // A drive smaller than the image takes only its own length.
    const uint64_t room = m_driveBytes > m_offset ? m_driveBytes - m_offset : 0;
    m_digest.Update(buffer, static_cast<size_t>(std::min<uint64_t>(piece.got, room)));
    m_offset += piece.got;
    m_inStep += piece.length;
    if (m_inStep >= stepBytes) {
        m_track += tracks;
        m_inStep = 0;
    }
    // A short read ends the stream too, whatever tracks remain.
    return piece.got == piece.length && m_track < m_trackCount;
}
