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
    const DialogBaseUnits base{c.base, c.base};
    EXPECT_EQ(DialogUnitsToPixelsX(c.units, base), c.pixelsX);
    EXPECT_EQ(DialogUnitsToPixelsY(c.units, base), c.pixelsY);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DialogUnits,
    testing::Values(UnitCase{"MainWidth", 362, 8, 724, 362}, UnitCase{"MainHeight", 267, 16, 1068, 534},
                    UnitCase{"Zero", 0, 7, 0, 0}, UnitCase{"RoundsDown", 3, 7, 5, 3},
                    UnitCase{"HalfRoundsUp", 2, 7, 4, 2}, UnitCase{"QuarterUp", 1, 7, 2, 1},
                    UnitCase{"OddHeight", 4, 15, 15, 8}, UnitCase{"Negative", -3, 7, -5, -3}),
    [](const testing::TestParamInfo<UnitCase>& info) { return std::string(info.param.name); });

// The template font is not installed; the gothic fallback has half-width
// Latin cells of half the em, so 12 points (16 pixels) measure 8 wide.
TEST(DialogFont, TemplateFontFallsBackToJapaneseGothic) {
    const DialogBaseUnits units = MeasureDialogFont("ＭＳ ゴシック", 12);
    EXPECT_EQ(units.cx, 8);
    EXPECT_GE(units.cy, 16);
    EXPECT_LE(units.cy, 18);
}

TEST(DialogFont, DialogAndControlsArePlacedInDialogUnits) {
    static const DialogTemplate t{7, "units", 10, 20, 200, 100, "ＭＳ ゴシック", 12, kCaption,
                                  {{11, ControlKind::PushButton, "b", 13, 27, 41, 11, kTabStop}}};
    const DialogBaseUnits units = MeasureDialogFont(t.fontName, t.pointSize);
    testsupport::WidgetRect dialogRect, buttonRect;
    std::string family;
    RunHostDialog(t, [&](HostDialog& d) {
        dialogRect = testsupport::GeometryOf(d);
        buttonRect = testsupport::GeometryOf(*d.GetDlgItem(11));
        family = testsupport::FontFamilyOf(d);
    });
    EXPECT_EQ(family, "IPAGothic");
    EXPECT_EQ(dialogRect.width, DialogUnitsToPixelsX(200, units));
    EXPECT_EQ(dialogRect.height, DialogUnitsToPixelsY(100, units));
    EXPECT_EQ(dialogRect.x, DialogUnitsToPixelsX(10, units));
    EXPECT_EQ(dialogRect.y, DialogUnitsToPixelsY(20, units));
    EXPECT_EQ(buttonRect.x, DialogUnitsToPixelsX(13, units));
    EXPECT_EQ(buttonRect.y, DialogUnitsToPixelsY(27, units));
    EXPECT_EQ(buttonRect.width, DialogUnitsToPixelsX(41, units));
    EXPECT_EQ(buttonRect.height, DialogUnitsToPixelsY(11, units));
}

}  // namespace
