// A copy left to the writeback hands its data to the kernel where the volume
// can, and reads and writes it itself where the volume cannot or stops part
// way: either way the copy is the file, as mtools extracts it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>

#include "platform/blocksource.h"
#include "platform/copy/copybatch.h"
#include "platform/fatcopy/copyitem.h"
#include "platform/fatdir/fatvolume.h"
#include "platform/files/drivesession.h"
#include "tests/fat/fatfixture.h"
#include "tests/support/testsupport.h"
#include "tests/support/volumemedia.h"
#include "tests/support/volumewindow.h"

namespace fs = std::filesystem;
using fattest::FatDrive;
using platform::fat::FatVolume;
using platform::fat::MemorySource;
using testsupport::Quote;

namespace {

// A volume in memory that sends at most perCall bytes a call, for so many calls.
class SendingSource : public MemorySource {
  public:
    SendingSource(std::vector<uint8_t> bytes, size_t perCall, int calls)
        : MemorySource(std::move(bytes)), m_perCall(perCall), m_calls(calls) {}
    size_t SendAt(uint64_t offset, int fd, size_t len) override {
        // Zero tells the caller that nothing was sent, and the copy must then read and write the
        // rest itself.
        if (m_calls == 0 || offset >= size()) return 0;
        // Counts calls, not bytes, and counts a call even if its write fails.
        --m_calls;
        // The last term keeps the write inside the image; it cannot wrap below zero because
        // offsets at or past the end have returned already.
        const size_t n = std::min({len, m_perCall, static_cast<size_t>(size() - offset)});
        // offset applies to the volume only. The bytes go to the descriptor's current position, so
        // the caller has to have it where the data belongs.
        const ssize_t put = write(fd, bytes().data() + offset, n);
        // An error of write is reported as zero, the same as a volume that cannot send.
        return put > 0 ? static_cast<size_t>(put) : 0;
    }

  private:
    size_t m_perCall;
    int m_calls;
};

std::string Pattern(size_t len, unsigned seed) {
    std::string s(len, '\0');
    for (char& c : s) {
        // The arithmetic is unsigned and simply wraps, so a seed gives the same bytes on each run.
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the byte is taken from
        // bits 16 to 23. Files with different seeds then differ, and a cluster taken from the
        // wrong place shows.
        c = static_cast<char>(seed >> 16);
    }
    return s;
}

TEST(SendCopy, EqualWhateverTheVolumeSends) {
    FatDrive drive(fattest::Kind(16));
    const uint32_t cluster = drive.ClusterBytes();
    // Runs of about 96 KiB: small runs are read, not sent.
    const size_t hole = (size_t{96} * 1024 + cluster - 1) / cluster;
    drive.Put(Pattern(hole * cluster, 1), "::/HOLE.BIN");
    // One cluster right behind HOLE.BIN, which stays when that file is deleted and so splits the
    // free space.
    drive.Put(Pattern(cluster, 2), "::/AFTER.BIN");
    ASSERT_EQ(drive.Mtools("mdel ::/HOLE.BIN").status, 0);
    // Fills the hole, then jumps past AFTER.BIN: two runs of clusters.
    drive.Put(Pattern(2 * hole * cluster + 77, 3), "::/FRAG.BIN");
    // An empty file has no cluster at all.
    drive.Put("", "::/EMPTY.TXT");
    const std::string expected = drive.Temp("expected");
    fs::create_directories(expected);
    ASSERT_EQ(drive.Mtools("mcopy -m -n ::/* " + Quote(expected + "/")).status, 0);
    const std::string image = drive.Bytes();

    struct Case {
        const char* what;
        size_t perCall;
        int calls;
    };
    // In the middle case at most 3 x 1000 bytes are sent for the whole volume, and 3000 is no
    // multiple of a sector, so the copy has to carry on from within one.
    const Case cases[] = {{"never sends", 0, 0},
                          {"sends a little, then stops", 1000, 3},
                          {"sends all", SIZE_MAX, INT_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new source for each case starts with its full number of calls. Declared before the
        // volume mounted on it, it is also destroyed after it.
        SendingSource source(std::vector<uint8_t>(image.begin(), image.end()), c.perCall, c.calls);
        auto volume = FatVolume::Mount(source);
        ASSERT_TRUE(volume.ok());
        // The folder is named after calls, so that value must differ from case to case.
        const std::string dest = drive.Temp(std::string("dest-") + std::to_string(c.calls));
        fs::create_directories(dest);
        platform::CopyBatch batch(platform::CopyDurability::Writeback);
        auto root = (*volume)->ReadDirectory((*volume)->Root());
        ASSERT_TRUE(root.ok());
        for (const std::string name : {"FRAG.BIN", "AFTER.BIN", "EMPTY.TXT"}) {
            const std::string copy = fs::path(dest) / name;
            const auto found = std::find_if(root->items.begin(), root->items.end(),
                                            [&](const auto& item) { return item.name == name; });
            ASSERT_NE(found, root->items.end()) << name;
            auto report = platform::fat::CopyItem(**volume, *found, copy, false, &batch);
            ASSERT_TRUE(report.ok()) << name;
            EXPECT_TRUE(report->complete) << name;
            // Read before the batch is finished: a copy left to the writeback must have its name
            // and contents as soon as CopyItem returns.
            EXPECT_EQ(testsupport::ReadFile(copy), testsupport::ReadFile(fs::path(expected) / name))
                << name;
        }
        EXPECT_TRUE(batch.Finish(dest));
    }
}

// A card with a partition table: the copy takes the partition's own bytes,
// whether the kernel moves them or we do.
TEST(SendCopy, PartitionedCardCopiesFromItsPartition) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string image = dir / "card.img";
    testsupport::MakeEmptyImage(image, uint64_t{16} << 20);
    // The start is in sectors of 512 bytes: 2048 of them are 1 MiB, the same place as the @@1M
    // given to mtools.
    testsupport::WritePartitionTable(image, "label: dos\nstart=2048, type=6\n");
    // The size is in blocks of 1 KiB: 15360 are 15 MiB, what the 16 MiB image has left after the
    // first.
    testsupport::RunChecked("mkfs.fat --offset 2048 -F 16 -n PART " + Quote(image) +
                            " 15360 >/dev/null");
    const std::string partition = Quote(image + "@@1M");
    // Large enough for runs that are sent, while SMALL.TXT is not. Patterned bytes would show a
    // copy that left out the partition's start and read 1 MiB too early.
    testsupport::WriteFile(dir / "BIG.BIN", Pattern(300000, 7));
    testsupport::WriteFile(dir / "SMALL.TXT", "small");
    testsupport::RunChecked("mcopy -i " + partition + " " + Quote(dir / "BIG.BIN") + " " +
                            Quote(dir / "SMALL.TXT") + " ::/");
    const std::string expected = dir / "expected";
    fs::create_directories(expected);
    testsupport::RunChecked("mcopy -n -i " + partition + " '::/*' " + Quote(expected + "/"));
    testsupport::LinkDrive(dir.path(), 'E', image);

    for (auto durability :
         {platform::CopyDurability::Writeback, platform::CopyDurability::StableStorage}) {
        const std::string dest =
            dir / (durability == platform::CopyDurability::Writeback ? "sent" : "read");
        fs::create_directories(dest);
        auto session = platform::DriveSession::Open(testsupport::CurrentDriveMap(), 'E',
                                                    platform::VolumeAccess::Read);
        ASSERT_TRUE(session.ok());
        platform::CopyBatch batch(durability);
        platform::FindData found;
        platform::SearchHandle search = (*session)->FindFirst("E:\\*", found);
        for (bool more = bool(search); more; more = (*session)->FindNext(search, found)) {
            // CopyFound takes the entry the search stands on, so it has to come before FindNext
            // moves on.
            EXPECT_TRUE((*session)->CopyFound(search, fs::path(dest) / found.name, false, &batch))
                << found.name;
        }
        search.reset();
        ASSERT_TRUE(batch.Finish(dest));
        // Comparing the names first shows a file that the search missed, and that the volume's
        // label PART was not copied as one.
        EXPECT_EQ(testsupport::NamesIn(dest), testsupport::NamesIn(expected));
        for (const std::string& name : testsupport::NamesIn(expected)) {
            EXPECT_EQ(testsupport::ReadFile(fs::path(dest) / name),
                      testsupport::ReadFile(fs::path(expected) / name))
                << name;
        }
    }
}

}  // namespace
