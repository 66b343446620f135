/*
 * Adds columns and rows to a list control it does not own; AttachList must come first, since the
 * other calls go through the pointer it stores.
 */
#include "app/listhelper.h"

void CListHelper::AttachList(CListCtrl* list) {
    m_list = list;
    // Without a device context the metrics stay zero.
    if (std::unique_ptr<CDC> dc = list->GetDC()) dc->GetTextMetrics(&m_metrics);
}

int CListHelper::AddColumn(int column, const std::string& heading, int width) {
    return m_list->InsertColumn(column, heading, LVCFMT_LEFT, width);
}

int CListHelper::AddRow(int row, const std::string& label) {
    return m_list->InsertItem(row, label);
}
