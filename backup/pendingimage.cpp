#include "backup/pendingimage.h"

#include <cerrno>
#include <utility>

#include "platform/copy/checksumlist.h"
#include "platform/host/hostfs.h"

PendingImage::PendingImage(std::string folder, const std::string& name)
    : m_final(std::move(folder) + "/" + name) {}

bool PendingImage::Create() {
    // The final name is what an existing read-only image must be safe from.
    if (platform::IsReadOnly(m_final)) return Fail(platform::HostError{EEXIST});
    auto writer = platform::HostWriter::Create(m_final);
    if (!writer) return Fail(writer.error());
    m_writer.emplace(std::move(*writer));
    return true;
}

bool PendingImage::Write(const void* data, uint32_t count, Digested digested) {
    if (!m_writer) return Fail(platform::HostError{EBADF});
    auto written = m_writer->Write(data, count);
    if (!written) return Fail(written.error());
    if (digested == Digested::No) m_digest.Update(static_cast<const uint8_t*>(data), count);
    m_unflushed += count;
    if (m_unflushed >= kWritebackBytes) {
        m_writer->file().StartWriteback();
        m_unflushed = 0;
    }
    return true;
}

bool PendingImage::Publish() {
    if (!m_writer) return Fail(platform::HostError{EBADF});
    auto published = m_writer->Publish();
    if (!published) return Fail(published.error());
    // The image is whole under its name already; a folder sync that fails
    // leaves only the name to the kernel's writeback.
    static_cast<void>(m_writer->SyncFolder());
    // A finished image is read-only; failing that it is still whole.
    static_cast<void>(platform::SetReadOnly(m_final, true));
    WriteChecksumList();
    return true;
}

void PendingImage::WriteChecksumList() const {
    // The image stands without it: a list that cannot be written costs only a later check.
    auto list =
        platform::ChecksumListWriter::Create(m_final + std::string(platform::kChecksumListEnding));
    if (!list) return;
    list->Add(m_digest.Final(), m_final.substr(m_final.rfind('/') + 1));
    static_cast<void>(list->Finish(true));
}

bool PendingImage::Fail(platform::HostError error) {
    m_error = platform::DescribeHostError(error);
    return false;
}
