/*
 * Chooses who answers modal questions and shows balloons, and holds that choice for the whole
 * process. Callers reach it through CurrentResponder; a balloon can also be handed to
 * PresentBalloon, which passes it to the presenter set here.
 */
#include "framework/responder.h"

#include <cstdlib>
#include <cstring>

#include <QGuiApplication>

#include "framework/dialogresponder.h"
#include "framework/headlessresponder.h"

namespace {

// The one sanctioned piece of process-wide state: who answers modal questions.
struct ResponderState {
    Responder* installed = nullptr;
    HeadlessResponder headless;
    DialogResponder dialogs;
    BalloonPresenter presenter;
};

ResponderState& State() {
    static ResponderState state;
    return state;
}

bool EnvSet(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to an empty text counts as unset.
    return value != nullptr && *value != '\0';
}

}  // namespace

Responder& CurrentResponder() {
    ResponderState& state = State();
    // The order matters: an installed responder wins even when headless, and the defaults are only
    // reached without one.
    if (state.installed != nullptr) return *state.installed;
    if (IsHeadless()) return state.headless;
    return state.dialogs;
}

Responder* SetResponder(Responder* responder) {
    Responder* previous = State().installed;
    State().installed = responder;
    return previous;
}

bool IsHeadless() {
    if (!EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) return true;
    // Once the application exists its real platform decides; before that only QT_QPA_PLATFORM can
    // tell, and it must be exactly "offscreen".
    if (qGuiApp != nullptr) return QGuiApplication::platformName() == QStringLiteral("offscreen");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform != nullptr && std::strcmp(platform, "offscreen") == 0;
}

void SetBalloonPresenter(BalloonPresenter presenter) {
    State().presenter = std::move(presenter);
}

void PresentBalloon(const std::string& title, const std::string& text, UINT timeoutMs,
                    DWORD infoFlags) {
    if (State().presenter) State().presenter(title, text, timeoutMs, infoFlags);
}

int AfxMessageBox(const std::string& text, UINT type) {
    return CurrentResponder().MessageBox(text, type);
}
