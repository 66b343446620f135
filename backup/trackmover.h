#pragma once

#include <cstdint>
#include <optional>

#include "backup/pendingimage.h"
#include "platform/deviceerror.h"
#include "platform/rawvolume.h"
#include "platform/splicepipe.h"

// Moves a volume's tracks in order from the device's position into the image:
// inside the kernel while it takes every track whole, through the buffer from
// the first one it does not (it cannot here, or the device or the file
// failed); the buffer's read or write then tells why.
class TrackMover {
  public:
    enum class Path { Kernel, Buffer };
    enum class Failure { None, Read, Write };
    struct Outcome {
        Failure failure = Failure::None;
        platform::DeviceError readError = platform::DeviceError::Io;  // of a Read failure
    };

    // buffer holds a track; Buffer never tries the kernel, nor does a mover
    // that cannot have its pipe.
    TrackMover(platform::RawVolume& device, PendingImage& image, uint8_t* buffer,
               Path path = Path::Kernel);

    // A Write failure's reason is the image's ErrorText.
    Outcome Move(uint32_t length);
    Path path() const { return m_path; }

  private:
    platform::RawVolume& m_device;
    PendingImage& m_image;
    uint8_t* m_buffer;
    Path m_path;
    std::optional<platform::SplicePipe> m_pipe;
};
