#pragma once

#include <cstdint>
#include <string>

#include "framework/file.h"

// An image file written under a temporary name in its folder, so that no file
// of the final name ever holds an incomplete image. The temporary file goes
// with the object unless Publish succeeded.
class PendingImage {
  public:
    PendingImage(std::string folder, const std::string& name);
    ~PendingImage();
    PendingImage(const PendingImage&) = delete;
    PendingImage& operator=(const PendingImage&) = delete;

    // False when a read-only file holds the final name or the file cannot be made.
    bool Create();
    bool Write(const void* data, uint32_t count);
    // Flushes and closes the file, moves it to its final name and makes it read-only.
    bool Publish();

    const std::string& FinalPath() const { return m_final; }
    const std::string& TempPath() const { return m_temp; }
    // The system's reason for the last failed Write or Publish.
    const std::string& ErrorText() const { return m_error; }

  private:
    bool Fail(const std::string& reason);
    static constexpr uint64_t kWritebackBytes = 32u << 20;
    std::string m_folder;
    std::string m_final;
    std::string m_temp;
    CFile m_file;
    bool m_created = false;
    bool m_published = false;
    uint64_t m_unflushed = 0;
    std::string m_error;
};
