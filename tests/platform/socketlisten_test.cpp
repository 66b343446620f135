// Whether a daemon listens behind a unix socket's file.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/session/socketlisten.h"
#include "tests/support/testsupport.h"
#include "tests/support/unixsocket.h"

namespace {

using testsupport::UnixSocket;
using Made = std::unique_ptr<UnixSocket>;

// One state of the path and the answer expected for it.
struct ListenCase {
    const char* name;
    // Leaves the file at `path` as the case has it; what it returns stays open.
    std::function<Made(const std::string& path)> make;
    bool listens;
};

// A socket that is not valid fails the test here but is still returned, as EXPECT does not end the
// run.
Made Socket(const std::string& path, bool listens) {
    auto socket = std::make_unique<UnixSocket>(path, listens);
    EXPECT_TRUE(socket->valid()) << path;
    return socket;
}

class SocketListens : public ::testing::TestWithParam<ListenCase> {};

TEST_P(SocketListens, OnlyWhileAProcessListens) {
    testsupport::TempDir dir;
    const std::string path = dir / "control";
    // Held to the end of the test, so that a socket the case returns is still open when the path
    // is probed. A null one means that the case leaves nothing open.
    const Made held = GetParam().make(path);
    EXPECT_EQ(platform::UnixSocketListens(path), GetParam().listens);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SocketListens,
    ::testing::Values(ListenCase{"NoFile", [](const std::string&) { return Made(); }, false},
                      ListenCase{"PlainFile",
                                 [](const std::string& p) {
                                     testsupport::WriteFile(p, "");
                                     return Made();
                                 },
                                 false},
                      ListenCase{"LeftByADaemonThatEnded",
                                 [](const std::string& p) {
                                     // It listens first and is closed before the probe, so the
                                     // path once had a listener and now has none.
                                     Socket(p, true)->Close();
                                     return Made();
                                 },
                                 false},
                      ListenCase{"BoundButNotListening",
                                 [](const std::string& p) { return Socket(p, false); }, false},
                      ListenCase{"Listening", [](const std::string& p) { return Socket(p, true); },
                                 true},
                      ListenCase{"ListeningAtALongerName",
                                 [](const std::string& p) {
                                     // The probe asks about "control", a plain file, while the
                                     // listener is bound to "control2". A comparison that took the
                                     // path as a mere prefix would answer true here.
                                     testsupport::WriteFile(p, "");
                                     return Socket(p + "2", true);
                                 },
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
