// Deletes gathered in memory and written out together: past the bound and at
// the flush the volume is sound by fsck.fat and mtools, and a device that
// fails a write makes the flush and every later delete fail.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/blocksource.h"
#include "platform/fatdir/fatvolume.h"
#include "platform/fatwrite/deletion.h"
#include "tests/fat/fatfixture.h"

using fattest::FatDrive;
using fattest::FatKind;
using platform::DeviceError;
using platform::MemorySource;
using platform::fat::FatVolume;

namespace {

constexpr int kFiles = 40;

// A volume in memory that counts its writes and flushes, and fails writes on demand.
class CountingSource : public MemorySource {
  public:
    using MemorySource::MemorySource;
    platform::Result<size_t, DeviceError> WriteAt(uint64_t offset, const void* buf,
                                                  size_t len) override {
        if (failWrites) return DeviceError::Io;
        ++writes;
        return MemorySource::WriteAt(offset, buf, len);
    }
    platform::Result<void, DeviceError> Flush() override {
        ++flushes;
        return {};
    }
    int writes = 0, flushes = 0;
    bool failWrites = false;
};

// A folder of files, some long-named, of two clusters each, and one file
// kept beside it, made with mtools and held in memory.
class Card {
  public:
    explicit Card(const FatKind& kind) : d(kind) {
        d.Mkdir("::/DCIM");
        for (int k = 0; k < kFiles; ++k) {
            const std::string name = k % 3 == 0 ? "Long photo name " + std::to_string(k) + ".jpg"
                                                : "P" + std::to_string(k) + ".JPG";
            d.Put(std::string(d.ClusterBytes() + 1, 'a' + k % 26), "::/DCIM/" + name);
        }
        d.Put("kept", "::/KEEP.TXT");
        const std::string bytes = d.Bytes();
        source = std::make_unique<CountingSource>(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }

    // Deletes every file of the folder; the first failure, or none.
    std::optional<platform::FileError> DeleteAll(FatVolume& volume) {
        auto folder = volume.OpenFolder({"DCIM"});
        EXPECT_TRUE(folder.ok());
        auto listing = volume.ReadDirectory(*folder);
        EXPECT_TRUE(listing.ok());
        for (const auto& item : listing->items) {
            if (item.dot) continue;
            auto deleted = platform::fat::DeleteItem(volume, listing->image, item);
            if (!deleted) return deleted.error();
        }
        return std::nullopt;
    }

    void WriteImage() const {
        std::ofstream(d.image(), std::ios::binary)
            .write(reinterpret_cast<const char*>(source->bytes().data()),
                   static_cast<std::streamsize>(source->bytes().size()));
    }

    FatDrive d;
    std::unique_ptr<CountingSource> source;
};

class WriteBackTest : public testing::TestWithParam<FatKind> {};

TEST_P(WriteBackTest, GatheredDeletesLeaveASoundVolumeWhateverTheBound) {
    // Two sectors held at most: the pass writes out many times; unbounded: once.
    for (size_t limit : {size_t{1024}, platform::fat::WriteBack::kDefaultLimit}) {
        Card card(GetParam());
        auto& [d, source] = card;
        const uint64_t usedBefore = d.FsckClusters().first;
        auto volume = FatVolume::Mount(*source, limit);
        ASSERT_TRUE(volume.ok());
        EXPECT_EQ(card.DeleteAll(**volume), std::nullopt) << limit;
        ASSERT_TRUE((*volume)->source().Flush().ok());
        // Each write-out of names and FATs has a device flush between them.
        if (limit == 1024) {
            EXPECT_GT(source->flushes, 4) << "the bound was crossed";
        } else {
            EXPECT_LT(source->writes, kFiles) << "one write per held run, not several per file";
        }
        card.WriteImage();
        std::string fsck;
        EXPECT_TRUE(d.FsckClean(&fsck)) << limit << "\n" << fsck;
        EXPECT_EQ(d.Mtools("mdir -/ -b -a ::/").output, "::/DCIM/\n::/KEEP.TXT\n") << limit;
        auto [used, total] = d.FsckClusters();
        EXPECT_EQ(used, usedBefore - 2 * uint64_t{kFiles}) << limit;
        if (d.kind().bits == 32) {
            EXPECT_EQ(d.FsInfoFreeCount(), total - used) << limit;
        }
    }
}

TEST_P(WriteBackTest, AFailedWriteIsReportedNotLost) {
    Card card(GetParam());
    auto& [d, source] = card;
    const std::vector<uint8_t> before = source->bytes();
    {
        // Held: the deletes take, the flush finds the device failing.
        auto volume = FatVolume::Mount(*source);
        ASSERT_TRUE(volume.ok());
        source->failWrites = true;
        EXPECT_EQ(card.DeleteAll(**volume), std::nullopt);
        EXPECT_FALSE((*volume)->source().Flush().ok());
        EXPECT_FALSE((*volume)->source().Flush().ok()) << "the failure is kept";
    }
    EXPECT_TRUE(source->bytes() == before);
    {
        // Past a small bound, the delete whose write-out fails says so, and so does every later
        // one.
        auto volume = FatVolume::Mount(*source, 1024);
        ASSERT_TRUE(volume.ok());
        EXPECT_EQ(card.DeleteAll(**volume), platform::FileError::DeviceIo);
        EXPECT_EQ(card.DeleteAll(**volume), platform::FileError::DeviceIo);
        EXPECT_FALSE((*volume)->source().Flush().ok());
    }
    EXPECT_TRUE(source->bytes() == before);
    source->failWrites = false;
    card.WriteImage();
    std::string fsck;
    EXPECT_TRUE(d.FsckClean(&fsck)) << fsck;
}

std::string KindName(const testing::TestParamInfo<FatKind>& info) {
    return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(Fat, WriteBackTest, testing::ValuesIn(fattest::AllKinds()), KindName);

}  // namespace
