/*
 * Checks how drive media are identified and how a change of medium is noticed, with real FAT
 * images linked in as drive letters. A test builds images in a temporary folder, points the E:
 * entry at one of them and hands the current drive map to a CDriveSlot or a CVolumeInfo. The slot
 * takes a look when it is constructed and again at RefreshSlot, and its accessors answer from the
 * latest look. CVolumeInfo, in contrast, holds empty values until Query is called. Relinking E:
 * between two looks therefore plays the part of a user swapping cards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "drives/driveslot.h"
#include "drives/volumeidentity.h"
#include "drives/volumeinfo.h"
#include "tests/support/testsupport.h"
#include "tests/support/volumemedia.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDriveE = 4;

// The high 16 bits come first and both halves are padded to four upper-case digits, so 0x0000FFFF
// gives 0000-FFFF and zero still gives eight digits.
TEST(SerialText, FormatsUpperAndLowerHalves) {
    struct Case {
        uint32_t serial;
        const char* text;
    } cases[] = {{0, "0000-0000"},
                 {0x1A2B003C, "1A2B-003C"},
                 {0xFFFFFFFF, "FFFF-FFFF"},
                 {0x0000FFFF, "0000-FFFF"},
                 {0xABCDEF01, "ABCD-EF01"}};
    for (const Case& c : cases) EXPECT_EQ(SerialText(c.serial), c.text) << c.serial;
}

// Media for the slot tests; the drive map entry E: is relinked between looks.
class DriveSlotMedia : public testing::Test {
  protected:
    void Make(const std::string& name, int bits, uint32_t serial, const std::string& label) {
        // A FAT32 volume needs far more clusters than a FAT12 one, so 32 bits selects the larger
        // size, 40960 against 1440.
        testsupport::MakeFatImage(dir / name, bits == 32 ? 40 * 1024 : 1440, bits, serial, label);
    }
    // A label of code page 932 text in the root entry.
    void MakeJapanese(const std::string& name, uint32_t serial, const std::string& utf8) {
        Make(name, 12, serial, "PLACEHOLDER");
        testsupport::PatchLabelEntry(dir / name, "PLACEHOLDER", testsupport::Cp932Bytes(utf8));
        // Reading the label back with a separate tool proves the patch before a test relies on it.
        // A failed ASSERT here leaves this helper, not the calling test.
        ASSERT_EQ(testsupport::MtoolsLabel(dir / name), utf8);
    }
    void Insert(const std::string& name) {
        if (name.empty()) {
            // Removes the link and leaves the image, so the same medium can be inserted again.
            // Removing an entry that is already gone is no error, which the step "nothing while
            // empty" needs.
            fs::remove(dir / "drives/E:");
        } else {
            testsupport::LinkDrive(dir.path(), 'E', dir / name);
        }
    }
    // The order of these two members matters: dir must exist before here takes its path, and here
    // is destroyed before dir.
    testsupport::TempDir dir;
    testsupport::ScopedChdir here{dir.path()};
};

TEST_F(DriveSlotMedia, FirstLookIsNoChange) {
    Make("a.img", 12, 0xAAAA0001, "DATA");
    Insert("a.img");
    // The constructor already looks at the drive, so presence and serial are known without a
    // RefreshSlot. With no earlier look to compare against, IsChanged is 0 even though a medium is
    // in.
    CDriveSlot present(testsupport::CurrentDriveMap(), kDriveE);
    EXPECT_EQ(present.IsPresent(), 1);
    EXPECT_EQ(present.IsChanged(), 0);
    EXPECT_EQ(present.GetSerial(), 0xAAAA0001u);
    std::string label, fileSystem;
    EXPECT_EQ(present.GetLabel(label), 1);
    EXPECT_EQ(present.GetFileSystemName(fileSystem), 1);
    EXPECT_EQ(label, "DATA");
    EXPECT_EQ(fileSystem, "FAT");

    // Index 5 is F:, which has no entry. An absent medium reports serial 0xFFFFFFFF, where
    // CVolumeInfo reports 0.
    CDriveSlot absent(testsupport::CurrentDriveMap(), kDriveE + 1);
    EXPECT_EQ(absent.IsPresent(), 0);
    EXPECT_EQ(absent.IsChanged(), 0);
    EXPECT_EQ(absent.GetSerial(), 0xFFFFFFFFu);
    // label still holds "DATA" from the first slot, so the next check shows that a failing
    // GetLabel empties its output.
    EXPECT_EQ(absent.GetLabel(label), 0);
    EXPECT_EQ(label, "");
}

// The runs of one drive, each step one refresh after the medium changed.
TEST_F(DriveSlotMedia, ChangeDetectionAcrossRuns) {
    // The media differ from one another in as little as possible: label case, file system, a
    // single double-byte character, or nothing at all for the twin.
    Make("a.img", 12, 0xAAAA0001, "DATA");
    Make("a-lower.img", 12, 0xAAAA0001, "data");
    Make("a-fat32.img", 32, 0xAAAA0001, "DATA");
    Make("b.img", 12, 0xBBBB0002, "CARD");
    Make("b-twin.img", 12, 0xBBBB0002, "CARD");
    MakeJapanese("wide-upper.img", 0xCCCC0003, "ＤＡＴＡ");
    MakeJapanese("wide-lower.img", 0xCCCC0003, "ｄａｔａ");
    MakeJapanese("kana.img", 0xCCCC0003, "ｄａｔ写真");
    MakeJapanese("kana-other.img", 0xCCCC0003, "ｄａｔ写具");
    // Each step is compared with the state the previous one left, so the order of the rows is part
    // of the test. For example, a-lower.img after a.img is no change, yet the new label "data" is
    // reported. Case is ignored for ASCII letters but counts for double-byte ones.
    struct Step {
        const char* event;
        const char* medium;  // empty: removed
        int present, changed;
        uint32_t serial;
        const char* label;
    } steps[] = {
        {"inserted", "a.img", 1, 1, 0xAAAA0001, "DATA"},
        {"nothing", "a.img", 1, 0, 0xAAAA0001, "DATA"},
        {"removed", "", 0, 1, 0xFFFFFFFF, ""},
        {"nothing while empty", "", 0, 0, 0xFFFFFFFF, ""},
        {"other medium", "b.img", 1, 1, 0xBBBB0002, "CARD"},
        {"exchanged for an equal twin", "b-twin.img", 1, 0, 0xBBBB0002, "CARD"},
        {"exchanged", "a.img", 1, 1, 0xAAAA0001, "DATA"},
        {"label case only", "a-lower.img", 1, 0, 0xAAAA0001, "data"},
        {"file system differs", "a-fat32.img", 1, 1, 0xAAAA0001, "DATA"},
        {"same medium again", "a.img", 1, 1, 0xAAAA0001, "DATA"},
        {"double-byte label", "wide-upper.img", 1, 1, 0xCCCC0003, "ＤＡＴＡ"},
        {"double-byte letters differ in case", "wide-lower.img", 1, 1, 0xCCCC0003, "ｄａｔａ"},
        {"double-byte character differs", "kana.img", 1, 1, 0xCCCC0003, "ｄａｔ写真"},
        {"one double-byte character", "kana-other.img", 1, 1, 0xCCCC0003, "ｄａｔ写具"},
        {"removed again", "", 0, 1, 0xFFFFFFFF, ""},
    };
    // The slot is built while E: is empty, which is why inserting a.img in the first step counts
    // as a change.
    CDriveSlot slot(testsupport::CurrentDriveMap(), kDriveE);
    ASSERT_EQ(slot.IsPresent(), 0);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.event);
        Insert(s.medium);
        EXPECT_EQ(slot.RefreshSlot(), s.present);
        EXPECT_EQ(slot.IsChanged(), s.changed);
        EXPECT_EQ(slot.IsChanged(), s.changed);  // asking again does not look again
        EXPECT_EQ(slot.GetSerial(), s.serial);
        std::string label, fileSystem;
        EXPECT_EQ(slot.GetLabel(label), s.present);
        EXPECT_EQ(label, s.label);
        slot.GetFileSystemName(fileSystem);
        // The name itself varies between the steps, so it is only checked for being empty exactly
        // when the drive is.
        EXPECT_EQ(fileSystem.empty(), s.present == 0);
    }
}

TEST_F(DriveSlotMedia, AccessorsDoNotQueryTheDrive) {
    Make("a.img", 12, 0xAAAA0001, "DATA");
    Insert("a.img");
    CDriveSlot slot(testsupport::CurrentDriveMap(), kDriveE);
    // The medium goes without a RefreshSlot, so the answers below must still describe the look
    // taken by the constructor.
    Insert("");
    EXPECT_EQ(slot.IsPresent(), 1);
    EXPECT_EQ(slot.GetSerial(), 0xAAAA0001u);
    EXPECT_EQ(slot.IsChanged(), 0);
}

TEST_F(DriveSlotMedia, VolumeInfoQueriesOnlyWhenAsked) {
    Make("a.img", 12, 0xAAAA0001, "DATA");
    Insert("a.img");
    CVolumeInfo info(testsupport::CurrentDriveMap(), kDriveE);
    EXPECT_EQ(info.GetRootPath(), "E:\\");
    EXPECT_EQ(info.GetDriveIndex(), kDriveE);
    // Before the first Query the path and index are known, but the result and serial are 0.
    EXPECT_EQ(info.GetResult(), 0);
    EXPECT_EQ(info.GetSerial(), 0u);
    EXPECT_EQ(info.Query(), 1);
    EXPECT_EQ(info.GetSerial(), 0xAAAA0001u);
    EXPECT_EQ(info.GetLabel(), "DATA");
    EXPECT_EQ(info.GetFileSystemName(), "FAT");
    Insert("");
    // A failed Query must wipe the values of the successful one before it, or a removed card would
    // still seem to be there.
    EXPECT_EQ(info.Query(), 0);
    EXPECT_EQ(info.GetResult(), 0);
    EXPECT_EQ(info.GetSerial(), 0u);
    EXPECT_EQ(info.GetLabel(), "");
    EXPECT_EQ(info.GetFileSystemName(), "");
    // Indexes 0 and 25 are the two ends of the letter range.
    EXPECT_EQ(CVolumeInfo(testsupport::CurrentDriveMap(), 0).GetRootPath(), "A:\\");
    EXPECT_EQ(CVolumeInfo(testsupport::CurrentDriveMap(), 25).GetRootPath(), "Z:\\");
}

}  // namespace
