#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/copy/copyhelpers.h"
#include "platform/copy/stopprobe.h"
#include "platform/drivefiles.h"
#include "platform/host/hostwriter.h"
#include "platform/result.h"
#include "platform/sys/digest.h"
#include "platform/sys/uniquefd.h"

namespace platform::fat {

// A new host file made by the host writer: under a temporary name until it is
// complete (and, where asked, on stable storage), then published under the
// destination's name; on every failure the temporary file goes.
class HostCopy {
  public:
    // When the destination's name is judged: before the copy is made, or only
    // by its publish (which judges it anyway), for a copy published as soon as
    // it is sealed, whose name is nearly always free.
    enum class Check { AtBegin, AtPublish };

    // Refuses an existing destination when failIfExists, and always a read-only
    // or non-file one; the publish judges the name again, at its moment.
    // Given the destination's folder open, the name is looked up and made
    // relative to it.
    static Result<std::unique_ptr<HostCopy>, FileError> Begin(
        const std::string& destination, bool failIfExists,
        HostWriter::Naming naming = HostWriter::Naming::Temporary,
        std::shared_ptr<const HostFolder> folder = nullptr, Check check = Check::AtBegin);
    // A copy whose data is held in memory until its Publish makes the host
    // file whole (its temporary or unnamed file, stamps and name at once), so
    // that the making can go to a helper thread: for a small copy left to the
    // writeback, its name judged at that publish. One held for a sync is made
    // first (Make) and named after it, its name judged as it is made.
    static std::unique_ptr<HostCopy> Deferred(std::string destination, bool failIfExists,
                                              HostWriter::Naming naming,
                                              std::shared_ptr<const HostFolder> folder,
                                              Check check = Check::AtPublish);
    // The reading side of a copy a helper writes (CopyHelpers::Open): its
    // pieces are hashed here and handed over; its publish hands the helper
    // the last word, and the outcome comes from the helpers.
    static std::unique_ptr<HostCopy> Streamed(std::unique_ptr<CopyHelpers::Stream> stream);
    HostCopy(const HostCopy&) = delete;
    HostCopy& operator=(const HostCopy&) = delete;
    ~HostCopy();

    // Asked every few MiB written: once it answers yes, the copy takes no
    // more data and stopped() tells why.
    void StopWhen(StopProbe probe) { m_stop = StopPacer(std::move(probe)); }
    bool stopped() const { return m_stop.stopped(); }
    // Appends and hashes a piece.
    bool Write(const uint8_t* data, size_t len);
    // Appends a piece hashed where it was read (the copy's Streamed side).
    bool Append(const uint8_t* data, size_t len);
    // Stamps, syncs and publishes; then the folder is synced too.
    Result<void, FileError> Commit(int64_t lastWriteTime, bool readOnly);
    // Stamps and seals the copy, still under its temporary name or none. With
    // startWriteback its writeback is started, not awaited, so that a later
    // file-system sync finds little to do (a deferred copy's once it is made).
    Result<void, FileError> Seal(int64_t lastWriteTime, bool readOnly, bool startWriteback);
    // Publishes a sealed copy; durable only after a sync of its file system.
    // A deferred copy is made here, on whichever thread calls it.
    Result<void, FileError> Publish();
    // Makes a sealed deferred copy on the host, unnamed or under its
    // temporary name, on whichever thread calls it; its Publish only names
    // it. On failure nothing of it stays on the host, and it is lost().
    // A streamed one is left to its helper to make, kept unnamed as well.
    Result<void, FileError> Make();
    // Once made: nothing of it is on the host to name.
    bool lost() const;
    Digest digest() const { return m_digest ? m_digest->Final() : Digest{}; }
    // Once its digest is taken the copy needs no hash state: a batch holds
    // many copies, and the state is most of each one's memory.
    void ForgetDigest() { m_digest.reset(); }
    bool deferred() const { return m_later != nullptr; }
    bool streamed() const { return m_stream != nullptr; }
    // Of a copy made on the host, not a deferred one still in memory.
    const std::string& folder() const { return Made().m_writer->folder(); }
    uint64_t device() const { return Made().m_writer->device(); }

  private:
    struct Later;
    explicit HostCopy(HostWriter writer);
    explicit HostCopy(std::unique_ptr<Later> later);
    explicit HostCopy(std::unique_ptr<CopyHelpers::Stream> stream);
    Result<void, FileError> Stamp(int64_t lastWriteTime, bool readOnly);
    // The copy on the host: this one, or what the helper made of a streamed one.
    const HostCopy& Made() const;
    Result<void, FileError> MakeDeferred();

    std::optional<HostWriter> m_writer;
    std::unique_ptr<Later> m_later;                 // a deferred copy's data and stamps
    std::unique_ptr<CopyHelpers::Stream> m_stream;  // dropped unless published
    std::unique_ptr<StreamDigest> m_digest = std::make_unique<StreamDigest>();
    StopPacer m_stop;
};

struct FileDigest {
    uint64_t bytes = 0;
    Digest digest;
};
// Opens a host file to be read back from the device: its cached pages are
// dropped (they are clean once synced). Invalid when it cannot be opened.
UniqueFd OpenFromDevice(const std::string& path);
// Starts the read of the file from `offset` to its end, so that it can
// overlap other work.
void ReadAheadFrom(int fd, uint64_t offset);
// Reads an open host file to its end: its first headBytes are given in
// `head`, already read. Given a pacer, a stop asked for ends the read
// (FileError::Stopped).
Result<FileDigest, FileError> DigestHostFile(int fd, const uint8_t* head = nullptr,
                                             size_t headBytes = 0, StopPacer* stop = nullptr);

}  // namespace platform::fat
