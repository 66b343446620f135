/*
 * Drives and inspects the windows of a test X server by running xdotool and xwininfo as shell
 * commands on its display and reading their exit status and text. Window ids travel as the decimal
 * strings xdotool prints, so an id from a wait can go straight into a click or a stacking check.
 * Nothing is kept between calls: both waits repeat one search until its answer changes or patience
 * runs out.
 */
#include "tests/xvfb/xwindows.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "tests/support/testsupport.h"

namespace xvfbtest {

namespace {

// Guards against a hang, not a measure of speed.
constexpr int kPatienceMs = 30000;
constexpr int kPollMs = 50;

std::string FindWindow(const XServer& server, const std::string& titlePattern,
                       const std::string& other = {}) {
    const testsupport::CommandResult r = testsupport::Run(
        server.On("xdotool search --onlyvisible --name " + testsupport::Quote(titlePattern)));
    if (r.status != 0) return {};
    std::istringstream in(r.output);
    for (std::string window; std::getline(in, window);) {
        if (!window.empty() && window != other) return window;
    }
    return {};
}

}  // namespace

bool Xdotool(const XServer& server, const std::string& args) {
    return testsupport::Run(server.On("xdotool " + args)).status == 0;
}

std::string WaitForWindow(const XServer& server, const std::string& titlePattern,
                          const std::string& other) {
    // Only the sleeps count towards the patience, 30000 / 50 = 600 searches at most; the time the
    // searches take comes on top.
    for (int waited = 0; waited < kPatienceMs; waited += kPollMs) {
        std::string window = FindWindow(server, titlePattern, other);
        if (!window.empty()) return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return {};
}

bool WaitForNoWindow(const XServer& server, const std::string& titlePattern) {
    for (int waited = 0; waited < kPatienceMs; waited += kPollMs) {
        if (FindWindow(server, titlePattern).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return false;
}

bool ClickAtUnits(const XServer& server, const std::string& window, int x, int y, int width,
                  int height) {
    const testsupport::CommandResult r =
        testsupport::Run(server.On("xdotool getwindowgeometry --shell " + window));
    int pixelsWide = 0, pixelsHigh = 0;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("WIDTH=", 0) == 0) pixelsWide = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) pixelsHigh = std::stoi(line.substr(7));
    }
    // The sizes stay 0 when the command printed no geometry, so this also catches a failed query.
    if (pixelsWide <= 0 || pixelsHigh <= 0) return false;
    // Multiplies before dividing, since integer division first would give 0: x = 50 of 200 units
    // in a window 300 pixels wide is 300 * 50 / 200 = 75.
    return Xdotool(server, "mousemove --window " + window + " " +
                               std::to_string(pixelsWide * x / width) + " " +
                               std::to_string(pixelsHigh * y / height) + " click 1");
}

// xwininfo lists the root's children from the top down, by hexadecimal id.
bool StackedAbove(const XServer& server, const std::string& upper, const std::string& lower) {
    const testsupport::CommandResult r = testsupport::Run(server.On("xwininfo -root -children"));
    if (r.status != 0) return false;
    // Turns decimal "26" into "0x1a "; the trailing space keeps it from matching a longer id such
    // as 0x1a0. The id must be a number, or stoul throws.
    const auto hex = [](const std::string& id) {
        std::ostringstream out;
        out << "0x" << std::hex << std::stoul(id) << ' ';
        return out.str();
    };
    const auto top = r.output.find(hex(upper));
    const auto bottom = r.output.find(hex(lower));
    return top != std::string::npos && bottom != std::string::npos && top < bottom;
}

}  // namespace xvfbtest
