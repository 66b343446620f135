#include <gtest/gtest.h>

#include <set>

#include "platform/exfat/records.h"
#include "platform/exfat/volume.h"
#include "platform/exfatwrite/deletion.h"
#include "platform/files/drivesession.h"
#include "tests/exfat/exfatcard.h"

namespace {

using exfattest::ExfatCard;
using testsupport::Quote;

// Contiguous files, two chained by appends in turn, Japanese names, and
// files kept beside them in the same folders.
constexpr char kTree[] = R"(
mkdir -p "$M/DCIM/100CANON"
for i in 1 2 3; do head -c 70000 /dev/urandom > "$M/DCIM/100CANON/IMG_$i.JPG"; done
for i in 1 2 3 4 5; do
  head -c 40000 /dev/urandom >> "$M/DCIM/MVI_1.MOV"; sync "$M/DCIM/MVI_1.MOV"
  head -c 40000 /dev/urandom >> "$M/夏の海.MOV"; sync "$M/夏の海.MOV"
done
echo keep > "$M/DCIM/keep.txt"; echo keep > "$M/残す.txt"
echo ro > "$M/readonly.txt"
)";

// Deletes the files of a folder the filter picks, each through its search.
void DeleteIn(platform::DriveSession& session, const std::string& folder,
              const std::set<std::string>& names, std::map<std::string, bool>& deleted) {
    platform::FindData found;
    platform::SearchHandle search = session.FindFirst(folder + "*", found);
    for (bool more = static_cast<bool>(search); more; more = session.FindNext(search, found)) {
        if (names.count(found.name)) deleted[found.name] = session.DeleteFound(search).ok();
    }
}

// The move's delete: entry sets, bitmap and FAT as fsck.exfat and
// exfat-fuse see them afterwards, the files kept beside untouched.
TEST(DeleteTest, FsckCleanAndOnlyTheDeletedAreGone) {
    if (auto why = exfattest::UnavailableReason(); !why.empty()) GTEST_SKIP() << why;
    ExfatCard card(64, 4, "CARD");
    card.Fill(kTree);
    // Read-only and archive: exfat-fuse keeps no mode.
    const uint64_t readOnly = card.FileEntry("readonly.txt");
    card.Patch(readOnly + 4, std::string("\x21\0", 2));
    card.FixSetChecksum(readOnly);
    const std::string flags = card.Bytes(106, 2);
    // The same files removed through exfat-fuse: the bitmap to match.
    const std::string other = card.Temp("other.img");
    testsupport::RunChecked("cp " + Quote(card.image()) + " " + Quote(other));
    {
        ExfatCard::Mount mount(other, card.Temp("other"));
        testsupport::RunChecked("cd " + Quote(mount.folder()) +
                                " && rm DCIM/100CANON/IMG_* DCIM/MVI_1.MOV 夏の海.MOV");
    }
    std::map<std::string, bool> deleted;
    {
        auto session = platform::DriveSession::Open(card.Map(), 'E', platform::VolumeAccess::Write);
        ASSERT_TRUE(session.ok());
        DeleteIn(**session, "E:\\DCIM\\100CANON\\", {"IMG_1.JPG", "IMG_2.JPG", "IMG_3.JPG"},
                 deleted);
        DeleteIn(**session, "E:\\DCIM\\", {"MVI_1.MOV"}, deleted);
        DeleteIn(**session, "E:\\", {"夏の海.MOV", "readonly.txt"}, deleted);
        // Held until the flush, with the card marked dirty meanwhile.
        EXPECT_EQ(card.Bytes(106, 1)[0] & platform::exfat::kFlagVolumeDirty,
                  platform::exfat::kFlagVolumeDirty);
        ASSERT_TRUE((*session)->Flush().ok());
    }
    const std::map<std::string, bool> expected{{"IMG_1.JPG", true},  {"IMG_2.JPG", true},
                                               {"IMG_3.JPG", true},  {"MVI_1.MOV", true},
                                               {"夏の海.MOV", true}, {"readonly.txt", false}};
    EXPECT_EQ(deleted, expected);
    EXPECT_EQ(card.Bytes(106, 2), flags);
    std::string fsck;
    EXPECT_TRUE(card.FsckClean(&fsck)) << fsck;
    const uint32_t clusters = exfattest::Le(card.Bytes(92, 4), 0, 4);
    const std::string theirs = testsupport::ReadFile(other);
    const size_t bitmapBytes = (clusters + 7) / 8;
    EXPECT_EQ(card.Bytes(card.ClusterOffset(2), bitmapBytes),
              theirs.substr(card.ClusterOffset(2), bitmapBytes));
    const size_t fatBytes = (size_t{clusters} + 2) * 4;
    EXPECT_EQ(card.Bytes(card.FatOffset(), fatBytes), theirs.substr(card.FatOffset(), fatBytes));
    ExfatCard::Mount mount(card);
    auto left = testsupport::Run("cd " + Quote(mount.folder()) + " && find . -type f | sort");
    EXPECT_EQ(left.output, "./DCIM/keep.txt\n./readonly.txt\n./残す.txt\n");
}

// Writes as they reach the device: where, and the flushes between.
class RecordingSource : public platform::MemorySource {
  public:
    using MemorySource::MemorySource;
    platform::Result<size_t, platform::DeviceError> WriteAt(uint64_t offset, const void* buf,
                                                            size_t len) override {
        events.push_back({offset, len});
        return MemorySource::WriteAt(offset, buf, len);
    }
    platform::Result<void, platform::DeviceError> Flush() override {
        events.push_back({UINT64_MAX, 0});
        return {};
    }
    struct Event {
        uint64_t offset;
        size_t len;
        bool flush() const { return offset == UINT64_MAX; }
    };
    std::vector<Event> events;
};

// A power cut at any moment leaves at worst clusters marked used that nothing
// names: the dirty mark goes first, every entry set is on the device before
// any cluster is freed, and the mark is cleared only after all is flushed.
TEST(DeleteTest, EntriesReachTheDeviceBeforeTheirClustersAreFreed) {
    if (auto why = exfattest::UnavailableReason(); !why.empty()) GTEST_SKIP() << why;
    ExfatCard card(16, 4);
    card.Fill(kTree);
    const std::string bytes = testsupport::ReadFile(card.image());
    RecordingSource source(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    auto volume = platform::exfat::Volume::Mount(source);
    ASSERT_TRUE(volume.ok());
    const std::vector<std::vector<std::string>> paths{
        {"DCIM", "100CANON", "IMG_2.JPG"}, {"DCIM", "MVI_1.MOV"}, {"夏の海.MOV"}};
    for (const auto& path : paths) {
        auto found = (*volume)->Find(path);
        ASSERT_TRUE(found.ok()) << path.back();
        ASSERT_TRUE(platform::exfat::DeleteItem(**volume, found->listing.image, found->item()).ok())
            << path.back();
    }
    ASSERT_TRUE((*volume)->Flush().ok());
    const auto& ev = source.events;
    ASSERT_GE(ev.size(), 6u);
    EXPECT_EQ(ev.front().offset, 106u);
    EXPECT_TRUE(ev[1].flush());
    EXPECT_EQ(ev[ev.size() - 2].offset, 106u);
    EXPECT_TRUE(ev.back().flush());
    // The FAT up to the end of the bitmap (cluster 2 onwards, as mkfs.exfat lays it out).
    const uint64_t allocFirst = card.FatOffset(), allocEnd = card.ClusterOffset(3);
    auto allocation = [&](const RecordingSource::Event& e) {
        return !e.flush() && e.offset < allocEnd && e.offset + e.len > allocFirst;
    };
    size_t lastEntry = 0, firstAllocation = ev.size();
    for (size_t i = 2; i + 2 < ev.size(); ++i) {
        if (allocation(ev[i])) {
            firstAllocation = std::min(firstAllocation, i);
        } else if (!ev[i].flush()) {
            lastEntry = i;
        }
    }
    ASSERT_LT(firstAllocation, ev.size()) << "nothing was freed";
    ASSERT_LT(lastEntry, firstAllocation);
    bool flushedBetween = false;
    for (size_t i = lastEntry; i < firstAllocation; ++i) flushedBetween |= ev[i].flush();
    EXPECT_TRUE(flushedBetween);
}

}  // namespace
