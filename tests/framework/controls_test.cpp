#include <gtest/gtest.h>

#include <string>

#include "framework/controls.h"
#include "framework/scriptedresponder.h"
#include "tests/framework/dialoghost.h"
#include "tests/support/scopedresponder.h"

namespace {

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
    const std::string text = "ﾘｶﾊﾞﾘ・バックアップ E:\\DCIM\\ 100%";
    RunHostDialog(Controls(), [&](HostDialog& d) {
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
    testsupport::ScopedScript scoped;
    RunHostDialog(Controls(), [](HostDialog& d) {
        auto* status = static_cast<CStatic*>(d.GetDlgItem(1));
        status->SetWindowText("not yet");
        status->SetReportsStatus(true);
        status->SetWindowText("copying... IMG_0001.JPG - E:\\DCIM\\");
        status->SetWindowText("copying... IMG_0001.JPG - E:\\DCIM\\");
        d.GetDlgItem(3)->SetWindowText("an edit");
    });
    EXPECT_EQ(scoped.script.Statuses(),
              (std::vector<std::string>{"copying... IMG_0001.JPG - E:\\DCIM\\",
                                        "copying... IMG_0001.JPG - E:\\DCIM\\"}));
}

TEST(Controls, ProgressClampsToItsRangeAndReturnsThePreviousPosition) {
    RunHostDialog(Controls(), [](HostDialog& d) {
        auto* bar = static_cast<CProgressCtrl*>(d.GetDlgItem(2));
        bar->SetRange32(0, 4000);
        int lower = -1, upper = -1;
        bar->GetRange(lower, upper);
        EXPECT_EQ(lower, 0);
        EXPECT_EQ(upper, 4000);
        EXPECT_EQ(bar->SetPos(1000), 0);
        EXPECT_EQ(bar->SetPos(5000), 1000);
        EXPECT_EQ(bar->GetPos(), 4000);
        bar->SetPos(-3);
        EXPECT_EQ(bar->GetPos(), 0);
    });
}

}  // namespace
