#pragma once

#include <functional>

namespace testsupport {

// Runs fn once, from the event loop that is running next (for example inside a
// dialog's DoModal), so that a test can act within a modal window's loop.
void PostToEventLoop(std::function<void()> fn);

}  // namespace testsupport
