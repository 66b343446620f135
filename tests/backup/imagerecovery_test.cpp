/*
 * Recovers images onto drives of the same, a larger and a smaller size and checks the questions,
 * the status texts and the bytes on the card. Each SizeCase gives two sizes and the answers to the
 * boxes; the test works out from them which boxes must appear and whether anything may be written.
 * A refusal must leave the drive untouched, while a full run must write the common length and
 * leave the slot to notice the new card at its next look.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "backup/recoverytexts.h"
#include "tests/backup/imagerecovery_fixture.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
namespace texts = recoverytexts;
using namespace recoverytest;
using testsupport::Quote;

namespace {

const std::string kRecovering = "Now Recovering drive E...";
const std::string kVerifying = "Now Verifying drive E...";

// Expects boxes to appear while the window is not busy, and position calls to come while it is,
// except for the last, which is the reset. With no positions, as after a refusal, the loop does
// not run, since 0 + 1 < 0 is false.
void ExpectBusyOnlyWhileWriting(const Outcome& o) {
    for (const Shown& s : o.shown) {
        if (s.kind == Shown::Box) {
            EXPECT_EQ(s.busy, 0) << s.text;
        }
    }
    for (size_t k = 0; k + 1 < o.busyAtPositions.size(); ++k) {
        EXPECT_EQ(o.busyAtPositions[k], 1) << "position call " << k;
    }
    EXPECT_EQ(o.busyAfter, 0);
}

// --- the questions, and what is written after them ---

struct SizeCase {
    const char* name;
    uint64_t targetKiB;
    uint64_t imageKiB;
    bool loopDevice;
    // One answer for each question expected, in the order they are asked; a refusal ends the list.
    std::vector<int> answers;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class RecoverySizes : public testing::TestWithParam<SizeCase> {};

TEST_P(RecoverySizes, AsksThenWritesOrLeavesTheDrive) {
    const SizeCase& c = GetParam();
    if (!SkipReason(c.loopDevice).empty()) GTEST_SKIP() << SkipReason(c.loopDevice);
    Scene scene(c.targetKiB, c.imageKiB, c.loopDevice);
    const Outcome o = Recover(scene.Ask(c.answers));

    const bool differ = c.targetKiB != c.imageKiB;
    std::vector<std::string> boxes;
    std::vector<UINT> types;
    size_t answered = 0;
    bool ok = true;
    // Plays the questions through as the user would see them. Equal sizes put a null in the first
    // place, which is skipped. With 16384 and 1440 KiB and the answers OK, Cancel, both questions
    // are listed, ok ends up false and the cancelled box follows.
    for (const char* question : {differ ? texts::kSizeDiffers : nullptr, texts::kFinalQuestion}) {
        if (question == nullptr || !ok) continue;
        boxes.push_back(question);
        types.push_back(kQuestion);
        // The bounds check comes first, so a case with too few answers counts as refused instead
        // of reading past the vector.
        ok = answered < c.answers.size() && c.answers[answered++] == IDOK;
    }
    const uint64_t imageBytes = c.imageKiB * 1024;
    const uint64_t cardBytes = c.targetKiB * 1024;
    // The smaller size limits the writing: a 16384 KiB image on an 8192 KiB drive gives 8388608
    // bytes written and as many reported as not fitting.
    const uint64_t written = std::min(imageBytes, cardBytes);
    if (!ok) {
        boxes.push_back(texts::kCancelled);
    } else {
        if (imageBytes > cardBytes) {
            boxes.push_back(texts::DidNotFit(kE, imageBytes - cardBytes, cardBytes));
            types.push_back(MB_OK);
        }
        boxes.push_back(texts::kFinished);
    }
    // Belongs to the closing box, cancelled or finished, which both branches above add without a
    // type.
    types.push_back(MB_OK);
    EXPECT_EQ(o.Boxes(), boxes);
    EXPECT_EQ(o.BoxTypes(), types);
    ExpectBusyOnlyWhileWriting(o);
    ASSERT_TRUE(o.request.has_value());

    if (!ok) {
        EXPECT_TRUE(scene.Untouched());
        EXPECT_EQ(o.Statuses(), std::vector<std::string>{kRecovering});
        EXPECT_EQ(o.statusAfter, kRecovering);
        EXPECT_EQ(o.changedOnNextLook, 0);
        return;
    }
    const std::string card = scene.drive->image();
    const std::string n = std::to_string(written);
    // Skips the 256 bytes in front of the data in the ZVK file but none on the card, and stops
    // after the bytes that could be written.
    EXPECT_TRUE(Same(card, scene.zvk, "-n " + n + " -i 0:256")) << "the image's data in front";
    if (imageBytes < cardBytes) {
        EXPECT_TRUE(Same(card, scene.before, "-i " + n + ":" + n)) << "the drive's tail unchanged";
    }
    // An image cut off by a smaller drive leaves an incomplete file system, so the check runs just
    // when the whole image fitted.
    if (imageBytes <= cardBytes) {
        const auto fsck = testsupport::Run("fsck.fat -n " + Quote(card));
        EXPECT_EQ(fsck.status, 0) << fsck.output;
    }
    EXPECT_EQ(fs::file_size(card), cardBytes) << "nothing written behind the drive's end";
    EXPECT_EQ(o.Statuses(), (std::vector<std::string>{kRecovering, kVerifying, ""}));
    EXPECT_EQ(o.statusAfter, "");
    ASSERT_FALSE(o.positions.empty());
    EXPECT_EQ(o.positions.back(), 0);
    // The slot is left as it was, so the next look sees the card as it is now.
    EXPECT_EQ(o.serialAfter, Scene::kTargetSerial);
    EXPECT_EQ(o.changedOnNextLook, 1);
    EXPECT_EQ(o.serialOnNextLook, Scene::kImageSerial);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecoverySizes,
    testing::Values(SizeCase{"SameSize", 16384, 16384, false, {IDOK}},
                    SizeCase{"SameSizeOnLoopDevice", 16384, 16384, true, {IDOK}},
                    SizeCase{"SameSizeCancelled", 16384, 16384, false, {IDCANCEL}},
                    SizeCase{"OtherSizeCancelAtFirst", 16384, 1440, false, {IDCANCEL}},
                    SizeCase{"OtherSizeCancelAtSecond", 16384, 1440, false, {IDOK, IDCANCEL}},
                    SizeCase{"OtherSizeCancelOnLoopDevice", 16384, 1440, true, {IDOK, IDCANCEL}},
                    SizeCase{"SmallerImageForced", 16384, 1440, false, {IDOK, IDOK}},
                    SizeCase{"SmallerImageForcedOnLoopDevice", 16384, 1440, true, {IDOK, IDOK}},
                    SizeCase{"LargerImageForced", 8192, 16384, false, {IDOK, IDOK}},
                    SizeCase{"LargerImageForcedOnLoopDevice", 8192, 16384, true, {IDOK, IDOK}}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

}  // namespace
