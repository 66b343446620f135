/*
 * Appends entries in call order, reducing the flags to two booleans.
 */
#include "framework/menu.h"

BOOL CMenu::AppendMenu(UINT flags, UINT id, const std::string& text) {
    m_entries.push_back(Entry{(flags & MF_SEPARATOR) != 0, id, text, (flags & MF_GRAYED) != 0});
    return TRUE;
}
