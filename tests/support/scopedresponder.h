#pragma once

#include "framework/scriptedresponder.h"

namespace testsupport {

// Installs a responder for the scope; the one before it comes back after.
class ScopedResponder {
  public:
    explicit ScopedResponder(Responder* responder);
    ~ScopedResponder();
    ScopedResponder(const ScopedResponder&) = delete;
    ScopedResponder& operator=(const ScopedResponder&) = delete;

  private:
    Responder* m_previous;
};

// A scripted responder, recording every text, installed for the scope.
class ScopedScript {
  public:
    ScriptedResponder script;

  private:
    ScopedResponder m_installed{&script};
};

}  // namespace testsupport
