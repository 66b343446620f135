/*
 * Keeps one process-wide responder pointer and falls back to an unattended object while it is
 * null, so WorkResponder can return a reference in either case.
 */
#include "tests/support/workresponder.h"

namespace testsupport {

namespace {

// Nobody answers: every question takes its default button, nothing is chosen.
class UnattendedResponder : public Responder {
  public:
    int MessageBox(const std::string&, UINT type) override { return DefaultAnswer(type); }
    std::optional<std::string> OpenFile(const OpenFileRequest&) override { return std::nullopt; }
    std::optional<std::string> BrowseFolder(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void ShowBalloon(const std::string&, const std::string&, UINT, DWORD) override {}
    void StatusChanged(const std::string&) override {}
};

UnattendedResponder g_unattended;
// Not owned: an installed responder must outlive its installation.
Responder* g_installed = nullptr;

}  // namespace

Responder& WorkResponder() {
    return g_installed != nullptr ? *g_installed : g_unattended;
}

Responder* SetWorkResponder(Responder* responder) {
    // Handing back the old pointer lets nested scopes restore each other in reverse order.
    Responder* previous = g_installed;
    g_installed = responder;
    return previous;
}

}  // namespace testsupport
