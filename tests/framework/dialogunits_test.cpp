/*
 * Checks the conversion from dialog units to pixels, first as plain arithmetic and then as the
 * placement of real dialogs. A table test feeds fixed base units to the two conversion functions.
 * The placement tests measure the template's font with MeasureDialogFont, run the dialog and
 * compare widget rectangles with the converted template values. They therefore do not depend on
 * exact font metrics, but they do rely on the arithmetic that the table covers.
 */
#include <gtest/gtest.h>

#include "framework/dialogunits.h"
#include "framework/wnd.h"
#include "tests/framework/dialoghost.h"
#include "tests/support/windowdriver.h"

namespace {

struct UnitCase {
    const char* name;
    int units;
    int base;
    int pixelsX;  // units * base / 4, rounded half up
    int pixelsY;  // units * base / 8, rounded half up
};

class DialogUnits : public testing::TestWithParam<UnitCase> {};

TEST_P(DialogUnits, ConvertLikeTheDialogManager) {
    const UnitCase& c = GetParam();
    // One base serves both axes, so each row checks the division by 4 and the division by 8 on the
    // same product.
    const DialogBaseUnits base{c.base, c.base};
    EXPECT_EQ(DialogUnitsToPixelsX(c.units, base), c.pixelsX);
    EXPECT_EQ(DialogUnitsToPixelsY(c.units, base), c.pixelsY);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DialogUnits,
    testing::Values(UnitCase{"MainWidth", 362, 8, 724, 362},
                    UnitCase{"MainHeight", 267, 16, 1068, 534}, UnitCase{"Zero", 0, 7, 0, 0},
                    UnitCase{"RoundsDown", 3, 7, 5, 3}, UnitCase{"HalfRoundsUp", 2, 7, 4, 2},
                    UnitCase{"QuarterUp", 1, 7, 2, 1}, UnitCase{"OddHeight", 4, 15, 15, 8},
                    UnitCase{"Negative", -3, 7, -5, -3}),
    [](const testing::TestParamInfo<UnitCase>& info) { return std::string(info.param.name); });

// The template font is not installed; the gothic fallback has half-width
// Latin cells of half the em, so 12 points (16 pixels) measure 8 wide.
TEST(DialogFont, TemplateFontFallsBackToJapaneseGothic) {
    const DialogBaseUnits units = MeasureDialogFont("ＭＳ ゴシック", 12);
    EXPECT_EQ(units.cx, 8);
    // The height is given as a range because a font's line height can exceed its 16 pixel em.
    EXPECT_GE(units.cy, 16);
    EXPECT_LE(units.cy, 18);
}

TEST(DialogFont, DialogAndControlsArePlacedInDialogUnits) {
    static const DialogTemplate t{7,
                                  "units",
                                  10,
                                  20,
                                  200,
                                  100,
                                  "ＭＳ ゴシック",
                                  9,  // units of odd pixels: the rounding shows
                                  kCaption,
                                  {{11, ControlKind::PushButton, "b", 13, 27, 41, 11, kTabStop},
                                   {12, ControlKind::PushButton, "e", 159, 89, 41, 11, kTabStop}}};
    const DialogBaseUnits units = MeasureDialogFont(t.fontName, t.pointSize);
    // Filled inside the dialog and compared afterwards, when the widgets no longer exist.
    testsupport::WidgetRect dialogRect, buttonRect, edgeRect;
    std::string family;
    RunHostDialog(t, [&](HostDialog& d) {
        dialogRect = testsupport::GeometryOf(d);
        buttonRect = testsupport::GeometryOf(*d.GetDlgItem(11));
        edgeRect = testsupport::GeometryOf(*d.GetDlgItem(12));
        family = testsupport::FontFamilyOf(d);
    });
    // Depends on the fonts of the machine: the template's font must be absent and this one
    // installed.
    EXPECT_EQ(family, "IPAGothic");
    EXPECT_EQ(dialogRect.width, DialogUnitsToPixelsX(200, units));
    EXPECT_EQ(dialogRect.height, DialogUnitsToPixelsY(100, units));
    EXPECT_EQ(dialogRect.x, DialogUnitsToPixelsX(10, units));
    EXPECT_EQ(dialogRect.y, DialogUnitsToPixelsY(20, units));
    EXPECT_EQ(buttonRect.x, DialogUnitsToPixelsX(13, units));
    EXPECT_EQ(buttonRect.y, DialogUnitsToPixelsY(27, units));
    // The right edge is converted as a position; the width is not rounded on its own. With a base
    // of 6, 13 units give 19.5, so 20, and 41 give 61.5, so 62, which add up to 82, while the edge
    // at 54 units is 81. The width has to be the difference of the two edges.
    EXPECT_EQ(buttonRect.x + buttonRect.width, DialogUnitsToPixelsX(13 + 41, units));
    EXPECT_EQ(buttonRect.y + buttonRect.height, DialogUnitsToPixelsY(27 + 11, units));
    // A control ending on the dialog's edge is not cut off by the rounding.
    EXPECT_EQ(edgeRect.x + edgeRect.width, dialogRect.width);
    // The control ends at 89 + 11 = 100 units, the dialog's full height, and at 159 + 41 = 200
    // across. With a base of 6, separately rounded widths would give 239 + 62 = 301 in a dialog
    // 300 pixels wide.
    EXPECT_EQ(edgeRect.y + edgeRect.height, dialogRect.height);
}

// Controls without an id of their own (-1) each keep their own place.
TEST(DialogFont, ControlsSharingAnIdArePlacedEachByItsTemplate) {
    static const DialogTemplate t{8,
                                  "about",
                                  0,
                                  0,
                                  170,
                                  62,
                                  "ＭＳ ゴシック",
                                  9,
                                  kCaption,
                                  {{-1, ControlKind::Icon, "128", 11, 12, 20, 20, 0},
                                   {-1, ControlKind::Static, "one", 42, 14, 119, 8, 0},
                                   {-1, ControlKind::Static, "two", 42, 26, 119, 8, 0}}};
    const DialogBaseUnits units = MeasureDialogFont(t.fontName, t.pointSize);
    std::vector<testsupport::WidgetRect> rects;
    // GetDlgItem cannot tell controls with the same id apart, so the rectangles are taken as a
    // list, which the checks below expect in template order.
    RunHostDialog(t, [&](HostDialog& d) { rects = testsupport::ControlRects(d); });
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0].x, DialogUnitsToPixelsX(11, units));
    // Not the template's 20 units, which would be 30 pixels with a base of 6.
    EXPECT_EQ(rects[0].width, 32);  // an icon control takes the icon's size
    for (int i : {1, 2}) {
        // The two labels differ in y alone, so a placement looked up by id would put both at the
        // same height.
        const int y = i == 1 ? 14 : 26;
        EXPECT_EQ(rects[i].x, DialogUnitsToPixelsX(42, units)) << i;
        EXPECT_EQ(rects[i].y, DialogUnitsToPixelsY(y, units)) << i;
        EXPECT_EQ(rects[i].width, DialogUnitsToPixelsX(119, units)) << i;
    }
}

}  // namespace
