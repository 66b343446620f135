#pragma once

#include <memory>

#include "platform/files/volumefiles.h"
#include "platform/tree/mountedtree.h"

namespace platform {

// A volume's files as the file system that has it mounted shows them (the
// kernel's view, the one writer of the device meanwhile); the engine over the
// raw device (FAT or exFAT, opened for reading through a shared open) gives
// only the volume's identity. For a user who may not read the device, there
// is no engine: the identity is a digest of what udisks2 tells of the volume.
class TreeFiles final : public VolumeFiles {
  public:
    TreeFiles(std::unique_ptr<VolumeFiles> engine, std::unique_ptr<MountedTree> tree)
        : m_engine(std::move(engine)), m_tree(std::move(tree)) {}
    TreeFiles(uint64_t identity, std::unique_ptr<MountedTree> tree)
        : m_tree(std::move(tree)), m_identity(identity) {}

    SearchHandle Search(const std::vector<std::string>& parts, FindData& found,
                        std::weak_ptr<const void> token, size_t& unsafeNames) override;
    Result<CopyReport, FileError> Copy(const DriveSearch& search, const std::string& destination,
                                       bool failIfExists, CopyBatch* batch) override;
    Result<void, FileError> Delete(const DriveSearch& search) override;
    Result<void, FileError> Flush() override { return m_tree->Sync(); }
    // Each delete is the kernel's at once; Flush's failure tells the rest.
    size_t UnwrittenDeletes() const override { return 0; }
    // The file system keeps its own chains: no two files share data through it.
    bool SharesData(uint64_t /*entryOffset*/) const override { return false; }
    Result<uint64_t, FileError> Identity() override {
        return m_engine ? m_engine->Identity() : m_identity;
    }
    // The label is the raw device's, which the mounted file system holds.
    Result<void, FileError> SetLabel(const std::string& /*label*/) override {
        return FileError::ReadOnly;
    }

  private:
    std::unique_ptr<VolumeFiles> m_engine;
    std::unique_ptr<MountedTree> m_tree;
    uint64_t m_identity = 0;
};

}  // namespace platform
