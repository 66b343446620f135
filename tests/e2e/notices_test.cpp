// The real program, headless: changed media that are not backed up, and what
// the user is told about them.
#include <filesystem>

#include "tests/e2e/fixture.h"

namespace e2etest {
namespace {

struct NoticeCase {
    const char* name;
    std::map<std::string, std::string> settings;
    bool ntfs;
    std::string notice;  // the line expected once ("" for none at all about E)
};

class Notice : public ProgramTest, public ::testing::WithParamInterface<NoticeCase> {};

// Two more changes after the card's: the notice is not repeated for an unchanged volume.
TEST_P(Notice, IsGivenOnceAndNothingIsBackedUp) {
    const NoticeCase& c = GetParam();
    Settings(c.settings);
    const Card card = MakeCard(dir / "card.img", 0x1A2B003C, "CARD");
    if (c.ntfs) MakeNtfsImage(card.image);
    ASSERT_TRUE(program.Start()) << program.Log();
    ReplaceDrive(dir.path(), 'E', card.image);
    if (c.ntfs) {
        ASSERT_TRUE(program.WaitFor(c.notice)) << program.Log();
    }
    ASSERT_TRUE(sentinel.Sync(program)) << program.Log();
    ASSERT_TRUE(sentinel.Sync(program)) << program.Log();
    ASSERT_TRUE(program.Stop()) << program.Log();
    ExpectNothingOf(card, 'E');
    if (c.notice.empty()) {
        EXPECT_EQ(program.Count("'E'"), 0) << program.Log();
    } else {
        EXPECT_EQ(program.Count(c.notice), 1) << program.Log();
    }
}

const std::string kRefused =
    "[box] ドライブ 'E' '1A2B-003C'はボリュームシリアルで | バックアップ対象になっていませんので | "
    "バックアップを行いませんでした";

INSTANTIATE_TEST_SUITE_P(
    Cases, Notice,
    ::testing::Values(NoticeCase{"NtfsGetsTheFatMessageInABalloon",
                                 {{"DRV-04", "1"}},
                                 true,
                                 "[balloon] Zelvan: ドライブ 'E' : " + std::string(kNotFatNotice)},
                      NoticeCase{"SerialFilterWithoutSerialsRefuses",
                                 {{"DRV-04", "1"}, {"SERIALFILTER", "1"}},
                                 false,
                                 kRefused},
                      NoticeCase{"BothOptionsOffGiveOnlyTheBalloon",
                                 {{"DRV-04", "1"}, {"DOIMAGE", "0"}, {"DOFILE", "0"}},
                                 false,
                                 "[balloon] Zelvan: ドライブ 'E' をバックアップ中 | "
                                 "バックアップ中はそっとしておいてくださいね。"},
                      NoticeCase{"UntickedDriveIsRefusedSilently", {}, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Our own files grown far beyond their size: refused with a notice, left as
// they are, and the program runs on.
struct OversizedCase {
    const char* name;
    const char* file;
    const char* notice;
};

class OversizedFile : public ProgramTest, public ::testing::WithParamInterface<OversizedCase> {};

TEST_P(OversizedFile, IsRefusedWithANoticeAndKept) {
    Settings({});
    const std::string path = dir / GetParam().file;
    testsupport::RunChecked("truncate -s 1G " + testsupport::Quote(path));
    const auto before = std::filesystem::last_write_time(path);
    ASSERT_TRUE(program.Start()) << program.Log();
    EXPECT_EQ(program.Count("[box] ファイルが大きすぎる（1 MiB を超える）ため読み込みませんでした"),
              1)
        << program.Log();
    EXPECT_EQ(program.Count(GetParam().notice), 1) << program.Log();
    ASSERT_TRUE(program.Stop()) << program.Log();
    EXPECT_EQ(std::filesystem::file_size(path), 1u << 30);
    EXPECT_EQ(std::filesystem::last_write_time(path), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OversizedFile,
    ::testing::Values(OversizedCase{"Settings", "ZVL12.ini", "設定は保存しません"},
                      OversizedCase{"Letters", "ZVL12.letters", "自動割り当てを行いません"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2etest
