// The serial and label writes on FAT12, FAT16 and FAT32 volumes, checked with
// cmp, minfo, mlabel and fsck.fat; on image files and, as root, on loop devices.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "drives/volumeinfo.h"
#include "tests/dialogs/opsrun.h"
#include "tests/dialogs/volumecheck.h"
#include "tests/support/fusemount.h"
#include "tests/support/scopedresponder.h"
#include "tests/support/testsupport.h"
#include "tests/support/volumemedia.h"

namespace {

using opstest::Click;
using opstest::OpsOutcome;
using testsupport::Quote;

// The serial SetUp gives to mkfs.fat. It differs from kNew in each of its four bytes, so a
// complete write shows up as four differences per boot sector.
constexpr uint32_t kOld = 0x1A2B003C;
constexpr uint32_t kNew = 0xCAFEF00D;
constexpr const char* kWritten = "ボリュームシリアルを書き込みました。";
constexpr const char* kWriteFailed = "ボリュームの書込みに失敗しました";
constexpr const char* kLabelWritten = "ボリューム名を変更しました";
constexpr const char* kLabelNotWritten = "ボリューム名の変更ができませんでした。";
constexpr const char* kLabelFailed =
    "ボリューム名の変更ができませんでした。\r\n"
    "使用できない記号などが使用されていないか確認してください";
constexpr const char* kQuestion =
    "ボユームシリアル番号を 'CAFE-F00D' へ変更してもよろしいですか？\r\n\r\n"
    "※書込み後の取消はできません。\r\n"
    "書き込み途中に不具合などがあると論理フォーマットが破損することがありますので、\r\n"
    "あからじめバックアップを取っておいてください。\r\n\r\n本当に書き込みますか？";

// One volume layout: its size in KiB, the mkfs.fat options, and the byte offsets where the serial
// is expected.
struct Kind {
    const char* name;
    uint64_t kib;
    const char* mkfs;
    uint64_t serialAt;  // BS_VolID
    uint64_t backupAt;  // the backup boot sector, 0 for none
};

// The serial sits at byte 39 on FAT12 and FAT16 but at 67 on FAT32, whose boot sector has 28 more
// bytes of fields in front of it. The backup is sector 6, so its byte offset follows the sector
// size: 3072 with 512-byte sectors, 24576 with 4096-byte ones.
const Kind kKinds[] = {
    {"FAT12", 1440, "-F 12", 39, 0},
    {"FAT16", 16384, "-F 16", 39, 0},
    {"FAT32", 40000, "-F 32 -s 1", 67, uint64_t{6} * 512},
    // The backup lies beyond the 4096 bytes read from the start.
    {"FAT32Sectors4096", 307200, "-F 32 -S 4096 -s 1", 67, uint64_t{6} * 4096},
};

// The first sector written back as it is, as a probe.
bool Writable(const std::string& device) {
    // conv=notrunc keeps dd from cutting an image file down to the one sector written.
    return testsupport::Run("dd if=" + Quote(device) + " of=" + Quote(device) +
                            " bs=512 count=1 conv=notrunc status=none")
               .status == 0;
}

// Each test gets a freshly formatted image holding one file, and a copy of it to compare with
// after the write.
class VolumeWrite : public testing::TestWithParam<Kind> {
  protected:
    void SetUp() override {
        for (const char* tool : {"mkfs.fat", "mcopy", "minfo", "fsck.fat", "cmp"}) {
            // A skip in SetUp also keeps the test body from running, so the bodies may rely on all
            // five tools.
            if (!testsupport::HaveCommand(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        image = dir / "card.img";
        // mkfs.fat -C creates the image itself, with the size given in KiB.
        testsupport::RunChecked("mkfs.fat -C " + Quote(image) + " " +
                                std::to_string(GetParam().kib) + " " + GetParam().mkfs +
                                " -i 1A2B003C -n CAMERA >/dev/null");
        testsupport::WriteFile(dir / "photo.jpg", std::string(5000, 'p'));
        testsupport::McopyInto(image, dir / "photo.jpg", "::/PHOTO.JPG");
        // Copied after the photo is in, so that later differences come from the dialog and not
        // from this set-up.
        before = opstest::KeepCopy(image);
    }

    // Drive E: on the image itself or, as root, on a loop device of it.
    void UseDrive(const std::string& target) { testsupport::LinkDrive(dir.path(), 'E', target); }

    // Types the new serial, presses the write button and closes the dialog. When `fields` is
    // given, the four serial edits are read between the two clicks, while the controls still
    // exist.
    OpsOutcome WriteSerial(int answer, std::string* fields = nullptr) {
        // RunDriveOps reads the drive map itself, so the working folder must be changed before it
        // is called.
        testsupport::ScopedChdir here(dir.path());
        script.script.AnswerBox(answer);
        return opstest::RunDriveOps({opstest::kE, kOld, 0, {}}, [fields](CDriveOpsDlg& d) {
            d.m_newUpper.SetWindowText("CAFE");
            d.m_newLower.SetWindowText("F00D");
            Click(d, 1006);
            if (fields != nullptr) {
                for (CEdit* e :
                     {&d.m_currentUpper, &d.m_currentLower, &d.m_newUpper, &d.m_newLower}) {
                    *fields += e->GetWindowText() + " ";
                }
            }
            // Closes the dialog; left open, it would end with result 99.
            Click(d, 2);
        });
    }

    // Works like WriteSerial but queues no answer, because writing a label asks no question.
    OpsOutcome WriteLabel(const std::string& text, std::string* current = nullptr) {
        testsupport::ScopedChdir here(dir.path());
        return opstest::RunDriveOps({opstest::kE, kOld, 0, {}}, [&](CDriveOpsDlg& d) {
            d.m_newLabel.SetWindowText(text);
            Click(d, 1007);
            if (current != nullptr) *current = d.m_currentLabel.GetWindowText();
            Click(d, 2);
        });
    }

    // The four serial bytes in the boot sector and in its backup, and nothing else.
    void ExpectOnlyTheSerialChanged() {
        std::map<uint64_t, uint8_t> expected;
        for (uint64_t sector : {uint64_t{0}, GetParam().backupAt}) {
            // backupAt is 0 for volumes without a backup, so the second pass would name the first
            // sector again; it is skipped.
            if (sector == 0 && !expected.empty()) continue;
            for (int i = 0; i < 4; ++i) {
                // The serial is stored lowest byte first: 0xCAFEF00D gives 0D F0 FE CA at offsets
                // 39 to 42 on FAT16.
                expected[sector + GetParam().serialAt + i] = static_cast<uint8_t>(kNew >> (8 * i));
            }
        }
        // Comparing whole maps catches both a missing byte and a stray write anywhere else in the
        // image.
        EXPECT_EQ(opstest::Differences(before, image), expected);
        EXPECT_EQ(opstest::MinfoSerial(image), "CAFEF00D");
        EXPECT_EQ(opstest::FsckFindings(image), "");
    }

    void ExpectUnchanged() { EXPECT_TRUE(opstest::Differences(before, image).empty()); }

    testsupport::TempDir dir;
    testsupport::ScopedScript script;
    std::string image;
    std::string before;
};

TEST_P(VolumeWrite, SerialLandsInBsVolIdOnly) {
    UseDrive(image);
    std::string fields;
    const OpsOutcome out = WriteSerial(IDOK, &fields);
    EXPECT_EQ(script.script.Boxes(), (std::vector<std::string>{kQuestion, kWritten}));
    // 0x131 is MB_OKCANCEL, MB_ICONWARNING and MB_DEFBUTTON2 together, so Cancel is the default
    // button.
    EXPECT_EQ(script.script.shown().at(0).type, 0x131u);
    // The first pair is the current serial, which shows the new value while the dialog is still
    // open.
    EXPECT_EQ(fields, "CAFE F00D CAFE F00D ");
    EXPECT_EQ(out.written, 1);
    ExpectOnlyTheSerialChanged();
    testsupport::ScopedChdir here(dir.path());
    // Reads the serial back through the program's own query, in addition to the tools.
    CVolumeInfo query(testsupport::CurrentDriveMap(), opstest::kE);
    ASSERT_EQ(query.Query(), 1);
    EXPECT_EQ(query.GetSerial(), kNew);
}

TEST_P(VolumeWrite, CancelledQuestionWritesNothing) {
    UseDrive(image);
    const OpsOutcome out = WriteSerial(IDCANCEL);
    // The cancelled question is the only box; no failure is reported for a write the user
    // declined.
    EXPECT_EQ(script.script.Boxes(), (std::vector<std::string>{kQuestion}));
    EXPECT_EQ(out.written, 0);
    ExpectUnchanged();
}

TEST_P(VolumeWrite, LabelIsWrittenUpperCased) {
    UseDrive(image);
    std::string current;
    const OpsOutcome out = WriteLabel("my card", &current);
    EXPECT_EQ(script.script.Boxes(), (std::vector<std::string>{kLabelWritten}));
    // The dialog shows the label as typed, while the volume holds it in capitals.
    EXPECT_EQ(current, "my card");
    EXPECT_EQ(out.written, 1);
    EXPECT_EQ(testsupport::MtoolsLabel(image), "MY CARD");
    EXPECT_EQ(opstest::MinfoSerial(image), "1A2B003C");
    EXPECT_EQ(opstest::FsckFindings(image), "");
}

TEST_P(VolumeWrite, OnALoopDevice) {
    const std::string why = testsupport::LoopUnavailableReason();
    if (!why.empty()) GTEST_SKIP() << why;
    {
        testsupport::LoopDevice loop(image);
        // Some systems offer loop devices but refuse writes to them; that is a matter of the
        // machine, so the test is skipped.
        if (!Writable(loop.path())) GTEST_SKIP() << "writes to loop devices are refused here";
        UseDrive(loop.path());
        // Both writes go to the same device, so the checks below also show that the label write
        // keeps the new serial.
        EXPECT_EQ(WriteSerial(IDOK).written, 1);
        EXPECT_EQ(WriteLabel("LOOPED").written, 1);
    }
    EXPECT_EQ(script.script.Boxes(),
              (std::vector<std::string>{kQuestion, kWritten, kLabelWritten}));
    // The image is read after the block above has ended and the loop device object is gone.
    EXPECT_EQ(opstest::MinfoSerial(image), "CAFEF00D");
    EXPECT_EQ(testsupport::MtoolsLabel(image), "LOOPED");
    EXPECT_EQ(opstest::FsckFindings(image), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, VolumeWrite, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<Kind>& info) {
                             return std::string(info.param.name);
                         });

// A fixture of its own, so that the tests below run on FAT16 alone and not once for each layout.
class VolumeWriteFat16 : public VolumeWrite {};

// The system's label rules: refused labels leave the volume as it was.
TEST_P(VolumeWriteFat16, LabelRules) {
    // The limit is 11 bytes in code page 932, not 11 characters. 写真カード takes 10 bytes, so one more
    // digit just fits and two make 12.
    struct Case {
        const char* what;
        const char* text;
        bool ok;
        const char* label;  // mtools' reading afterwards, code page 932
    } const cases[] = {
        {"forbidden character", "A*B", false, "CAMERA"},
        {"forbidden dot", "A.B", false, "CAMERA"},
        {"twelve bytes", "ABCDEFGHIJKL", false, "CAMERA"},
        {"twelve bytes in code page 932", "写真カード12", false, "CAMERA"},
        {"japanese", "写真カード1", true, "写真カード1"},
        {"empty removes", "", true, ""},
    };
    UseDrive(image);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the original card, since the accepted labels change it.
        testsupport::RunChecked("cp --sparse=always " + Quote(before) + " " + Quote(image));
        // Drops the boxes of the case before, so that exactly one is expected here.
        script.script.Clear();
        std::string current;
        const OpsOutcome out = WriteLabel(c.text, &current);
        EXPECT_EQ(script.script.Boxes(),
                  (std::vector<std::string>{c.ok ? kLabelWritten : kLabelFailed}));
        EXPECT_EQ(out.written, c.ok ? 1 : 0);
        // A refused label leaves the old one on show; an accepted empty one shows as empty.
        EXPECT_EQ(current, c.ok ? c.text : "CAMERA");
        EXPECT_EQ(testsupport::MtoolsLabel(image), c.label);
        if (!c.ok) ExpectUnchanged();
    }
}

// Share mode 0: someone else holding the device makes both writes fail.
TEST_P(VolumeWriteFat16, HeldDeviceGivesTheFailureMessages) {
    // A flock lock belongs to this open of the file, so it can conflict with another open made by
    // the same process. O_CLOEXEC keeps the descriptor out of the tools that are started later.
    const int fd = open(image.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    UseDrive(image);
    EXPECT_EQ(WriteSerial(IDOK).written, 0);
    EXPECT_EQ(WriteLabel("HELD").written, 0);
    close(fd);
    // The device's own reason, and the device: no word of forbidden characters.
    const std::string why = "\r\n他のプログラムが使用中です (" + image + ")";
    EXPECT_EQ(script.script.Boxes(),
              (std::vector<std::string>{kQuestion, kWriteFailed + why, kLabelNotWritten + why}));
    // The image is compared after the lock has been given up by closing the descriptor.
    ExpectUnchanged();
}

// A card with its lock switch on, as the kernel shows it: both writes say so.
TEST_P(VolumeWriteFat16, WriteProtectedCardSaysSo) {
    const std::string why = testsupport::LoopUnavailableReason();
    if (!why.empty()) GTEST_SKIP() << why;
    std::string device;
    {
        testsupport::LoopDevice loop(image, false, true);
        // Kept for the expected message, which is put together after the loop device object has
        // gone.
        device = loop.path();
        UseDrive(loop.path());
        EXPECT_EQ(WriteSerial(IDOK).written, 0);
        EXPECT_EQ(WriteLabel("LOCKED").written, 0);
    }
    const std::string locked = "\r\n書き込み禁止のメディアです (" + device + ")";
    // The question still comes first; the lock is reported only after the user has agreed to
    // write.
    EXPECT_EQ(script.script.Boxes(), (std::vector<std::string>{kQuestion, kWriteFailed + locked,
                                                               kLabelNotWritten + locked}));
    ExpectUnchanged();
}

TEST_P(VolumeWriteFat16, HeldLoopDeviceGivesTheFailureMessage) {
    const std::string why = testsupport::LoopUnavailableReason();
    if (!why.empty()) GTEST_SKIP() << why;
    std::string held;
    {
        testsupport::LoopDevice loop(image);
        held = "\r\n他のプログラムが使用中です (" + loop.path() + ")";
        // On Linux, O_EXCL without O_CREAT claims a block device, and a second exclusive open then
        // fails as busy. The claim lasts until the close below, so the write must come before it.
        const int fd = open(loop.path().c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        UseDrive(loop.path());
        EXPECT_EQ(WriteSerial(IDOK).written, 0);
        close(fd);
    }
    EXPECT_EQ(script.script.Boxes(), (std::vector<std::string>{kQuestion, kWriteFailed + held}));
    ExpectUnchanged();
}

// A card that a file system has mounted is not written under it: the boxes say where.
TEST_P(VolumeWriteFat16, MountedCardIsRefusedNamingTheMountPoint) {
    if (const std::string why = testsupport::FuseMountUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    {
        testsupport::FuseMount mount(image, dir / "mnt");
        UseDrive(mount.device());
        EXPECT_EQ(WriteSerial(IDOK).written, 0);
        EXPECT_EQ(WriteLabel("MOUNTED").written, 0);
    }
    // The slash binds tighter than the plus signs, so the mount path is joined first and the text
    // is added around it.
    const std::string where = "\r\n" + dir / "mnt" + " にマウントされています";
    EXPECT_EQ(script.script.Boxes(), (std::vector<std::string>{kQuestion, kWriteFailed + where,
                                                               kLabelNotWritten + where}));
    // fusefat itself rewrites parts of the volume (the root's label entry among
    // them); the boot sector's serial is ours alone.
    EXPECT_EQ(opstest::MinfoSerial(image), "1A2B003C");
    EXPECT_EQ(opstest::FsckFindings(image), "");
}

// Held where no mount names the device, by a fusefat mount made as a user
// types it or by a process with the device open: the boxes name the holder.
TEST_P(VolumeWriteFat16, HeldCardIsRefusedNamingTheHolder) {
    if (const std::string why = testsupport::FuseMountUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    for (const bool mounted : {true, false}) {
        SCOPED_TRACE(mounted ? "plain fusefat mount" : "a process holding the device");
        // The script is not cleared between the two rounds, so the count marks where this round's
        // boxes begin.
        const size_t earlier = script.script.Boxes().size();
        // Declared outside the branches so that the holder lasts until the end of the round. They
        // are destroyed in reverse order, so the process goes before the loop device it holds.
        std::unique_ptr<testsupport::FuseMount> mount;
        std::unique_ptr<testsupport::LoopDevice> loop;
        std::unique_ptr<testsupport::DeviceHolderProcess> holder;
        std::string held;
        if (mounted) {
            mount = std::make_unique<testsupport::FuseMount>(
                image, dir / "mnt", testsupport::FuseVolume::WholeDevice, false, false);
            UseDrive(mount->device());
            // The mount's process number is not known here, so the text stops before it; the other
            // branch knows its holder and compares the number too.
            held = "\r\nfusefat (PID ";
        } else {
            loop = std::make_unique<testsupport::LoopDevice>(image);
            holder = std::make_unique<testsupport::DeviceHolderProcess>(loop->path());
            UseDrive(loop->path());
            held = "(PID " + std::to_string(holder->pid()) + ") が使用中です";
        }
        EXPECT_EQ(WriteSerial(IDOK).written, 0);
        const std::vector<std::string> all = script.script.Boxes();
        const std::vector<std::string> boxes(all.begin() + static_cast<long>(earlier), all.end());
        // Stops here unless there are two boxes, the question and the failure, because boxes[1] is
        // used next.
        ASSERT_EQ(boxes.size(), 2u);
        // rfind from position 0 is a test for the beginning: the message starts with the failure
        // text and a line break.
        EXPECT_EQ(boxes[1].rfind(std::string(kWriteFailed) + "\r\n", 0), 0u) << boxes[1];
        EXPECT_NE(boxes[1].find(held), std::string::npos) << boxes[1];
        EXPECT_EQ(opstest::MinfoSerial(image), "1A2B003C");
    }
    EXPECT_EQ(opstest::FsckFindings(image), "");
}

// The card was exchanged for one without a FAT boot sector while the dialog was open.
TEST_P(VolumeWriteFat16, NoFatBootSectorIsNotWritten) {
    const std::string blank = dir / "blank.img";
    // One MiB of zeros has no boot sector signature, and any byte written to it would show.
    testsupport::WriteFile(blank, std::string(1 << 20, '\0'));
    UseDrive(image);
    testsupport::ScopedChdir here(dir.path());
    script.script.AnswerBox(IDOK);
    const OpsOutcome out = opstest::RunDriveOps({opstest::kE, kOld, 0, {}}, [&](CDriveOpsDlg& d) {
        // Points drive E: at the blank image only now, after the dialog has opened on the real
        // card.
        UseDrive(blank);
        Click(d, 1006);
        Click(d, 2);
    });
    EXPECT_EQ(out.written, 0);
    // The failure text stands alone, without a reason behind it as for a held or write-protected
    // device.
    EXPECT_EQ(script.script.Boxes().back(), kWriteFailed);
    EXPECT_EQ(testsupport::ReadFile(blank), std::string(1 << 20, '\0'));
}

// Another card put in while the dialog was open, alike in all but one of
// size, serial and label: neither write touches it, and the user is told.
TEST_P(VolumeWriteFat16, SwappedCardIsNotWritten) {
    // Each card differs from the original in one property: the serial by one, the label, or a size
    // of 16000 instead of 16384 KiB.
    struct Case {
        const char* what;
        const char* mkfs;
    } const cases[] = {
        {"another serial", "16384 -F 16 -i 1A2B003D -n CAMERA"},
        {"another label", "16384 -F 16 -i 1A2B003C -n OTHER"},
        {"another size", "16000 -F 16 -i 1A2B003C -n CAMERA"},
    };
    const std::string swapped =
        "ドライブ 'E' のメディアが、この画面を開いたときのメディアと異なります。\r\n"
        "何も書き込んでいません。画面を開き直してください";
    UseDrive(image);
    for (const Case& c : cases) {
        // Both write buttons are tried on each card, six rounds in all.
        for (const int button : {1006, 1007}) {
            SCOPED_TRACE(std::string(c.what) + (button == 1006 ? ", serial" : ", label"));
            const std::string other = dir / "other.img";
            // mkfs.fat -C does not overwrite an existing file, so the image of the round before
            // has to go.
            std::filesystem::remove(other);
            testsupport::RunChecked("mkfs.fat -C " + Quote(other) + " " + c.mkfs + " >/dev/null");
            const std::string otherBefore = opstest::KeepCopy(other);
            script.script.Clear();
            // Queued after Clear, to answer the question if one comes up; only the last box is
            // compared.
            script.script.AnswerBox(IDOK);
            testsupport::ScopedChdir here(dir.path());
            const OpsOutcome out =
                opstest::RunDriveOps({opstest::kE, kOld, 0, {}}, [&](CDriveOpsDlg& d) {
                    d.m_newUpper.SetWindowText("CAFE");
                    d.m_newLabel.SetWindowText("NEW");
                    // The other card is in the drive only for this click, and the original is back
                    // before the dialog closes.
                    UseDrive(other);
                    Click(d, button);
                    UseDrive(image);
                    Click(d, 2);
                });
            EXPECT_EQ(out.written, 0);
            ASSERT_FALSE(script.script.Boxes().empty());
            EXPECT_EQ(script.script.Boxes().back(), swapped);
            // Both cards are compared, so a write that went to the original instead would be
            // caught as well.
            EXPECT_TRUE(opstest::Differences(otherBefore, other).empty());
            EXPECT_EQ(opstest::FsckFindings(other), "");
            ExpectUnchanged();
        }
    }
}

// kKinds[1] is the FAT16 row; reordering the table would change what these tests run on.
INSTANTIATE_TEST_SUITE_P(Fat16, VolumeWriteFat16, testing::Values(kKinds[1]),
                         [](const testing::TestParamInfo<Kind>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
