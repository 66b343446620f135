#pragma once

#include <string>

#include "framework/wnd.h"

class CButton : public CWnd {
  public:
    int GetCheck() const;
    void SetCheck(int check);
};

class CEdit : public CWnd {
  public:
    void LimitText(int chars);
    void SetSel(int start, int end);
};

class CStatic : public CWnd {
  public:
    // The status line: every SetWindowText is also told to the responder.
    void SetReportsStatus(bool reports);
};

class CProgressCtrl : public CWnd {
  public:
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int SetPos(int position);
    int GetPos() const;
};
