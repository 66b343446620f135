/*
 * Lets a test act in the middle of the window's work: message boxes and status texts reach a
 * test's hook before the scripted responder, while boxes and balloons are recorded with the busy
 * value of that moment.
 */
#include "tests/e2e/mainwindow.h"

#include "tests/support/loopedwindow.h"

namespace e2etest {

int HookResponder::MessageBox(const std::string& text, UINT type) {
    // Recorded before the hook runs, so a box stays ahead of anything its hook sets off, such as a
    // nested scan's balloon.
    seen.push_back({text, Busy()});
    if (onBox) onBox(text);
    return ScriptedResponder::MessageBox(text, type);
}

void HookResponder::ShowBalloon(const std::string& title, const std::string& text, UINT timeoutMs,
                                DWORD infoFlags) {
    seen.push_back({text, Busy()});
    ScriptedResponder::ShowBalloon(title, text, timeoutMs, infoFlags);
}

void HookResponder::StatusChanged(const std::string& text) {
    if (onStatus) onStatus(text);
    ScriptedResponder::StatusChanged(text);
}

int HookResponder::CountOf(const std::string& text) const {
    int n = 0;
    // The whole text must match, line breaks included.
    for (const Seen& s : seen) n += s.text == text ? 1 : 0;
    return n;
}

void RunMainWindow(const std::function<void(CMonitorDlg&)>& body) {
    testsupport::RunMainWindow(body, IDOK);
}

std::string BackingUpText(char letter) {
    return std::string("ドライブ '") + letter +
           "' をバックアップ中\r\nバックアップ中はそっとしておいてくださいね。";
}

}  // namespace e2etest
