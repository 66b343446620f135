#pragma once

#include <string>
#include <vector>

#include "common/wintypes.h"

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_SEPARATOR = 0x0800;

// A window's system menu, or the notification-area icon's menu. There is no
// title-bar menu here: the system menu's entries are offered in the window's
// context menu, and a choice reaches OnSysCommand.
class CMenu {
  public:
    struct Entry {
        bool separator;
        UINT id;
        std::string text;
        bool grayed;  // shown, not chosen
    };

    BOOL AppendMenu(UINT flags, UINT id = 0, const std::string& text = {});
    const std::vector<Entry>& Entries() const { return m_entries; }

  private:
    std::vector<Entry> m_entries;
};

class CWnd;

// Shows `menu` as a context menu of `anchor`: at the pointer when it lies on
// the control, else at the control's current row (the menu key). The chosen
// entry's id, 0 when none was chosen.
UINT TrackPopupMenu(const CMenu& menu, const CWnd& anchor);
