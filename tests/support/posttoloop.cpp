#include "tests/support/posttoloop.h"

#include <QTimer>

namespace testsupport {

void PostToEventLoop(std::function<void()> fn) {
    QTimer::singleShot(0, std::move(fn));
}

}  // namespace testsupport
