#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "tests/support/backupmedia.h"
#include "tests/support/programrun.h"
#include "tests/support/testsupport.h"

namespace e2etest {

// One run of the real program in a folder of its own, Z: ticked for the sentinel.
class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (ProgramPath().empty()) GTEST_SKIP() << "ZLV_TEST_BIN does not name the program";
        for (const char* tool : {"mkfs.fat", "mcopy", "mkntfs", "cmp", "diff"})
            if (!testsupport::HaveCommand(tool)) GTEST_SKIP() << tool << " is needed";
    }
    // The settings file with Z: and these keys.
    void Settings(std::map<std::string, std::string> keys) {
        keys["DRV-25"] = "1";
        WriteSettings(dir.path(), keys);
    }
    std::string Root() const { return dir / "BACKUP"; }
    // One finished image and one file backup, both equal to the card.
    void ExpectBackedUp(const Card& card, char letter) {
        const std::vector<std::string> images = ImagesOf(Root(), card);
        ASSERT_EQ(images.size(), 1u) << program.Log();
        EXPECT_EQ(CompareImage(images[0], card.image), "");
        const std::vector<std::string> trees = FileBackupsOf(Root(), card, letter);
        ASSERT_EQ(trees.size(), 1u) << program.Log();
        EXPECT_EQ(CompareTree(card.image, trees[0], dir / "extract"), "");
    }
    // Waits until the card's image and file backup are both complete.
    testing::AssertionResult WaitBackedUp(const Card& card, char letter) {
        return WaitBackedUp(program, card, letter);
    }
    // Fails with what still differs when the time is up.
    testing::AssertionResult WaitBackedUp(Program& running, const Card& card, char letter) {
        std::string why = "the program ended";
        for (int tries = 0; tries < 900 && running.Running(); ++tries) {
            const std::vector<std::string> images = ImagesOf(Root(), card);
            const std::vector<std::string> trees = FileBackupsOf(Root(), card, letter);
            if (images.size() != 1 || trees.size() != 1) {
                why = std::to_string(images.size()) + " images, " + std::to_string(trees.size()) +
                      " file backups";
            } else {
                why = CompareImage(images[0], card.image);
                if (why.empty()) why = CompareTree(card.image, trees[0], dir / "extract");
                if (why.empty()) return testing::AssertionSuccess();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return testing::AssertionFailure() << why << "\n";
    }
    void ExpectNothingOf(const Card& card, char letter) {
        EXPECT_TRUE(ImagesOf(Root(), card).empty());
        EXPECT_TRUE(FileBackupsOf(Root(), card, letter).empty());
    }
    static std::string Balloon(char letter) {
        return std::string("[balloon] Zelvan: ドライブ '") + letter +
               "' をバックアップ中 | バックアップ中はそっとしておいてくださいね。";
    }

    testsupport::TempDir dir;
    Program program{dir.path()};
    Sentinel sentinel{dir.path()};
};

}  // namespace e2etest
