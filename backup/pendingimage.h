#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/host/hostwriter.h"
#include "platform/sys/digest.h"

// An image file made by the host writer: under a temporary name in its folder
// until it is complete, so that no file of the final name ever holds an
// incomplete image. The temporary file goes with the object unless Publish
// succeeded.
class PendingImage {
  public:
    PendingImage(std::string folder, const std::string& name);

    // False when a read-only file holds the final name or the file cannot be made.
    bool Create();
    // The bytes go into the digest unless the caller took it of them already.
    enum class Digested { No, Already };
    bool Write(const void* data, uint32_t count, Digested digested = Digested::No);
    // The digest of the stream written, for a caller that takes it of the
    // bytes it is about to write, in their order.
    platform::StreamDigest& digest() { return m_digest; }
    // Flushes the file, moves it to its final name (never over a read-only
    // file that holds it by then) and makes it read-only; its checksum list
    // ("<name>.xxh128", the digest taken while writing) goes beside it.
    bool Publish();

    const std::string& FinalPath() const { return m_final; }
    // The system's reason for the last failed Write or Publish.
    const std::string& ErrorText() const { return m_error; }

  private:
    bool Fail(platform::HostError error);
    void WriteChecksumList() const;
    static constexpr uint64_t kWritebackBytes = 32u << 20;
    std::string m_final;
    std::optional<platform::HostWriter> m_writer;
    uint64_t m_unflushed = 0;
    platform::StreamDigest m_digest;
    std::string m_error;
};
