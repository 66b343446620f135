#pragma once

#include <chrono>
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

    // For text that changes faster than a screen can show it (a status line
    // set for every file): each text is told to the responder at once and is
    // what PacedText returns, but the label is painted at most once per frame.
    // A text held back is painted by the next change past the frame, by
    // FlushPacedText(false) once the frame is over, or by FlushPacedText(true).
    void SetPacedText(const std::string& text);
    void FlushPacedText(bool evenWithinFrame);
    std::string PacedText() const;

    static constexpr std::chrono::milliseconds kFrame{16};

  private:
    std::string m_pacedText;
    bool m_held = false;
    std::chrono::steady_clock::time_point m_paintedAt;
};

class CProgressCtrl : public CWnd {
  public:
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int SetPos(int position);
    int GetPos() const;
};
