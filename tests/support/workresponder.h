#pragma once

#include "tests/support/scriptedresponder.h"

// The responder that recording windows hand their boxes, questions, balloons
// and status texts to, kept here so that the tests of the work need no window
// framework. With none installed a question takes its default button.
namespace testsupport {

Responder& WorkResponder();
// Installs a responder (nullptr restores the default); returns the previous one.
Responder* SetWorkResponder(Responder* responder);

// Installs a responder with Set for the scope; the one before it comes back after.
template <Responder* (*Set)(Responder*)>
class ScopedInstall {
  public:
    explicit ScopedInstall(Responder* responder) : m_previous(Set(responder)) {}
    ~ScopedInstall() { Set(m_previous); }
    ScopedInstall(const ScopedInstall&) = delete;
    ScopedInstall& operator=(const ScopedInstall&) = delete;

  private:
    Responder* m_previous;
};

// Installs a responder for recording windows for the scope.
using ScopedWorkResponder = ScopedInstall<&SetWorkResponder>;

// A scripted responder, recording every text, installed for the scope by Installer.
template <class Installer>
class ScopedScriptWith {
  public:
    ScriptedResponder script;

  private:
    Installer m_installed{&script};
};
using ScopedWorkScript = ScopedScriptWith<ScopedWorkResponder>;

}  // namespace testsupport
