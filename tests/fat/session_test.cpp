// A drive session: copies into a batch that publishes only after a sync (or at
// once, left to the writeback), the read-back check a move relies on, and
// deletes flushed once.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/copy/copybatch.h"
#include "platform/files/drivesession.h"
#include "platform/host/hostfs.h"
#include "tests/fat/fatfixture.h"
#include "tests/support/drivefiles.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using fattest::FatDrive;
using platform::CopyBatch;
using platform::DriveSession;
using platform::FileError;
using platform::FindData;
using platform::VolumeAccess;
using testsupport::NamesIn;
using testsupport::Quote;

namespace {

std::unique_ptr<DriveSession> OpenE(VolumeAccess access) {
    auto session = DriveSession::Open(testsupport::CurrentDriveMap(), 'E', access);
    EXPECT_TRUE(session.ok());
    return session ? std::move(*session) : nullptr;
}

// Copies every file of the drive folder into dest through the batch.
std::vector<platform::CopyReport> CopyFolder(DriveSession& session, const std::string& pattern,
                                             const std::string& dest, CopyBatch& batch) {
    std::vector<platform::CopyReport> reports;
    FindData found;
    platform::SearchHandle search = session.FindFirst(pattern, found);
    for (bool more = bool(search); more; more = session.FindNext(search, found)) {
        if (found.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) continue;
        auto r = session.CopyFound(search, dest + "/" + found.name, false, &batch);
        EXPECT_TRUE(r.ok()) << found.name;
        if (r) reports.push_back(*r);
    }
    return reports;
}

class SessionTest : public testing::TestWithParam<fattest::FatKind> {
  protected:
    SessionTest() : drive(GetParam()) {
        drive.Put(std::string(70000, 'p'), "::/PHOTO.JPG",
                  fattest::LocalEpoch(2021, 3, 4, 5, 6, 8));
        drive.Put("kept as it is", "::/Notes of the trip.txt");
        drive.Put("", "::/EMPTY.TXT");
        drive.Put("locked", "::/LOCKED.TXT");
        drive.Attrib("+r", "::/LOCKED.TXT");
        dest = drive.Temp("dest");
        expected = drive.Temp("expected");
        fs::create_directories(dest);
        fs::create_directories(expected);
        drive.Mtools("mcopy -m -n ::/* " + Quote(expected + "/"));
    }
    // dest holds exactly mtools' copies, contents, times and the read-only bit.
    void ExpectCopiesAsMtools() const {
        EXPECT_EQ(NamesIn(dest), NamesIn(expected));
        for (const auto& name : NamesIn(expected)) {
            EXPECT_TRUE(testsupport::ReadFile(dest + "/" + name) ==
                        testsupport::ReadFile(expected + "/" + name))
                << name;
            struct stat ours {
            }, theirs{};
            ASSERT_EQ(stat((dest + "/" + name).c_str(), &ours), 0);
            ASSERT_EQ(stat((expected + "/" + name).c_str(), &theirs), 0);
            EXPECT_EQ(ours.st_mtime, theirs.st_mtime) << name;
        }
        EXPECT_TRUE(platform::IsReadOnly(dest + "/LOCKED.TXT"));
    }

    FatDrive drive;
    std::string dest, expected;
};

// Until the batch is finished no final name exists; then each equals mtools' copy.
TEST_P(SessionTest, BatchPublishesEqualCopiesOnlyWhenFinished) {
    auto session = OpenE(VolumeAccess::Read);
    ASSERT_TRUE(session);
    CopyBatch batch;
    auto reports = CopyFolder(*session, "E:\\*", dest, batch);
    ASSERT_EQ(reports.size(), 4u);
    for (const auto& name : NamesIn(dest)) EXPECT_EQ(name.rfind(".zlvpart-", 0), 0u) << name;
    ASSERT_TRUE(batch.Finish(dest));
    ExpectCopiesAsMtools();
    for (const auto& r : reports) {
        EXPECT_TRUE(r.complete);
        EXPECT_FALSE(r.verified) << "a batched copy is proved later, by a read-back";
        EXPECT_NE(r.digest, platform::Digest{});
    }
}

// Left to the kernel's writeback, each copy is in place as soon as it is made,
// its digest taken all the same (for its checksum line).
TEST_P(SessionTest, WritebackBatchPublishesEachCopyAtOnce) {
    auto session = OpenE(VolumeAccess::Read);
    ASSERT_TRUE(session);
    CopyBatch batch(platform::CopyDurability::Writeback);
    auto reports = CopyFolder(*session, "E:\\*", dest, batch);
    ASSERT_EQ(reports.size(), 4u);
    ExpectCopiesAsMtools();
    ASSERT_TRUE(batch.Finish(dest));
    for (const auto& r : reports) {
        EXPECT_TRUE(r.complete);
        EXPECT_FALSE(r.verified);
        EXPECT_NE(r.digest, platform::Digest{});
    }
}

// A batch that is dropped (the walk failed) leaves neither temporaries nor final names.
TEST_P(SessionTest, DroppedBatchLeavesNothing) {
    auto session = OpenE(VolumeAccess::Read);
    ASSERT_TRUE(session);
    {
        CopyBatch batch;
        EXPECT_EQ(CopyFolder(*session, "E:\\*", dest, batch).size(), 4u);
    }
    EXPECT_TRUE(NamesIn(dest).empty());
}

// The read-back sees a copy changed after it was written, even at the same size.
TEST_P(SessionTest, ReadBackCatchesChangedCopies) {
    auto session = OpenE(VolumeAccess::Read);
    ASSERT_TRUE(session);
    CopyBatch batch;
    FindData found;
    auto search = session->FindFirst("E:\\*", found);
    while (search && found.name != "PHOTO.JPG") {
        ASSERT_TRUE(session->FindNext(search, found));
    }
    const std::string copy = dest + "/PHOTO.JPG";
    auto report = session->CopyFound(search, copy, false, &batch);
    ASSERT_TRUE(report.ok());
    ASSERT_TRUE(batch.Finish(dest));
    EXPECT_TRUE(platform::ReadsBackEqual(copy, *report));
    struct Case {
        const char* what;
        std::string content;
    };
    const Case cases[] = {{"one byte changed", std::string(69999, 'p') + "q"},
                          {"cut short", std::string(69999, 'p')},
                          {"grown", std::string(70001, 'p')}};
    for (const Case& c : cases) {
        testsupport::WriteFile(copy, c.content);
        EXPECT_FALSE(platform::ReadsBackEqual(copy, *report)) << c.what;
    }
    fs::remove(copy);
    EXPECT_FALSE(platform::ReadsBackEqual(copy, *report)) << "missing";
}

// A search only copies in the session that made it, and only while that is open.
TEST_P(SessionTest, SearchCopiesOnlyInItsOwnOpenSession) {
    FindData found;
    platform::SearchHandle free =
        testsupport::FindFirstFileA(testsupport::CurrentDriveMap(), "E:\\*", found);
    ASSERT_TRUE(free);
    auto session = OpenE(VolumeAccess::Read);
    ASSERT_TRUE(session);
    CopyBatch batch;
    auto r = session->CopyFound(free, dest + "/X", false, &batch);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), FileError::NotFound);
    platform::SearchHandle stale = session->FindFirst("E:\\*", found);
    ASSERT_TRUE(stale);
    session.reset();
    auto again = OpenE(VolumeAccess::Read);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->CopyFound(stale, dest + "/Y", false, &batch).ok());
    EXPECT_FALSE(again->FindFirst("F:\\*", found)) << "another drive's folder";
    EXPECT_TRUE(NamesIn(dest).empty());
}

// Deletes through a session reach the card by its one flush; fsck and mtools agree.
TEST_P(SessionTest, DeletesAreOnTheCardWhenTheSessionCloses) {
    {
        auto reader = OpenE(VolumeAccess::Read);
        ASSERT_TRUE(reader);
        EXPECT_FALSE(testsupport::DeleteFile(*reader, "E:\\PHOTO.JPG").ok())
            << "opened for reading";
    }
    {
        auto session = OpenE(VolumeAccess::Write);
        ASSERT_TRUE(session);
        EXPECT_TRUE(testsupport::DeleteFile(*session, "E:\\PHOTO.JPG").ok());
        EXPECT_TRUE(testsupport::DeleteFile(*session, "E:\\Notes of the trip.txt").ok());
        EXPECT_FALSE(testsupport::DeleteFile(*session, "E:\\LOCKED.TXT").ok());
        EXPECT_FALSE(testsupport::DeleteFile(*session, "F:\\EMPTY.TXT").ok());
        EXPECT_TRUE(session->Flush().ok());
    }
    auto listing = drive.Mtools("mdir -/ -b ::/");
    EXPECT_EQ(listing.output.find("PHOTO.JPG"), std::string::npos) << listing.output;
    EXPECT_EQ(listing.output.find("Notes of the trip.txt"), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find("LOCKED.TXT"), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find("EMPTY.TXT"), std::string::npos) << listing.output;
    std::string fsck;
    EXPECT_TRUE(drive.FsckClean(&fsck)) << fsck;
}

// Deleting by the entry a search found, as the move's delete pass does: each
// file goes with its long name, the read-only one stays, an entry already gone
// is not deleted twice, and a reading session or another session's search
// deletes nothing. fsck and mtools agree.
TEST_P(SessionTest, DeleteFoundRemovesTheEntryTheSearchReported) {
    FindData found;
    {
        auto reader = OpenE(VolumeAccess::Read);
        ASSERT_TRUE(reader);
        platform::SearchHandle search = reader->FindFirst("E:\\*", found);
        ASSERT_TRUE(search);
        EXPECT_FALSE(reader->DeleteFound(search).ok()) << "opened for reading";
    }
    auto session = OpenE(VolumeAccess::Write);
    ASSERT_TRUE(session);
    EXPECT_FALSE(DriveSession::Open(testsupport::CurrentDriveMap(), 'E', VolumeAccess::Read).ok())
        << "the session holds the volume alone";
    std::vector<std::string> deleted, kept;
    platform::SearchHandle search = session->FindFirst("E:\\*", found);
    for (bool more = bool(search); more; more = session->FindNext(search, found)) {
        auto r = session->DeleteFound(search);
        (r ? deleted : kept).push_back(found.name);
        if (!r) continue;
        auto twice = session->DeleteFound(search);
        ASSERT_FALSE(twice.ok()) << found.name;
        EXPECT_EQ(twice.error(), FileError::NotFound) << found.name;
    }
    EXPECT_TRUE(session->Flush().ok());
    session.reset();
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted,
              (std::vector<std::string>{"EMPTY.TXT", "Notes of the trip.txt", "PHOTO.JPG"}));
    EXPECT_EQ(kept, std::vector<std::string>{"LOCKED.TXT"});
    auto listing = drive.Mtools("mdir -/ -b ::/");
    EXPECT_EQ(listing.output, "::/LOCKED.TXT\n") << listing.output;
    std::string fsck;
    EXPECT_TRUE(drive.FsckClean(&fsck)) << fsck;
}

INSTANTIATE_TEST_SUITE_P(AllFat, SessionTest, testing::ValuesIn(fattest::AllKinds()),
                         [](const auto& info) { return std::string(info.param.name); });

// Lowers the soft limit on open descriptors for its lifetime.
class DescriptorLimit {
  public:
    explicit DescriptorLimit(rlim_t soft) {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lower = m_saved;
        lower.rlim_cur = std::min(soft, m_saved.rlim_cur);
        setrlimit(RLIMIT_NOFILE, &lower);
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &m_saved); }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

  private:
    rlimit m_saved{};
};

bool IsTemporaryName(const std::string& name) {
    return name.rfind(".zlvpart-", 0) == 0;
}

// A full batch publishes on its own once the batches on their way after it
// are full (it was synced meanwhile): memory stays bounded, and its copies
// are in place before the walk has ended. Under a low limit on open descriptors the held copies
// wait under temporary names instead of open and unnamed, and none is lost.
class SessionBatch : public testing::TestWithParam<bool> {};

TEST_P(SessionBatch, FullBatchPublishesBeforeTheEnd) {
    const bool lowLimit = GetParam();
    std::optional<DescriptorLimit> limit;
    if (lowLimit) limit.emplace(2 * CopyBatch::kMaxHeld);
    FatDrive drive(fattest::Kind(32));
    const std::string staging = drive.Temp("many");
    fs::create_directories(staging);
    const size_t full = CopyBatch::kMaxSettling + 1;
    const size_t count = full * CopyBatch::kMaxHeld + 3;
    for (size_t k = 0; k < count; ++k) {
        testsupport::WriteFile(staging + "/F" + std::to_string(k) + ".TXT", std::to_string(k));
    }
    ASSERT_EQ(drive.Mtools("mcopy -s -m " + Quote(staging) + " ::/").status, 0);
    const std::string dest = drive.Temp("dest");
    fs::create_directories(dest);

    auto session = OpenE(VolumeAccess::Read);
    ASSERT_TRUE(session);
    CopyBatch batch;
    ASSERT_EQ(CopyFolder(*session, "E:\\many\\*", dest, batch).size(), count);
    auto names = NamesIn(dest);
    const auto held = std::count_if(names.begin(), names.end(), IsTemporaryName);
    // The first batch is in place; the next ones may be being named by their
    // syncs in the background; the last three are held.
    const size_t named = names.size() - static_cast<size_t>(held);
    EXPECT_GE(named, CopyBatch::kMaxHeld);
    EXPECT_LE(named, full * CopyBatch::kMaxHeld);
    // Those not named yet: nameless where they may stay open. (Some may be
    // being renamed while the folder is listed: counted loosely.)
    if (lowLimit) {
        EXPECT_GE(static_cast<size_t>(held), 3u);
    } else {
        EXPECT_EQ(held, 0);
    }
    ASSERT_TRUE(batch.Finish(dest));
    names = NamesIn(dest);
    EXPECT_EQ(names.size(), count);
    for (size_t k = 0; k < count; ++k) {
        EXPECT_EQ(testsupport::ReadFile(dest + "/F" + std::to_string(k) + ".TXT"),
                  std::to_string(k));
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, SessionBatch, testing::Values(false, true), [](const auto& info) {
    return std::string(info.param ? "LowDescriptorLimit" : "AsGiven");
});

}  // namespace
