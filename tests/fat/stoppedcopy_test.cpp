// A copy asked to stop part way through a big file ends as not done: nothing
// of it is left in the destination, and the copies held before it are still
// put in place by the batch, also where helpers write the big file as it is
// read and make the small one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/copy/copybatch.h"
#include "platform/files/drivesession.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using testsupport::Quote;

namespace {

TEST(StoppedCopy, EndsNotDoneAndLeavesNothingOfItself) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string image = dir / "card.img";
    testsupport::RunChecked("mkfs.fat -C -F 16 " + Quote(image) + " 32768 >/dev/null");
    testsupport::RunChecked("head -c 20000000 /dev/urandom > " + Quote(dir / "BIG.BIN"));
    testsupport::WriteFile(dir / "A.TXT", "first");
    testsupport::RunChecked("mcopy -i " + Quote(image) + " " + Quote(dir / "A.TXT") + " " +
                            Quote(dir / "BIG.BIN") + " ::/");
    testsupport::LinkDrive(dir.path(), 'E', image);

    struct Case {
        const char* what;
        platform::CopyDurability durability;  // held for a sync, or published at once
        int answerYesAt;                      // the look at the probe that hears yes; 0: never
        size_t helpers = 0;
    };
    const Case cases[] = {
        {"held for a sync, stopped", platform::CopyDurability::StableStorage, 2},
        {"held for a sync by helpers, stopped", platform::CopyDurability::StableStorage, 2, 3},
        {"left to the writeback, stopped", platform::CopyDurability::Writeback, 2},
        {"left to the writeback's helpers, stopped", platform::CopyDurability::Writeback, 2, 3},
        {"held for a sync, never stopped", platform::CopyDurability::StableStorage, 0},
        {"held for a sync by helpers, never stopped", platform::CopyDurability::StableStorage, 0,
         3},
        {"left to the writeback, never stopped", platform::CopyDurability::Writeback, 0},
        {"left to the writeback's helpers, never stopped", platform::CopyDurability::Writeback, 0,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dest = dir / c.what;
        fs::create_directories(dest);
        auto session = platform::DriveSession::Open(testsupport::CurrentDriveMap(), 'E',
                                                    platform::VolumeAccess::Read);
        ASSERT_TRUE(session.ok());
        platform::CopyBatch batch(c.durability, c.helpers);
        int looks = 0;
        batch.StopWhen([&] { return ++looks == c.answerYesAt; });
        std::vector<platform::FileError> errors;
        platform::FindData found;
        platform::SearchHandle search = (*session)->FindFirst("E:\\*", found);
        for (bool more = bool(search); more; more = (*session)->FindNext(search, found)) {
            auto copied = (*session)->CopyFound(search, fs::path(dest) / found.name, false, &batch);
            if (!copied) errors.push_back(copied.error());
        }
        search.reset();
        EXPECT_TRUE(batch.Finish(dest));
        EXPECT_GE(looks, c.answerYesAt);
        std::vector<std::string> names = {"A.TXT"};
        if (c.answerYesAt == 0) {
            EXPECT_TRUE(errors.empty());
            names.push_back("BIG.BIN");
            EXPECT_EQ(testsupport::ReadFile(fs::path(dest) / "BIG.BIN"),
                      testsupport::ReadFile(dir / "BIG.BIN"));
        } else {
            EXPECT_EQ(errors, std::vector<platform::FileError>{platform::FileError::Stopped});
        }
        EXPECT_EQ(testsupport::NamesIn(dest), names);
        EXPECT_EQ(testsupport::ReadFile(fs::path(dest) / "A.TXT"), "first");
    }
}

}  // namespace
