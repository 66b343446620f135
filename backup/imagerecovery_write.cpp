#include <algorithm>
#include <cstring>

#include "backup/imagerecovery_write.h"
#include "backup/piecesahead.h"
#include "backup/recoverypieces.h"
#include "backup/recoverytexts.h"
#include "backup/trackbuffer.h"
#include "drives/workwindow.h"
#include "platform/sys/digest.h"

namespace {

using platform::StreamDigest;
using End = RecoveryRun::End;

// Writeback starts after each such stretch, so the final flush is short.
constexpr uint64_t kWritebackBytes = 32u << 20;

enum class Step { Go, DeviceFull, Stop };

Step Stop(RecoveryRun& run, End end, std::string reason = {}) {
    run.end = end;
    run.offset = run.written;
    run.reason = std::move(reason);
    return Step::Stop;
}

// Writes a piece of whole tracks; where the drive refuses it, the tracks
// again one by one, so that the failure is placed at its track as when each
// was written alone (a rewrite of the same bytes changes nothing).
BOOL WriteTracks(const VolumeHandle& device, const uint8_t* buffer, uint32_t length,
                 uint32_t trackBytes, uint32_t& done, platform::DeviceError& why) {
    const BOOL whole = WriteVolume(device, buffer, length, &done, &why);
    if (whole || length <= trackBytes) return whole;
    done = 0;
    while (done < length) {
        uint32_t moved = 0;
        const uint32_t part = std::min(trackBytes, length - done);
        if (!WriteVolume(device, buffer + done, part, &moved, &why)) return FALSE;
        done += moved;
        if (moved != part) break;
    }
    return TRUE;
}

// One piece read from the file onto the drive at its current position.
Step WritePiece(const VolumeHandle& device, const RecoveryPieces::Piece& piece, uint32_t trackBytes,
                RecoveryRun& run) {
    if (piece.error) return Stop(run, End::ImageUnreadable, std::strerror(*piece.error));
    if (piece.got < piece.length) return Stop(run, End::ImageShort);
    uint32_t done = 0;
    platform::DeviceError why = platform::DeviceError::Io;
    const BOOL wrote = WriteTracks(device, piece.data, piece.length, trackBytes, done, why);
    if ((run.written + done) / kWritebackBytes != run.written / kWritebackBytes) {
        device->StartWriteback();
    }
    run.written += done;
    if (!wrote) return Stop(run, End::WriteFailed, platform::DescribeDeviceError(why));
    if (done == piece.length) return Step::Go;
    // Only the drive's end cuts a write short; anywhere else the drive failed.
    if (run.written >= device->size()) return Step::DeviceFull;
    return Stop(run, End::WriteFailed, "the drive took fewer bytes than asked");
}

using PiecesRead = PiecesAhead<RecoveryPieces::Piece>;

// The tracks from the file onto the drive, each piece read (and its digest
// taken) ahead of the writes on a thread of its own.
Step WriteTracksOfFile(WorkWindow& window, const VolumeHandle& device, RecoveryPieces& reader,
                       PiecesRead& pieces, const ImageHeader& header, RecoveryRun& run) {
    const uint64_t count = header.TrackCount();
    const uint32_t trackBytes = header.TrackBytes();
    const uint32_t perStep = reader.TracksPerStep();
    Step step = Step::Go;
    for (uint64_t i = 0; i < count && step == Step::Go;) {
        window.SetProgressPos(static_cast<int>(static_cast<uint32_t>(i)));
        // Between tracks only: a stop leaves whole tracks, and says how many bytes.
        if (window.StopRequested()) return Stop(run, End::Stopped);
        const auto tracks = static_cast<uint32_t>(std::min<uint64_t>(perStep, count - i));
        const uint64_t bytes = uint64_t{tracks} * trackBytes;
        for (uint64_t at = 0; at < bytes && step == Step::Go;) {
            const RecoveryPieces::Piece* piece = pieces.Next();
            // Only a failed read ends the pieces before the last track, and it says so.
            if (piece == nullptr) return Stop(run, End::ImageShort);
            step = WritePiece(device, *piece, trackBytes, run);
            at += piece->length;
        }
        // Each track the copy reached, as if each were written alone.
        for (uint32_t k = 1; k < tracks && (i + k) * trackBytes <= run.written; ++k) {
            window.SetProgressPos(static_cast<int>(static_cast<uint32_t>(i + k)));
        }
        i += tracks;
    }
    return step;
}

}  // namespace

bool ImageHoldsItsData(const platform::HostReader& file, const ImageHeader& header) {
    const uint64_t data = header.DataBytes().value_or(0);
    return data != 0 && file.Size() >= ImageHeader::kSize &&
           file.Size() - ImageHeader::kSize >= data;
}

RecoveryRun WriteImageBack(WorkWindow& window, int index, const VolumeHandle& device,
                           platform::HostReader& file, const ImageHeader& header) {
    RecoveryRun run;
    const uint64_t count = header.TrackCount();
    const uint32_t trackBytes = header.TrackBytes();
    window.SetProgressRange(0, static_cast<int>(static_cast<uint32_t>(count)));
    const uint64_t data = header.DataBytes().value_or(0);
    // A short image is refused before the drive is touched.
    if (!ImageHoldsItsData(file, header)) {
        run.end = End::ImageShort;
        return run;
    }
    // Written once and read back once: no page of the cache would be used again.
    device->PassCache();
    StreamDigest hash;
    Step step = Step::Go;
    {
        RecoveryPieces reader(file, count, trackBytes, device->size(), hash);
        PiecesRead pieces(RecoveryPieces::kPieceBytes,
                          [&reader](uint8_t* buffer, RecoveryPieces::Piece& piece) {
                              return reader.ReadNext(buffer, piece);
                          });
        if (!pieces.valid()) {
            run.end = End::NoMemory;
            return run;
        }
        step = WriteTracksOfFile(window, device, reader, pieces, header, run);
    }
    if (step == Step::Stop) return run;
    if (step == Step::DeviceFull) run.leftOver = data - run.written;
    TrackBuffer buffer = MakeTrackBuffer(RecoveryPieces::kPieceBytes);
    if (!buffer) {
        run.end = End::NoMemory;
        return run;
    }
    VerifyWritten(window, index, device, file, buffer.get(), RecoveryPieces::kPieceBytes,
                  hash.Final(), trackBytes, run);
    return run;
}
