#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/hostwriter.h"
#include "platform/result.h"
#include "platform/sys/digest.h"
#include "platform/sys/hosterror.h"

namespace platform {

// A checksum list is named after what it covers with this ending, and lies
// beside it: "E.xxh128" for the drive folder E, "X.ZVK.xxh128" for an image.
inline constexpr std::string_view kChecksumListEnding = ".xxh128";

// A checksum list being written: one line for each file, its XXH128 and its
// path relative to the list's folder ("<32 hex>  E/DCIM/A.JPG"), the format
// `xxhsum -c` checks. Lines go to a temporary file as they come, so memory
// stays bounded; the list takes its name only when finished.
class ChecksumListWriter {
  public:
    [[nodiscard]] static Result<ChecksumListWriter, HostError> Create(const std::string& path);

    // A path holding a line break cannot be listed: false, and nothing is added.
    bool Add(const Digest& digest, std::string_view relativePath);
    // Publishes the list; with durable, on stable storage, its name too.
    [[nodiscard]] Result<void, HostError> Finish(bool durable);

  private:
    explicit ChecksumListWriter(HostWriter writer) : m_writer(std::move(writer)) {}
    bool Flush();

    HostWriter m_writer;
    std::string m_pending;
    std::optional<HostError> m_failed;
};

struct ChecksumLine {
    Digest digest;
    std::string path;   // relative to the list's folder
    size_t number = 0;  // of the line in its list, from 1
};
// The lines of a list; one that is not a checksum line, or whose path would
// lead out of the list's folder, gives its number as the error (0: the list
// cannot be read).
[[nodiscard]] Result<std::vector<ChecksumLine>, size_t> ReadChecksumList(const std::string& path);

// The checksum lists a check of `path` covers: the list itself, or every list
// below the folder (links not followed), sorted.
[[nodiscard]] Result<std::vector<std::string>, HostError> FindChecksumLists(
    const std::string& path);

// A listed file as it is now, read from the disk rather than from cached pages.
enum class ListedState {
    Equal,
    Differs,     // other bytes than listed
    Missing,     // no file of that name
    Unreadable,  // there, but it could not be read
};
ListedState CheckListedFile(const std::string& listFolder, const ChecksumLine& line);

}  // namespace platform
