// `zelvan --verify` beside the standard tool, on a backup the program made:
// both accept it as written, both fail and name the file when one byte of a
// copy changes or a copy is gone, whatever level of the backup is checked,
// and the check writes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/backup/filebackup_volume.h"
#include "tests/backup/filebackup_window.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using namespace filebackuptest;
using testsupport::Quote;
using testsupport::TempDir;

namespace {

struct VerifyCase {
    const char* name;
    // Changes the copy folder E (of the time folder); the file it names, empty: none.
    std::function<std::string(const std::string& copy)> change;
    const char* said;  // the program's word for that file
};

void PrintTo(const VerifyCase& c, std::ostream* os) {
    *os << c.name;
}

std::string FlipOneByte(const std::string& copy) {
    const std::string file = copy + "/写真/夏休みの思い出.jpg";
    std::string bytes = testsupport::ReadFile(file);
    bytes[bytes.size() - 1] ^= 0x40;
    testsupport::WriteFile(file, bytes);
    return "E/写真/夏休みの思い出.jpg";
}

std::string RemoveOne(const std::string& copy) {
    fs::remove(copy + "/DCIM/100CANON/IMG_0002.JPG");
    return "E/DCIM/100CANON/IMG_0002.JPG";
}

// Every file below dir with its size, times and mode: what a write would change.
std::string Snapshot(const std::string& dir) {
    return testsupport::Run("cd " + Quote(dir) + " && find . -printf '%p %s %m %T@ %C@\\n' | sort")
        .output;
}

testsupport::CommandResult Verify(const std::string& path) {
    return testsupport::Run(Quote(std::getenv("ZLV_TEST_BIN")) + " --verify " + Quote(path));
}

// The program itself is run: ctest names it.
#define SKIP_WITHOUT_PROGRAM() \
    if (std::getenv("ZLV_TEST_BIN") == nullptr) GTEST_SKIP() << "ZLV_TEST_BIN is not set"

class BackupVerify : public testing::TestWithParam<VerifyCase> {};

TEST_P(BackupVerify, AgreesWithTheStandardToolAtEveryLevel) {
    SKIP_WITHOUT_PROGRAM();
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string image = dir / "card.img";
    testsupport::MakeFatImage(image, 1440, 12, 0x1A2B003C, "CARD");
    BuildVolume(image, dir / "work",
                {{"DCIM", kFolder, ""},
                 {"DCIM/100CANON", kFolder, ""},
                 {"DCIM/100CANON/IMG_0001.JPG", 70000, ""},
                 {"DCIM/100CANON/IMG_0002.JPG", 3000, ""},
                 {"写真", kFolder, ""},
                 {"写真/夏休みの思い出.jpg", 20000, ""},
                 {"EMPTY.TXT", 0, ""}});
    testsupport::LinkDrive(dir.path(), 'E', image);
    {
        ScopedRecorder scoped;
        BackUp({.backupRoot = dir / "root"});
    }
    const std::string serial = dir / "root/CARD/1A2B-003C";
    const std::string time = serial + "/" + OnlyEntry(serial);
    const std::string named = GetParam().change ? GetParam().change(time + "/E") : "";

    const ListCheck standard = XxhsumCheckAll(dir / "root");
    EXPECT_EQ(standard.lists, 1);
    EXPECT_EQ(standard.status == 0, named.empty()) << standard.output;
    const std::string before = Snapshot(dir / "root");
    for (const std::string& level : {time, serial, std::string(dir / "root/CARD"),
                                     std::string(dir / "root"), time + "/E.xxh128"}) {
        SCOPED_TRACE(level);
        const testsupport::CommandResult ours = Verify(level);
        if (named.empty()) {
            EXPECT_EQ(ours.status, 0) << ours.output;
            EXPECT_NE(ours.output.find("ファイル 4 個を確認しました: 一致 4 個"), std::string::npos)
                << ours.output;
            continue;
        }
        EXPECT_EQ(ours.status, 1) << ours.output;
        EXPECT_NE(standard.output.find(named), std::string::npos) << standard.output;
        std::string said = GetParam().said;
        said.append(": ").append(time).append("/").append(named);
        EXPECT_NE(ours.output.find(said), std::string::npos) << ours.output;
        EXPECT_NE(ours.output.find("一致 3 個"), std::string::npos) << ours.output;
    }
    EXPECT_EQ(Snapshot(dir / "root"), before) << "the check wrote";
}

INSTANTIATE_TEST_SUITE_P(Changes, BackupVerify,
                         testing::Values(VerifyCase{"AsWritten", nullptr, ""},
                                         VerifyCase{"OneByteChanged", FlipOneByte, "一致しません"},
                                         VerifyCase{"CopyRemoved", RemoveOne, "ありません"}),
                         [](const auto& info) { return std::string(info.param.name); });

// What is not a backup with lists is refused, and so is a list line that
// would lead out of its folder.
TEST(BackupVerifyRefuses, NoListsAndLinesLeadingOut) {
    SKIP_WITHOUT_PROGRAM();
    TempDir dir;
    fs::create_directories(dir / "empty");
    const testsupport::CommandResult none = Verify(dir / "empty");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.output.find("チェックサムリストがありません"), std::string::npos) << none.output;
    testsupport::WriteFile(dir / "outside", "x");
    fs::create_directories(dir / "b");
    testsupport::RunChecked("cd " + Quote(dir.path()) +
                            " && xxhsum -H2 outside | sed 's| | ../|' > " +
                            Quote(dir / "b/E.xxh128"));
    const testsupport::CommandResult out = Verify(dir / "b");
    EXPECT_EQ(out.status, 1);
    EXPECT_NE(out.output.find("の 1 行目を読み取れません"), std::string::npos) << out.output;
}

}  // namespace
