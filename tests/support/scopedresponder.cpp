/*
 * Installs a responder on construction and puts back the one SetResponder returned on destruction,
 * so scopes must nest.
 */
#include "tests/support/scopedresponder.h"

namespace testsupport {

ScopedResponder::ScopedResponder(Responder* responder) : m_previous(SetResponder(responder)) {}

ScopedResponder::~ScopedResponder() {
    SetResponder(m_previous);
}

}  // namespace testsupport
