#include "backup/pendingimage.h"

#include <cstring>
#include <utility>

#include "platform/hostfs.h"

PendingImage::PendingImage(std::string folder, const std::string& name)
    : m_folder(std::move(folder)),
      m_final(m_folder + "/" + name),
      m_temp(m_folder + "/." + name + ".part") {}

PendingImage::~PendingImage() {
    m_file.Close();
    if (m_created && !m_published) platform::RemoveFile(m_temp);
}

bool PendingImage::Create() {
    // The final name is what an existing read-only image must be safe from.
    if (platform::IsReadOnly(m_final)) return false;
    if (!m_file.Open(m_temp, CFile::modeCreate | CFile::modeWrite)) return false;
    m_created = true;
    return true;
}

bool PendingImage::Write(const void* data, uint32_t count) {
    if (!m_file.Write(data, count)) return Fail(m_file.LastErrorText());
    m_unflushed += count;
    if (m_unflushed >= kWritebackBytes) {
        m_file.StartWriteback();
        m_unflushed = 0;
    }
    return true;
}

bool PendingImage::Publish() {
    if (!m_file.Sync()) return Fail(m_file.LastErrorText());
    m_file.Close();
    const int error = platform::PublishFile(m_temp, m_final);
    if (error != 0) return Fail(std::strerror(error));
    m_published = true;
    platform::SyncDirectory(m_folder);
    CFileStatus status;
    if (CFile::GetStatus(m_final, status)) {
        status.m_attribute |= CFile::readOnly;
        CFile::SetStatus(m_final, status);
    }
    return true;
}

bool PendingImage::Fail(const std::string& reason) {
    m_error = reason;
    return false;
}
