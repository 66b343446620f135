// The backup folder handed to the desktop's opener: a stand-in xdg-open on
// PATH records its arguments; the folder arrives whole as one argument, and
// nothing in its name is run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/session/opener.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// The opener is not waited for: its record is polled for.
std::string WaitForRecord(const std::string& path) {
    for (int k = 0; k < 1000 && !fs::exists(path + ".done"); ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fs::exists(path) ? testsupport::ReadFile(path) : std::string();
}

class ScopedPath {
  public:
    explicit ScopedPath(const std::string& first) : m_old(std::getenv("PATH")) {
        setenv("PATH", (first + ":" + m_old).c_str(), 1);
    }
    ~ScopedPath() { setenv("PATH", m_old.c_str(), 1); }

  private:
    std::string m_old;
};

TEST(OpenInFileManager, HandsTheFolderAsOneArgumentAndRunsNothingInIt) {
    TempDir dir;
    const std::string bin = dir / "bin";
    const std::string record = dir / "record";
    fs::create_directories(bin);
    testsupport::WriteFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > " +
                                                  testsupport::Quote(record) + "\ntouch " +
                                                  testsupport::Quote(record + ".done") + "\n");
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    ScopedPath path(bin);
    for (const std::string& folder : {std::string("/b/CARD/1A2B-003C/20261226-070000"),
                                      dir / "名前 with space/$(touch pwned);'q'\"x\""}) {
        SCOPED_TRACE(folder);
        fs::remove(record);
        fs::remove(record + ".done");
        ASSERT_TRUE(platform::OpenInFileManager(folder));
        EXPECT_EQ(WaitForRecord(record), "1|" + folder + "|");
    }
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

}  // namespace
