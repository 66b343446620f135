/*
 * Holds the version text and the About box that shows it. The box is built on the first call and
 * shared by reference afterwards, so it keeps the version text read then.
 */
#include "res/resources.h"
#include "res/templates.h"

const char* VersionText() {
    return "ZLV12 Version 1.0";
}

// Dialog 100, the About box.
const DialogTemplate& AboutDialogTemplate() {
    static const DialogTemplate about{
        100,
        "バージョン情報 ZLV12",
        0,
        0,
        170,
        62,
        "ＭＳ ゴシック",
        9,
        kCaption | kSysMenu | kModalFrame | kCentered,
        {
            {-1, ControlKind::Icon, "128", 11, 12, 20, 20, 0},
            {-1, ControlKind::Static, VersionText(), 42, 18, 119, 8, 0},
            {1, ControlKind::DefPushButton, "OK", 113, 41, 50, 14, kTabStop | kGroup},
        },
    };
    return about;
}
