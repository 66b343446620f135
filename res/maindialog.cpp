/*
 * Describes the main window as data, built on the first call and shared by reference afterwards.
 */
#include "res/templates.h"

// Dialog 102, the main window.
const DialogTemplate& MainDialogTemplate() {
    // The list view fills the full width of 362 down to 246, with the text line at 248 and the
    // buttons from 256 below it. List box 1013 covers 192 to 232 and so overlaps the list view.
    static const DialogTemplate main{
        102,
        "Zelvan Drive 2003",
        0,
        0,
        362,
        267,
        "ＭＳ ゴシック",
        12,
        kCaption | kSysMenu | kMinimizeBox | kModalFrame | kVisible | kAppWindow,
        {
            {2, ControlKind::PushButton, "終了", 321, 256, 41, 11, kTabStop},
            {1001, ControlKind::ListView, "", 0, 0, 362, 246,
             kReportView | kShowSelAlways | kSorted | kBorder | kClientEdge | kTabStop},
            {1002, ControlKind::PushButton, "更新", 0, 257, 41, 10, kTabStop},
            {1003, ControlKind::ProgressBar, "", 43, 257, 221, 9, kBorder},
            {1004, ControlKind::Static,
             "指定ﾄﾞﾗｲﾌﾞのﾀﾞﾌﾞﾙｸﾘｯｸで、ﾘｶﾊﾞﾘ・手動ﾊﾞｯｸｱｯﾌﾟ等が行えます。", 2, 248, 359, 8, kGroup},
            {1006, ControlKind::PushButton, "基本設定", 266, 256, 50, 11, kTabStop},
            {1013, ControlKind::ListBox, "", 0, 192, 48, 40,
             kSorted | kNotify | kVScroll | kBorder | kTabStop},
        },
    };
    return main;
}
