/*
 * Recovers a card from an image file through the main window and compares the card with the source
 * afterwards. The test builds both images and the ZVK file in a temporary folder, queues the
 * answers for the dialog and the boxes, then calls RecoverImage inside the modal loop. The body
 * only copies control values into locals, and the checks follow once RunMainWindow has returned.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "backup/imageheader.h"
#include "backup/recoverytexts.h"
#include "platform/block/geometry.h"
#include "tests/app/mainwindow_harness.h"
#include "tests/support/scopedresponder.h"
#include "tests/support/testsupport.h"

namespace {

using mainwindowtest::RunMainWindow;
using testsupport::Quote;

constexpr int kE = 4;

// Answers the dialog with one path and keeps what it was asked.
class DialogScript : public ScriptedResponder {
  public:
    std::optional<OpenFileRequest> asked;
    std::optional<std::string> OpenFile(const OpenFileRequest& request) override {
        // Kept before the base class answers, so the request is on record whatever the answer is.
        asked = request;
        return ScriptedResponder::OpenFile(request);
    }
};

// The main window's recovery: its dialog starts in m_backupRoot, and the
// window's own progress bar, status line and m_busy end as the work left them.
TEST(MainWindowRecovery, RecoversThroughTheWindowsOwnControls) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir here(dir.path());
    const std::string card = dir / "card.img", source = dir / "source.img";
    testsupport::MakeFatImage(card, 1440, 12, 0x0000CAFE, "CARD");
    testsupport::MakeFatImage(source, 1440, 12, 0x0000BEEF, "SOURCE");
    testsupport::LinkDrive(dir.path(), 'E', card);
    const DISK_GEOMETRY g = platform::GeometryForSize(uint64_t{1440} * 1024, 512, RemovableMedia);
    const ImageHeader header = ImageHeader::FromGeometry(g);
    const auto head = header.Encode();
    const std::string zvk = dir / "source.ZVK";
    testsupport::WriteFile(zvk, std::string(head.begin(), head.end()));
    // The ZVK file is the encoded header followed by the raw image. The header has to be written
    // first because this appends.
    testsupport::RunChecked("cat " + Quote(source) + " >> " + Quote(zvk));

    DialogScript script;
    testsupport::ScopedResponder installed(&script);
    script.AnswerPath(zvk);
    script.AnswerBox(IDOK);
    std::string root, status = "unread";
    // None of these start values is an expected one, so a body that never ran fails the checks.
    int low = -1, high = -1, pos = -1, busy = -1;
    RunMainWindow([&](CMonitorDlg& w) {
        // The box list is compared whole at the end, so a box recorded before the recovery would
        // fail that check.
        script.Clear();
        w.RecoverImage(kE);
        root = w.m_backupRoot;
        status = w.m_statusText.GetWindowText();
        w.m_progress.GetRange(low, high);
        pos = w.m_progress.GetPos();
        busy = w.m_busy;
    });

    ASSERT_TRUE(script.asked.has_value());
    EXPECT_FALSE(root.empty());
    EXPECT_EQ(script.asked->initialFolder, root);
    EXPECT_EQ(script.asked->title, "Open ZVK File");
    EXPECT_EQ(script.asked->pattern, "*.zvk");
    EXPECT_EQ(script.Boxes(),
              (std::vector<std::string>{recoverytexts::kFinalQuestion, recoverytexts::kFinished}));
    EXPECT_EQ(status, "");
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, static_cast<int>(header.TrackCount()));
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(busy, 0);
    // The two images were made with different serials and labels, so cmp returns 0 only if the
    // recovery really rewrote the card.
    EXPECT_EQ(testsupport::Run("cmp " + Quote(card) + " " + Quote(source)).status, 0);
}

}  // namespace
