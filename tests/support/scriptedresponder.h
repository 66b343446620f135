#pragma once

#include <deque>
#include <string>
#include <vector>

#include "framework/responder.h"

// Answers from a script and records every text it is shown, in order.
class ScriptedResponder : public Responder {
  public:
    struct Shown {
        enum Kind { Box, OpenFile, Folder, Balloon, Status } kind;
        std::string text;   // message, balloon text, status text, dialog title
        std::string title;  // balloon title
        UINT type = 0;      // message box style, balloon time-out
        DWORD flags = 0;    // balloon info flags
    };

    // Queue answers: IDOK / IDCANCEL for boxes; a path or nothing for dialogs.
    void AnswerBox(int answer) { m_boxes.push_back(answer); }
    void AnswerPath(std::optional<std::string> path) { m_paths.push_back(std::move(path)); }

    int MessageBox(const std::string& text, UINT type) override;
    std::optional<std::string> OpenFile(const OpenFileRequest& request) override;
    std::optional<std::string> BrowseFolder(const std::string& title,
                                            const std::string& start) override;
    void ShowBalloon(const std::string& title, const std::string& text, UINT timeoutMs,
                     DWORD infoFlags) override;
    void StatusChanged(const std::string& text) override;

    const std::vector<Shown>& shown() const { return m_shown; }
    std::vector<std::string> Boxes() const;     // texts of message boxes, in order
    std::vector<std::string> Balloons() const;  // texts of balloons, in order
    std::vector<std::string> Statuses() const;  // status texts, in order
    void Clear() { m_shown.clear(); }

  private:
    std::deque<int> m_boxes;  // when empty: the default button (Cancel for OK/Cancel)
    std::deque<std::optional<std::string>> m_paths;
    std::vector<Shown> m_shown;
};
