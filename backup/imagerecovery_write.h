#pragma once

#include <cstdint>
#include <string>

#include "backup/imageheader.h"
#include "drives/volumedevice.h"
#include "platform/host/hostreader.h"
#include "platform/sys/digest.h"

class WorkWindow;

// How the writing of an image onto a drive ended.
struct RecoveryRun {
    enum class End {
        Done,              // written, on the medium and read back equal
        ImageShort,        // the file holds less than its header says
        ImageUnreadable,   // a read of the file failed
        WriteFailed,       // the drive refused a write or took less before its end
        FlushFailed,       // the written data did not reach the medium
        VerifyUnreadable,  // the read-back failed
        VerifyDiffers,     // the read-back differs from what was written
        NoMemory,
        Stopped,  // asked to stop: ended between two tracks, or in the read-back
    };
    End end = End::Done;
    uint64_t written = 0;   // bytes rewritten from the drive's start
    uint64_t offset = 0;    // where a write or read-back failed, or the first difference
    uint64_t leftOver = 0;  // image bytes beyond the drive's end (a forced recovery)
    std::string reason;     // the system's words
};

// The file holds all the data its header gives (none: a damaged header).
bool ImageHoldsItsData(const platform::HostReader& file, const ImageHeader& header);

// The data area behind the header, track by track from device offset 0, then
// flushed, read back and compared. The file stands just behind its header.
RecoveryRun WriteImageBack(WorkWindow& window, int index, const VolumeHandle& device,
                           platform::HostReader& file, const ImageHeader& header);

// Flushes the written bytes to the medium, reads them back from it and checks
// them against the hash taken while writing; a difference is located against
// the image file. Fills in end, offset and reason.
// buffer: bufferBytes of room for the reads.
void VerifyWritten(WorkWindow& window, int index, const VolumeHandle& device,
                   platform::HostReader& file, uint8_t* buffer, uint32_t bufferBytes,
                   const platform::Digest& writtenHash, uint32_t trackBytes, RecoveryRun& run);
