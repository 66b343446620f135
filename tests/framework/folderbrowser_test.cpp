// The default responder's folder browser is the real Qt folder dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "framework/dialogresponder.h"
#include "tests/support/modalcontrols.h"
#include "tests/support/posttoloop.h"
#include "tests/support/testsupport.h"

namespace {

constexpr const char* kTitle = "バックアップを保存する基準フォルダを指定してください";

struct BrowseCase {
    const char* name;
    const char* answer;  // a folder below the test's folder; empty: cancel
};

class FolderBrowser : public testing::TestWithParam<BrowseCase> {};

// BrowseFolder blocks until its dialog is answered, so the code that inspects and answers it is
// queued beforehand and runs inside the dialog's own loop.
TEST_P(FolderBrowser, ShowsFoldersOnlyAndCanMakeOne) {
    const BrowseCase& c = GetParam();
    testsupport::TempDir dir;
    // Kept empty for the cancel case, since joining "" to the directory would name a folder.
    const std::string answer = *c.answer == '\0' ? std::string() : dir / c.answer;
    if (!answer.empty()) std::filesystem::create_directories(answer);
    testsupport::FolderDialogView view;
    bool answered = false;
    testsupport::PostToEventLoop([&] {
        // The view is taken before the answer, which closes the dialog.
        view = testsupport::ModalFolderDialog();
        answered = testsupport::AnswerModalFolderDialog(answer);
    });
    DialogResponder responder;
    const std::optional<std::string> chosen = responder.BrowseFolder(kTitle, "");
    // Without a dialog the other fields of view say nothing, so the test stops here.
    ASSERT_TRUE(view.shown);
    EXPECT_EQ(view.title, kTitle);
    EXPECT_TRUE(view.directoriesOnly);
    EXPECT_TRUE(view.canMakeFolder);
    EXPECT_TRUE(answered);
    if (answer.empty()) {
        // Cancelling is told apart from a chosen path by an empty optional, not by an empty
        // string.
        EXPECT_EQ(chosen, std::nullopt);
    } else {
        EXPECT_EQ(chosen, answer);
    }
}

const BrowseCase kBrowseCases[] = {
    {"AChosenFolderIsReturned", "chosen"},
    {"AJapaneseNameIsReturnedWhole", "バックアップ表"},
    {"CancelReturnsNothing", ""},
};

INSTANTIATE_TEST_SUITE_P(DialogResponder, FolderBrowser, testing::ValuesIn(kBrowseCases),
                         [](const testing::TestParamInfo<BrowseCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
