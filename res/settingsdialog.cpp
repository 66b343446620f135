/*
 * Holds the layout of the basic settings dialog as a constant table: the frame's size, font and
 * style, then a row for each control with its id, kind, text, rectangle and flags.
 */
#include "res/templates.h"

// Dialog 130, the basic settings.
const DialogTemplate& SettingsDialogTemplate() {
    // The two group boxes and the note carry id -1 and flags 0, so they take no tab stop.
    constexpr uint32_t kTab = kTabStop;
    // Rectangles are x, y, width, height: the folder edit ends at 9 + 227 = 236, as 標準フォルダ does at
    // 186 + 50, inside the group box that ends at 241.
    static const DialogTemplate settings{
        130,
        "基本動作設定",
        0,
        0,
        248,
        183,
        "ＭＳ ゴシック",
        11,
        kCaption | kSysMenu | kModalFrame | kCentered,
        {
            {1, ControlKind::DefPushButton, "設定", 191, 162, 50, 14, kTab},
            {2, ControlKind::PushButton, "キャンセル", 7, 162, 50, 14, kTab},
            {1005, ControlKind::CheckBox, "ファイルバックアップ後ファイルを削除", 76, 51, 165, 12,
             kTab},
            {1007, ControlKind::CheckBox, "イメージバックアップ(ZVK)を行う", 9, 20, 187, 12, kTab},
            {1008, ControlKind::CheckBox, "ファイル単位バックアップを行う", 9, 36, 181, 12, kTab},
            {1009, ControlKind::Edit, "", 9, 88, 227, 14, kTab | kAutoHScroll},
            {-1, ControlKind::GroupBox, "バックアップルートフォルダ", 7, 70, 234, 50, 0},
            {-1, ControlKind::GroupBox, "バックアップ動作", 7, 7, 234, 59, 0},
            {1002, ControlKind::PushButton, "標準フォルダ", 186, 104, 50, 14, kTab},
            {1003, ControlKind::PushButton, "ブラウズ", 134, 104, 50, 14, kTab},
            {1010, ControlKind::CheckBox, "起動時最小化 ※起動時はツールバーに格納", 7, 123, 172, 10,
             kTab},
            {1016, ControlKind::CheckBox, "シリアルフィルタを使用", 7, 135, 104, 10, kTab},
            {-1, ControlKind::Static, "※登録シリアル番号のメディアのみバックアップします。", 18,
             146, 209, 8, 0},
        },
    };
    return settings;
}
