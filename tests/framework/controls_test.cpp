/*
 * Checks labels, an edit, a group box, a button and a progress bar inside a running modal dialog.
 * Each test passes a lambda to RunHostDialog, which builds the shared template and runs the lambda
 * from the dialog's event loop, so control pointers from GetDlgItem are fetched and used inside
 * the lambda. The two tests on status reporting put a ScopedScript in place before the dialog
 * starts and read the collected texts from it after the dialog has ended. The progress tests check
 * the stored range and position, and for empty ranges also how the bar looks.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "framework/controls.h"
#include "tests/framework/dialoghost.h"
#include "tests/support/scopedresponder.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/windowdriver.h"

namespace {

// Built once on first use and returned by reference, so it outlives the dialogs made from it. The
// tests look controls up by the ids given here and cast them by the kind listed, so both must
// change together with the tests. Button 5 starts disabled, which the round-trip test relies on.
const DialogTemplate& Controls() {
    static const DialogTemplate t{
        80,
        "controls",
        0,
        0,
        200,
        120,
        "ＭＳ ゴシック",
        12,
        kCaption,
        {
            {1, ControlKind::Static, "status", 0, 0, 150, 8, 0},
            {2, ControlKind::ProgressBar, "", 0, 10, 150, 9, kBorder},
            {3, ControlKind::Edit, "", 0, 20, 80, 12, kTabStop},
            {4, ControlKind::GroupBox, "枠", 0, 40, 100, 50, 0},
            {5, ControlKind::PushButton, "押す", 0, 95, 40, 12, kTabStop | kDisabled},
        }};
    return t;
}

// Window texts round-trip as UTF-8 for every kind of control and the title.
TEST(Controls, WindowTextRoundTripsForEveryKind) {
    // Mixes half-width kana, full-width kana, backslashes and a percent sign, so a wrong
    // conversion or an escape being interpreted would change the text.
    const std::string text = "ﾘｶﾊﾞﾘ・バックアップ E:\\DCIM\\ 100%";
    RunHostDialog(Controls(), [&](HostDialog& d) {
        // Id 2, the progress bar, is left out; the dialog's own title is checked separately below.
        for (int id : {1, 3, 4, 5}) {
            d.GetDlgItem(id)->SetWindowText(text);
            EXPECT_EQ(d.GetDlgItem(id)->GetWindowText(), text) << "control " << id;
        }
        d.SetWindowText(text);
        EXPECT_EQ(d.GetWindowText(), text);
        EXPECT_FALSE(d.GetDlgItem(5)->IsWindowEnabled());  // created disabled
    });
}

TEST(Controls, OnlyTheStatusLineReportsItsText) {
    // Must exist before the dialog runs so that it is in place when the status texts arrive.
    testsupport::ScopedScript scoped;
    RunHostDialog(Controls(), [](HostDialog& d) {
        auto* status = static_cast<CStatic*>(d.GetDlgItem(1));
        status->SetWindowText("not yet");
        // Reporting starts with the next text. The one already set, "not yet", is missing from the
        // expected list.
        status->SetReportsStatus(true);
        status->SetWindowText("copying... IMG_0001.JPG - E:\\DCIM\\");
        // The same text again counts as a new report: two calls give two entries, with no merging
        // of duplicates.
        status->SetWindowText("copying... IMG_0001.JPG - E:\\DCIM\\");
        d.GetDlgItem(3)->SetWindowText("an edit");
    });
    EXPECT_EQ(scoped.script.Statuses(),
              (std::vector<std::string>{"copying... IMG_0001.JPG - E:\\DCIM\\",
                                        "copying... IMG_0001.JPG - E:\\DCIM\\"}));
}

// Paced: the responder hears every text in order and PacedText is always the
// latest, while the label catches up once its frame is over or on a flush.
TEST(Controls, PacedStatusLineReportsEveryTextAndShowsTheLast) {
    testsupport::ScopedScript scoped;
    std::vector<std::string> texts;
    texts.reserve(200);
    for (int k = 0; k < 200; ++k) texts.push_back("copying... IMG_" + std::to_string(k) + ".JPG");
    RunHostDialog(Controls(), [&texts](HostDialog& d) {
        auto* status = static_cast<CStatic*>(d.GetDlgItem(1));
        status->SetReportsStatus(true);
        for (const std::string& text : texts) {
            // PacedText must follow at once, even though these 200 calls come faster than the
            // label may be updated.
            status->SetPacedText(text);
            EXPECT_EQ(status->PacedText(), text);
        }
        // With true the flush does not wait for the frame to end, so the label must show the last
        // text immediately.
        status->FlushPacedText(true);
        EXPECT_EQ(status->GetWindowText(), texts.back());
        // An empty text is paced and reported like any other; it must not be taken for "nothing
        // pending".
        status->SetPacedText("");
        // The label catches up once a flush comes after the frame is over.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The deadline keeps a label that never catches up from hanging the test; the check after
        // the loop then fails instead.
        while (status->GetWindowText() != "" && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // With false the flush may leave the label alone while the frame lasts, hence the
            // retry every millisecond.
            status->FlushPacedText(false);
        }
        EXPECT_EQ(status->GetWindowText(), "");
        EXPECT_EQ(status->PacedText(), "");
    });
    // The closing empty text is the 201st report, after the 200 numbered ones.
    texts.push_back("");
    EXPECT_EQ(scoped.script.Statuses(), texts);
}

TEST(Controls, ProgressClampsToItsRangeAndReturnsThePreviousPosition) {
    RunHostDialog(Controls(), [](HostDialog& d) {
        auto* bar = static_cast<CProgressCtrl*>(d.GetDlgItem(2));
        bar->SetRange32(0, 4000);
        // Starting at -1, outside the expected range, shows whether GetRange wrote both values.
        int lower = -1, upper = -1;
        bar->GetRange(lower, upper);
        EXPECT_EQ(lower, 0);
        EXPECT_EQ(upper, 4000);
        EXPECT_EQ(bar->SetPos(1000), 0);
        // The return value is the position before the call, 1000, while the requested 5000 is
        // stored as 4000, the upper limit.
        EXPECT_EQ(bar->SetPos(5000), 1000);
        EXPECT_EQ(bar->GetPos(), 4000);
        bar->SetPos(-3);
        EXPECT_EQ(bar->GetPos(), 0);
    });
}

// A range with no span: upper is equal to lower or below it.
struct EmptyRange {
    const char* name;
    int lower, upper;
};

class ProgressEmptyRange : public ::testing::TestWithParam<EmptyRange> {};

// An image of fewer than 50 tracks sets the range 0..0: the bar must stay an
// empty bar at that range's one position, not an endless busy animation.
TEST_P(ProgressEmptyRange, ShowsAnEmptyBarAtItsOnePosition) {
    const EmptyRange& c = GetParam();
    RunHostDialog(Controls(), [&](HostDialog& d) {
        auto* bar = static_cast<CProgressCtrl*>(d.GetDlgItem(2));
        // Fills the bar to 60 percent first, so that fill left over from the old range would be
        // noticed.
        bar->SetRange32(0, 100);
        bar->SetPos(60);
        bar->SetRange32(c.lower, c.upper);
        // Past the one position where there is room for that.
        bar->SetPos(c.lower <= INT_MAX - 5 ? c.lower + 5 : c.lower);
        const testsupport::ProgressLook look = testsupport::LookOf(*bar);
        EXPECT_FALSE(look.busy);
        EXPECT_EQ(look.filledPercent, 0);
        int lower = -1, upper = -1;
        bar->GetRange(lower, upper);
        EXPECT_EQ(lower, c.lower);
        // An inverted range collapses onto its lower end: 10..3 is read back as 10..10.
        EXPECT_EQ(upper, c.lower);
        EXPECT_EQ(bar->GetPos(), c.lower);
        // A position below the range is requested, and the returned previous position proves that
        // the earlier request for lower + 5 was clamped to lower.
        EXPECT_EQ(bar->SetPos(c.lower - 1), c.lower);

        // The next image's range fills the bar again.
        bar->SetRange32(0, 4);
        // Position 2 in 0..4 is half way, so 50 percent must be drawn; the empty state must not
        // stick.
        bar->SetPos(2);
        EXPECT_EQ(bar->GetPos(), 2);
        EXPECT_EQ(testsupport::LookOf(*bar).filledPercent, 50);
    });
}

// The names become part of the test names, so they must be unique and made of letters and digits.
// The INT_MAX case guards against overflow when the range has no room above its lower end.
INSTANTIATE_TEST_SUITE_P(Ranges, ProgressEmptyRange,
                         ::testing::Values(EmptyRange{"Zero", 0, 0}, EmptyRange{"Seven", 7, 7},
                                           EmptyRange{"Inverted", 10, 3},
                                           EmptyRange{"Largest", INT_MAX, INT_MAX}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
