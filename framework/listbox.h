#pragma once

#include <string>

#include "framework/wnd.h"

// A list box; when the template says "sorted", AddString keeps the entries in
// ascending byte order of their text and returns where the entry went.
class CListBox : public CWnd {
  public:
    void ResetContent();
    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    int DeleteString(int index);
    int GetCount() const;
    void GetText(int index, std::string& text) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    int GetSel(int index) const;
    int SetSel(int index, BOOL select = TRUE);
    int GetSelCount() const;
};
