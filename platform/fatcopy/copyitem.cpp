#include "platform/fatcopy/copyitem.h"

#include "platform/copy/hostcopy.h"
#include "platform/fatcopy/copytohost.h"
#include "platform/fatcopy/filereader.h"
#include "platform/fatdir/fattime.h"

namespace platform::fat {
namespace {

// Files from this size are read with the card's read-ahead doubled: cold,
// their long runs came in half the time; a card of small files lost by it.
constexpr uint64_t kInOrderFrom = uint64_t{1} << 20;

// The card read in order while a big file is read, as before after it.
class InOrderReads {
  public:
    InOrderReads(BlockSource& source, bool big) : m_source(big ? &source : nullptr) {
        if (m_source) m_source->ReadsInOrder(true);
    }
    ~InOrderReads() {
        if (m_source) m_source->ReadsInOrder(false);
    }
    InOrderReads(const InOrderReads&) = delete;
    InOrderReads& operator=(const InOrderReads&) = delete;

  private:
    BlockSource* m_source;
};

// Streams the file into the host copy.
Result<ReadOutcome, FileError> WriteCopy(FatVolume& volume, const DirItem& item, HostCopy& copy) {
    const InOrderReads inOrder(volume.source(), item.size >= kInOrderFrom);
    auto read = ZLV_TRY(ReadFileData(
        volume, item, [&copy](const uint8_t* data, size_t len) { return copy.Write(data, len); }));
    if (read.stopped) return FileError::HostIo;
    return read;
}

}  // namespace

Result<CopyReport, FileError> CopyItem(FatVolume& volume, const DirItem& item,
                                       const std::string& destination, bool failIfExists,
                                       CopyBatch* batch) {
    if (item.isDirectory() || item.dot) return FileError::NotFound;
    const CopyStamps stamps{FatStampToEpoch(item.writeDate, item.writeTime),
                            (item.attributes & kReadOnly) != 0, item.size};
    return CopyToHost(destination, failIfExists, batch, stamps,
                      [&](HostCopy& copy) { return WriteCopy(volume, item, copy); });
}

}  // namespace platform::fat
