#include "backup/trackmover.h"

#include <utility>

namespace {

// A track of the largest geometry in one pass.
constexpr size_t kPipeBytes = size_t{1} << 20;

}  // namespace

TrackMover::TrackMover(platform::RawVolume& device, PendingImage& image, uint8_t* buffer, Path path)
    : m_device(device), m_image(image), m_buffer(buffer), m_path(path) {
    if (m_path == Path::Buffer) return;
    auto pipe = platform::SplicePipe::Open(kPipeBytes);
    if (pipe) {
        m_pipe.emplace(std::move(pipe.value()));
    } else {
        m_path = Path::Buffer;
    }
}

TrackMover::Outcome TrackMover::Move(uint32_t length) {
    uint32_t done = 0;
    if (m_path == Path::Kernel) {
        done = m_image.Receive(m_device, *m_pipe, length);
        if (done == length) return {};
        m_path = Path::Buffer;
    }
    const uint32_t rest = length - done;
    auto read = m_device.Read(m_buffer, rest);
    if (!read) return {Failure::Read, read.error()};
    // Short of the size it reported: taken out, or cut short.
    if (read.value() != rest) return {Failure::Read, platform::DeviceError::Io};
    if (!m_image.Write(m_buffer, rest)) return {Failure::Write};
    return {};
}
