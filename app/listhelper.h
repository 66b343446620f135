#pragma once

#include <string>

#include "framework/listctrl.h"

// Column and row maker bound to the drive list.
class CListHelper {
  public:
    CListHelper() = default;
    void AttachList(CListCtrl* list);
    int AverageCharWidth() const { return m_metrics.tmAveCharWidth; }
    int AddColumn(int column, const std::string& heading, int width);
    int AddRow(int row, const std::string& label);

  private:
    TEXTMETRIC m_metrics{};
    CListCtrl* m_list = nullptr;
};
