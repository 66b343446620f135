#include "tests/support/posttoloop.h"

#include <QThread>
#include <QTimer>

namespace testsupport {

void PostToEventLoop(std::function<void()> fn) {
    // Posted to the thread, where the test main drops what no loop ran.
    QTimer::singleShot(0, QThread::currentThread(), std::move(fn));
}

}  // namespace testsupport
