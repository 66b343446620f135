/*
 * Checks the built-in dialogs, strings and icons by looking them up by id, without opening a
 * window. Known ids must give the expected layout, kinds and texts, and unknown ids must give an
 * empty result: a template with id 0, an empty string or null icon data. The icon test also writes
 * the data to a file and has an outside program measure it.
 */
#include <gtest/gtest.h>

#include <string>

#include "res/resources.h"
#include "tests/support/testsupport.h"

namespace {

// Every control of every dialog lies inside its dialog, and the ids the
// windows bind are there with the kind they bind them as.
TEST(Resources, DialogTemplatesHoldTheirControlsInside) {
    for (int id : {100, 102, 129, 130}) {
        const DialogTemplate& t = DialogTemplateById(id);
        // An unknown id yields a template whose id is 0, so this stops the test before it goes
        // through the controls of a missing dialog.
        ASSERT_EQ(t.id, id);
        ASSERT_FALSE(t.controls.empty()) << id;
        for (const ControlTemplate& c : t.controls) {
            EXPECT_GE(c.x, 0) << id << "/" << c.id;
            EXPECT_GE(c.y, 0) << id << "/" << c.id;
            // A control may touch the right or bottom edge, since x + cx equal to the dialog's
            // width still passes.
            EXPECT_LE(c.x + c.cx, t.cx) << id << "/" << c.id;
            EXPECT_LE(c.y + c.cy, t.cy) << id << "/" << c.id;
        }
    }
    EXPECT_EQ(DialogTemplateById(4711).id, 0);
}

// Returns the first control with this id, or null if there is none. The pointer leads into the
// template's own list, so it is valid only as long as that list.
const ControlTemplate* Find(const DialogTemplate& t, int id) {
    for (const ControlTemplate& c : t.controls) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

TEST(Resources, MainWindowTemplateHasItsControls) {
    const DialogTemplate& t = DialogTemplateById(102);
    EXPECT_STREQ(t.caption, "Zelvan Drive 2003");
    EXPECT_EQ(t.cx, 362);
    EXPECT_EQ(t.cy, 267);
    const struct {
        int id;
        ControlKind kind;
    } expected[] = {{2, ControlKind::PushButton},    {1001, ControlKind::ListView},
                    {1002, ControlKind::PushButton}, {1003, ControlKind::ProgressBar},
                    {1004, ControlKind::Static},     {1006, ControlKind::PushButton},
                    {1013, ControlKind::ListBox}};
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(t.controls.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(t.controls[i].id, expected[i].id) << "template order";
        EXPECT_EQ(t.controls[i].kind, expected[i].kind) << expected[i].id;
    }
    EXPECT_NE(Find(t, 1001)->styles & kSorted, 0u);
    EXPECT_NE(Find(t, 1013)->styles & kSorted, 0u);
    for (const ControlTemplate& c : t.controls) {
        EXPECT_NE(c.kind, ControlKind::DefPushButton) << "the main window has no default button";
    }
}

TEST(Resources, AboutCommandTextAndIconExist) {
    EXPECT_EQ(LoadStringResource(101), "バージョン情報 ZLV12(&A)...");
    EXPECT_EQ(LoadStringResource(102), "");
    const DialogTemplate& about = DialogTemplateById(100);
    EXPECT_STREQ(about.caption, "バージョン情報 ZLV12");
    ASSERT_NE(Find(about, 1), nullptr);
    EXPECT_EQ(Find(about, 1)->kind, ControlKind::DefPushButton);
    EXPECT_EQ(IconResourceById(7).data, nullptr);
}

// ImageMagick, not Qt, reads the icon: it is a well-formed 32 x 32 image.
TEST(Resources, ApplicationIconIsAValidImage) {
    if (!testsupport::HaveCommand("identify")) GTEST_SKIP() << "ImageMagick is not installed";
    const IconResource icon = IconResourceById(128);
    ASSERT_NE(icon.data, nullptr);
    testsupport::TempDir dir;
    // The size is passed along because the data is handled as a block of bytes, with no need for a
    // closing zero.
    testsupport::WriteFile(dir / "icon.xpm",
                           std::string(reinterpret_cast<const char*>(icon.data), icon.size));
    // The format has no newline at its end, so the output can be compared with exactly "32 32".
    const auto result = testsupport::Run("identify -format '%w %h' " + (dir / "icon.xpm"));
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "32 32");
}

}  // namespace
