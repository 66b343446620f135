#pragma once

#include "tests/support/scriptedresponder.h"
#include "tests/support/workresponder.h"

namespace testsupport {

// Installs a responder for the scope, for the window framework and for the
// recording windows alike; the ones before it come back after.
class ScopedResponder {
  public:
    explicit ScopedResponder(Responder* responder) : m_framework(responder), m_work(responder) {}

  private:
    ScopedInstall<&SetResponder> m_framework;
    ScopedWorkResponder m_work;
};

using ScopedScript = ScopedScriptWith<ScopedResponder>;

}  // namespace testsupport
