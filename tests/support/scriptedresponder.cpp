/*
 * Logs each call in m_shown and only then looks for an answer, so unanswered calls are logged too.
 * Boxes take from m_boxes, while file and folder dialogs share m_paths, so paths have to be queued
 * in the order the dialogs open, whichever kind they are. Balloons and status texts are only
 * logged, and the text lists are filtered from that one log by kind.
 */
#include "tests/support/scriptedresponder.h"

int ScriptedResponder::MessageBox(const std::string& text, UINT type) {
    m_shown.push_back(Shown{Shown::Box, text, {}, type, 0});
    if (m_boxes.empty()) return DefaultAnswer(type);
    const int answer = m_boxes.front();
    m_boxes.pop_front();
    return answer;
}

std::optional<std::string> ScriptedResponder::OpenFile(const OpenFileRequest& request) {
    m_shown.push_back(Shown{Shown::OpenFile, request.title, {}, 0, 0});
    // No path comes back in two cases: the queue is empty, or a std::nullopt was queued, which
    // this dialog uses up so that the next path waits for the next dialog.
    if (m_paths.empty()) return std::nullopt;
    std::optional<std::string> path = m_paths.front();
    m_paths.pop_front();
    return path;
}

std::optional<std::string> ScriptedResponder::BrowseFolder(const std::string& title,
                                                           const std::string&) {
    m_shown.push_back(Shown{Shown::Folder, title, {}, 0, 0});
    if (m_paths.empty()) return std::nullopt;
    std::optional<std::string> path = m_paths.front();
    m_paths.pop_front();
    return path;
}

void ScriptedResponder::ShowBalloon(const std::string& title, const std::string& text,
                                    UINT timeoutMs, DWORD infoFlags) {
    // Text comes before title here, the reverse of the parameters, so that TextsOf finds the
    // message in the same field for each kind.
    m_shown.push_back(Shown{Shown::Balloon, text, title, timeoutMs, infoFlags});
}

void ScriptedResponder::StatusChanged(const std::string& text) {
    m_shown.push_back(Shown{Shown::Status, text, {}, 0, 0});
}

namespace {

std::vector<std::string> TextsOf(const std::vector<ScriptedResponder::Shown>& shown,
                                 ScriptedResponder::Shown::Kind kind) {
    std::vector<std::string> texts;
    for (const auto& s : shown) {
        if (s.kind == kind) texts.push_back(s.text);
    }
    return texts;
}

}  // namespace

std::vector<std::string> ScriptedResponder::Boxes() const {
    return TextsOf(m_shown, Shown::Box);
}

std::vector<std::string> ScriptedResponder::Balloons() const {
    return TextsOf(m_shown, Shown::Balloon);
}

std::vector<std::string> ScriptedResponder::Statuses() const {
    return TextsOf(m_shown, Shown::Status);
}
