/*
 * Declares the calls for building and reading a list on top of CWnd. InsertColumn and InsertItem
 * create a column or a row with its first text; the other calls then reach it through its index
 * for further cell texts, one DWORD_PTR of caller data, check mark and state bits.
 */
#pragma once

#include <string>

#include "framework/wnd.h"

// A report-view list with optional check boxes; rows and columns by index.
class CListCtrl : public CWnd {
  public:
    DWORD SetExtendedStyle(DWORD styles);
    DWORD GetExtendedStyle() const;
    int InsertColumn(int column, const std::string& heading, int format, int width);
    int GetColumnWidth(int column) const;
    std::string GetColumnHeading(int column) const;
    int GetColumnCount() const;
    int InsertItem(int item, const std::string& label);
    int GetItemCount() const;
    BOOL SetItemText(int item, int subItem, const std::string& text);
    std::string GetItemText(int item, int subItem) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;
    BOOL GetCheck(int item) const;
    BOOL SetCheck(int item, BOOL check = TRUE);
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const;
};
