/*
 * Writes a label or a serial to a fresh card through the platform code, then has it read back by
 * others: fsck.exfat for consistency, exfatlabel and the volume query for the value. The label
 * cases share one test body driven by a table, while the serial test also compares the two boot
 * regions byte for byte.
 */
#include <gtest/gtest.h>

#include "platform/exfatcopy/exfatdrive.h"
#include "platform/files/drivesession.h"
#include "platform/files/volumequery.h"
#include "tests/exfat/exfatcard.h"

namespace {

using exfattest::ExfatCard;
using testsupport::Quote;

// What exfatlabel says after "label: " or "volume serial : " (nothing for no label).
std::string ExfatLabelSays(const ExfatCard& card, const std::string& option,
                           const std::string& key) {
    // The option is joined straight to the image path, so it must bring its own trailing space, as
    // "-i " does.
    auto r = testsupport::Run("exfatlabel " + option + Quote(card.image()));
    const size_t at = r.output.find(key);
    // A failure comes back as text, so the caller's comparison fails and shows the tool's output.
    if (r.status != 0) return "(failed: " + r.output + ")";
    if (at == std::string::npos) return "";
    const size_t end = r.output.find('\n', at);
    // For "label: OLD" and a newline, at is 0, end is 10 and the key has 7 characters, so 10 - 0 -
    // 7 = 3 are taken. Without a newline the rest of the output is taken.
    return r.output.substr(at + key.size(), end - at - key.size());
}

struct LabelCase {
    const char* name;
    const char* before;  // mkfs.exfat's label, "" for none
    const char* written;
    // Looked at only when fails is set; the other cases leave it as {}.
    platform::FileError error;  // what the write returns, when it fails
    bool fails;
    const char* after;  // as exfatlabel and the volume query read it
};

class LabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelTest, WrittenAsExfatlabelReadsIt) {
    if (auto why = exfattest::UnavailableReason(); !why.empty()) GTEST_SKIP() << why;
    const LabelCase& c = GetParam();
    ExfatCard card(16, 4, c.before);
    {
        // The session lives in this block only, so it is gone before the tools below read the
        // image.
        auto session = platform::DriveSession::Open(card.Map(), 'E', platform::VolumeAccess::Write);
        ASSERT_TRUE(session.ok());
        auto written = (*session)->SetLabel(c.written);
        ASSERT_EQ(written.ok(), !c.fails);
        if (c.fails) {
            EXPECT_EQ(written.error(), c.error);
        }
    }
    std::string fsck;
    EXPECT_TRUE(card.FsckClean(&fsck)) << fsck;
    // For a refused write the expected label is the old one, which shows that the refusal changed
    // nothing.
    EXPECT_EQ(ExfatLabelSays(card, "", "label: "), c.after);
    auto described = platform::QueryVolume(card.Map(), 'E');
    ASSERT_TRUE(described.ok());
    EXPECT_EQ(described->label, c.after);
    EXPECT_EQ(described->fileSystem, "exFAT");
}

// Eleven and twelve units stand on both sides of the length limit: the first is written, the
// second is refused and leaves OLD in place.
INSTANTIATE_TEST_SUITE_P(
    Labels, LabelTest,
    ::testing::Values(LabelCase{"MadeWhenNone", "", "写真カード", {}, false, "写真カード"},
                      LabelCase{"Replaced", "OLD", "NEW LABEL", {}, false, "NEW LABEL"},
                      LabelCase{"ElevenUnits", "OLD", "ABCDEFGHIJK", {}, false, "ABCDEFGHIJK"},
                      LabelCase{"Removed", "OLD", "", {}, false, ""},
                      LabelCase{"TwelveUnits", "OLD", "ABCDEFGHIJKL",
                                platform::FileError::UnsafeName, true, "OLD"},
                      LabelCase{"RefusedCharacter", "OLD", "A*B", platform::FileError::UnsafeName,
                                true, "OLD"}),
    [](const auto& info) { return std::string(info.param.name); });

// The serial goes into both boot regions with their checksums; the card
// stays clean and reads the same everywhere.
TEST(SerialTest, BothBootRegionsCarryIt) {
    if (auto why = exfattest::UnavailableReason(); !why.empty()) GTEST_SKIP() << why;
    ExfatCard card(16, 32, "CARD");
    ASSERT_TRUE(platform::exfat::WriteDriveSerial(card.Map(), 'E', 0xDEADBEEF).ok());
    std::string fsck;
    EXPECT_TRUE(card.FsckClean(&fsck)) << fsck;
    EXPECT_EQ(ExfatLabelSays(card, "-i ", "volume serial : "), "0xdeadbeef");
    // A boot region is 12 sectors, here 12 * 512 = 6144 bytes, and the second copy follows
    // directly, so it starts at the offset equal to its length.
    const size_t region = size_t{12} * 512;
    EXPECT_EQ(card.Bytes(0, region), card.Bytes(region, region));
    auto described = platform::QueryVolume(card.Map(), 'E');
    ASSERT_TRUE(described.ok());
    EXPECT_EQ(described->serial, 0xDEADBEEFu);
    EXPECT_EQ(described->label, "CARD");
}

}  // namespace
