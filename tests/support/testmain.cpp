#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <cstdlib>

namespace {

// A call a test posted that no loop ran (the dialog it waited for never came)
// would run in the next test's loop, on a fixture already gone.
class DropUnrunPosts : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        QCoreApplication::removePostedEvents(QThread::currentThread(), QEvent::MetaCall);
    }
};

}  // namespace

// Every test program runs with a Qt application on the offscreen platform, so
// windows can be built and driven without a display.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new DropUnrunPosts);
    return RUN_ALL_TESTS();
}
