#pragma once

#include <cstdint>
#include <vector>

// A dialog template as the resource compiler would hold it: positions and sizes
// in dialog units, turned into pixels from the dialog font when it is built.
enum class ControlKind {
    PushButton,
    DefPushButton,
    CheckBox,
    Edit,
    Static,
    Icon,
    GroupBox,
    ListView,
    ListBox,
    ProgressBar,
};

// Style bits of controls and dialogs that the framework honours.
enum ControlStyle : uint32_t {
    kTabStop = 1u << 0,
    kGroup = 1u << 1,
    kBorder = 1u << 2,
    kHidden = 1u << 3,  // created without WS_VISIBLE
    kDisabled = 1u << 4,
    kSorted = 1u << 5,  // list box LBS_SORT, list view LVS_SORTASCENDING
    kNotify = 1u << 6,
    kVScroll = 1u << 7,
    kReportView = 1u << 8,
    kShowSelAlways = 1u << 9,
    kExtendedSel = 1u << 10,
    kMultiline = 1u << 11,
    kAutoHScroll = 1u << 12,
    kReadOnlyEdit = 1u << 13,
    kClientEdge = 1u << 14,
    kPassword = 1u << 15,
    kRight = 1u << 16,
};

enum DialogStyle : uint32_t {
    kCaption = 1u << 0,
    kSysMenu = 1u << 1,
    kMinimizeBox = 1u << 2,
    kModalFrame = 1u << 3,
    kVisible = 1u << 4,
    kAppWindow = 1u << 5,
    kCentered = 1u << 6,
};

struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;  // UTF-8
    int x, y, cx, cy;  // dialog units
    uint32_t styles;
};

struct DialogTemplate {
    int id;
    const char* caption;
    int x, y, cx, cy;  // dialog units
    const char* fontName;
    int pointSize;
    uint32_t styles;
    std::vector<ControlTemplate> controls;
};
