/*
 * Describes the per-drive dialog as plain data: number, title, place, size, font, style and a list
 * of controls, each with its own id, kind, text, rectangle and style. The labels and frames that
 * share the id -1 cannot be told apart by it, while the other ids occur once each. They count only
 * within this dialog, as the main window uses 1002 or 1006 for other controls.
 */
#include "res/templates.h"

// Dialog 129, the per-drive operations.
const DialogTemplate& DriveOpsDialogTemplate() {
    constexpr uint32_t kTab = kTabStop;
    // Built on the first call; the reference stays valid for the rest of the run. The rectangles
    // are fixed numbers, so resizing one control means moving its neighbours by hand: the serial
    // frame starts at 117, is 82 high and so ends at 199, where the bottom row begins. Two buttons
    // bear the same text and differ by id: 1006 sits in the serial row, 1007 in the volume name
    // row.
    static const DialogTemplate ops{
        129,
        "個別ドライブ処理",
        0,
        0,
        330,
        218,
        "FixedSys",
        14,
        kCaption | kSysMenu | kModalFrame | kCentered,
        {
            {1, ControlKind::PushButton, "Recovery", 7, 28, 66, 14, kTab},
            {2, ControlKind::DefPushButton, "設定終了", 288, 199, 35, 11, kTab},
            {1002, ControlKind::PushButton, "Image Backup", 7, 54, 66, 14, kTab},
            {1004, ControlKind::Static, "", 7, 7, 316, 12, 0},
            {1003, ControlKind::PushButton, "File Backup", 7, 69, 66, 14, kTab},
            {-1, ControlKind::Static, "以前バックアップしたZVKファイルから復元します", 75, 32, 238,
             8, 0},
            {-1, ControlKind::Static, "このドライブのZVKバックアップを行います", 74, 57, 235, 8, 0},
            {-1, ControlKind::Static,
             "このドライブのバックアップをファイル・フォルダとして行います", 74, 72, 242, 8, 0},
            {-1, ControlKind::GroupBox, "バックアップ操作", 7, 45, 316, 41, 0},
            {-1, ControlKind::GroupBox, "修復操作", 7, 17, 316, 27, 0},
            {-1, ControlKind::GroupBox, "ドライブシリアル", 7, 117, 316, 82, 0},
            {-1, ControlKind::Static, "現在", 107, 123, 17, 8, 0},
            {1009, ControlKind::Edit, "", 127, 122, 30, 12, kTab | kReadOnlyEdit},
            {1010, ControlKind::Edit, "", 160, 122, 30, 12, kTab | kReadOnlyEdit},
            {1011, ControlKind::Edit, "", 229, 122, 31, 12, kTab},
            {1012, ControlKind::Edit, "", 262, 122, 30, 12, kTab},
            {1006, ControlKind::PushButton, "書込", 295, 122, 28, 12, kTab},
            {-1, ControlKind::Static, "→", 219, 124, 9, 8, 0},
            {1005, ControlKind::CheckBox, "シリアルフィルタを使用", 68, 199, 104, 10, kTab},
            {1013, ControlKind::ListBox, "", 7, 135, 316, 62,
             kSorted | kExtendedSel | kNotify | kVScroll | kBorder | kTab},
            {1014, ControlKind::PushButton, "登録", 192, 122, 25, 12, kTab},
            {1015, ControlKind::PushButton, "登録削除", 7, 199, 45, 11, kTab},
            {3, ControlKind::DefPushButton, "キャンセル", 230, 199, 47, 11, kTab},
            {-1, ControlKind::GroupBox, "ボリューム名", 7, 87, 316, 28, 0},
            {1017, ControlKind::Edit, "", 68, 97, 110, 14, kTab | kReadOnlyEdit},
            {1018, ControlKind::Edit, "", 181, 97, 110, 14, kTab},
            {1007, ControlKind::PushButton, "書込", 294, 98, 28, 12, kTab},
        },
    };
    return ops;
}
