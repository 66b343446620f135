/*
 * Writes checksum lists, reads them back, finds them below a folder and compares a listed file
 * with its digest. A writer goes through Create, any number of Add calls and then Finish; its
 * lines gather in m_pending, and a failed write is held in m_failed until Finish returns it.
 * Reading runs each line through ParseLine, and the lines that come out are what CheckListedFile
 * takes together with the list's folder.
 */
#include "platform/copy/checksumlist.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include "platform/copy/hostcopy.h"
#include "platform/host/hostfile.h"

namespace platform {
namespace {

constexpr size_t kFlushBytes = size_t{64} << 10;
// A list is read whole: no backup writes one near this size.
constexpr size_t kMaxListBytes = size_t{1} << 30;
constexpr size_t kDigestDigits = 32;

// Our lists name files below their folder; any other path is not ours to read.
bool StaysBelow(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    // The bound is inclusive so that a trailing slash is seen: "a/" leaves an empty last part at
    // index 2 and is refused, as "a//b" is.
    for (size_t at = 0; at <= path.size();) {
        const size_t end = std::min(path.find('/', at), path.size());
        const std::string_view part = path.substr(at, end - at);
        if (part.empty() || part == "." || part == "..") return false;
        at = end + 1;
    }
    return true;
}

std::optional<ChecksumLine> ParseLine(std::string_view line) {
    // Lists with CRLF line ends are read too.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The shortest line is 35 characters: 32 digits, two spaces and one character of path. The
    // length is tested first because substr throws when it starts past the end.
    if (line.size() < kDigestDigits + 3 || line.substr(kDigestDigits, 2) != "  ") {
        return std::nullopt;
    }
    const auto digest = ParseDigest(line.substr(0, kDigestDigits));
    if (!digest || !StaysBelow(line.substr(kDigestDigits + 2))) return std::nullopt;
    return ChecksumLine{*digest, std::string(line.substr(kDigestDigits + 2)), 0};
}

Result<std::string, size_t> ReadWhole(const std::string& path) {
    auto file = HostFile::Open(path, HostAccess::Read, false);
    // Each failure here gives 0, which is no line's number, since lines count from 1.
    if (!file) return size_t{0};
    std::string text;
    char buffer[64 << 10];
    for (;;) {
        auto got = file->Read(buffer, sizeof buffer);
        if (!got) return size_t{0};
        if (*got == 0) break;
        text.append(buffer, *got);
        if (text.size() > kMaxListBytes) return size_t{0};
    }
    return text;
}

}  // namespace

Result<ChecksumListWriter, HostError> ChecksumListWriter::Create(const std::string& path) {
    auto writer = HostWriter::Create(path);
    if (!writer) return writer.error();
    return ChecksumListWriter(std::move(*writer));
}

bool ChecksumListWriter::Add(const Digest& digest, std::string_view relativePath) {
    // A line break would split the entry in two, and ParseLine would take a carriage return at the
    // end for part of the line end.
    if (relativePath.find_first_of("\r\n") != std::string_view::npos) return false;
    m_pending.append(DigestText(digest)).append("  ").append(relativePath).push_back('\n');
    // A failed write does not show in this call's result; Finish reports it.
    if (m_pending.size() >= kFlushBytes) Flush();
    return true;
}

bool ChecksumListWriter::Flush() {
    // After one failed write nothing more goes out, as later lines would follow a gap.
    if (m_failed) return false;
    auto written = m_writer.Write(m_pending.data(), m_pending.size());
    m_pending.clear();
    if (!written) m_failed = written.error();
    return !m_failed;
}

Result<void, HostError> ChecksumListWriter::Finish(bool durable) {
    // Flush gives false only with m_failed set, so there is an error to return.
    if (!Flush()) return *m_failed;
    // Unsealed, the publish syncs the file first.
    if (!durable) ZLV_TRY(m_writer.Seal());
    ZLV_TRY(m_writer.Publish());
    // Only after the publish does the folder hold the new name that this sync has to keep.
    if (durable) ZLV_TRY(m_writer.SyncFolder());
    return {};
}

Result<std::vector<ChecksumLine>, size_t> ReadChecksumList(const std::string& path) {
    auto text = ReadWhole(path);
    if (!text) return text.error();
    std::vector<ChecksumLine> lines;
    std::string_view rest = *text;
    for (size_t number = 1; !rest.empty(); ++number) {
        // A last line without a line break is taken whole. An empty line elsewhere is no checksum
        // line and ends the reading with its number; an empty list gives no lines.
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        auto parsed = ParseLine(line);
        if (!parsed) return number;
        parsed->number = number;
        lines.push_back(std::move(*parsed));
    }
    return lines;
}

Result<std::vector<std::string>, HostError> FindChecksumLists(const std::string& path) {
    namespace fs = std::filesystem;
    struct stat st {};
    // stat follows links, so the path asked about may itself be a link to a folder or to a list.
    if (stat(path.c_str(), &st) != 0) return LastHostError();
    if (!S_ISDIR(st.st_mode)) {
        if (!path.ends_with(kChecksumListEnding)) return HostError{EINVAL};
        return std::vector<std::string>{path};
    }
    std::vector<std::string> lists;
    std::error_code error;
    fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path& found = it->path();
        // The extension starts at the last dot: "X.ZVK.xxh128" matches, but a file named just
        // ".xxh128" has no extension and is passed over.
        if (found.extension() == kChecksumListEnding && it->is_regular_file(error)) {
            lists.push_back(found.string());
        }
    }
    if (error) return HostError{error.value()};
    // A directory walk has no set order; sorting makes the result repeatable.
    std::sort(lists.begin(), lists.end());
    return lists;
}

ListedState CheckListedFile(const std::string& listFolder, const ChecksumLine& line) {
    const std::string path = listFolder + "/" + line.path;
    UniqueFd fd = fat::OpenFromDevice(path);
    // errno is read right after the open, before another call can change it.
    if (!fd.valid()) return errno == ENOENT ? ListedState::Missing : ListedState::Unreadable;
    auto digest = fat::DigestHostFile(fd.get());
    if (!digest) return ListedState::Unreadable;
    return digest->digest == line.digest ? ListedState::Equal : ListedState::Differs;
}

}  // namespace platform
