#include "framework/programend.h"

#include <cstdlib>

#include <QGuiApplication>
#include <QObject>
#include <QSessionManager>

namespace {

// exit() runs only what atexit holds, so the watch in force must be reachable
// from there: the one place of its kind.
std::function<void()>*& WatchAtExit() {
    static std::function<void()>* watch = nullptr;
    return watch;
}

void RunWatchAtExit() {
    if (std::function<void()>* watch = WatchAtExit()) (*watch)();
}

}  // namespace

ProgramEndWatch::ProgramEndWatch(std::function<void()> onEnd)
    : m_onEnd(std::move(onEnd)), m_context(std::make_unique<QObject>()) {
    static const bool registered = std::atexit(RunWatchAtExit) == 0;
    static_cast<void>(registered);
    WatchAtExit() = &m_onEnd;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr) return;
    QObject::connect(app, &QGuiApplication::commitDataRequest, m_context.get(),
                     [this](QSessionManager&) { m_onEnd(); });
}

ProgramEndWatch::~ProgramEndWatch() {
    if (WatchAtExit() == &m_onEnd) WatchAtExit() = nullptr;
}
