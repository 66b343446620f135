/*
 * Runs the recovery of an image onto drive E: through two tables of cases that must not end as
 * finished. A parameterised test builds a Scene, lets the row's prepare function alter the media
 * or the request, keeps the returned Hold alive and calls Recover. Rows of the first table must
 * end without a progress position and with the card unchanged. Rows of the second get past the
 * start and must end with a box, an empty status line and the bar at 0. The hold is released
 * before the scene, which the cleanup in it relies on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "backup/imageheader.h"
#include "backup/recoverytexts.h"
#include "drives/volumedevice.h"
#include "tests/backup/imagebackup_fixture.h"
#include "tests/backup/imagerecovery_fixture.h"
#include "tests/support/backupmedia.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
namespace texts = recoverytexts;
using namespace recoverytest;
using testsupport::Quote;

namespace {

const std::string kRecovering = "Now Recovering drive E...";
// 16384 KiB is 16384 * 1024 = 16777216 bytes, the count spelled out in expected texts below, so
// they must change together.
constexpr uint64_t kCardKiB = 16384;

// Whatever a case holds for the length of the recovery (an open device, a mount).
using Hold = std::shared_ptr<void>;

// A loop device turned read-only; writable again before it is detached.
Hold MakeReadOnly(const Scene& scene) {
    const std::string device = scene.drive->device();
    testsupport::RunChecked("blockdev --setro " + Quote(device));
    // A shared_ptr built from nullptr and a deleter still runs the deleter when its last copy
    // goes. The device path is captured by value, because the scene's drive may have been replaced
    // by then.
    return Hold(nullptr,
                [device](void*) { testsupport::Run("blockdev --setrw " + Quote(device)); });
}

// --- the recovery does not begin: nothing opened or nothing written ---

struct RefusalCase {
    const char* name;
    bool loopDevice;
    // Prepares the scene and the request; returns what to hold meanwhile.
    std::function<Hold(Scene&, Request&)> prepare;
    // Expected texts in order; {zvk} in them stands for the image path, which is not known until a
    // scene exists.
    std::vector<std::string> boxes;
    bool dialogShown;
    std::string status;  // the status line afterwards
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class RecoveryRefused : public testing::TestWithParam<RefusalCase> {};

TEST_P(RecoveryRefused, ShowsWhyAndLeavesTheDrive) {
    const RefusalCase& c = GetParam();
    if (!SkipReason(c.loopDevice).empty()) GTEST_SKIP() << SkipReason(c.loopDevice);
    Scene scene(kCardKiB, kCardKiB, c.loopDevice);
    // Both scripted answers are OK, so it is the recovery that must leave the card alone, not a
    // Cancel.
    Request request = scene.Ask({IDOK, IDOK});
    const Hold hold = c.prepare(scene, request);
    const Outcome o = Recover(request);

    std::vector<std::string> boxes = c.boxes;
    for (std::string& box : boxes) {
        box = std::regex_replace(box, std::regex("\\{zvk\\}"), scene.zvk);
    }
    EXPECT_EQ(o.Boxes(), boxes);
    for (UINT type : o.BoxTypes()) {
        EXPECT_EQ(type, static_cast<UINT>(MB_OK));
    }
    EXPECT_EQ(o.request.has_value(), c.dialogShown);
    EXPECT_EQ(o.statusAfter, c.status);
    EXPECT_TRUE(o.positions.empty());
    EXPECT_EQ(o.busyAfter, 0);
    EXPECT_TRUE(scene.Untouched());
}

// A read handle opened by this same process is enough: the recovery's own open is then expected to
// fail as in use.
Hold HoldDrive(Scene&, Request&) {
    return std::make_shared<VolumeHandle>(
        OpenVolumeDevice(testsupport::CurrentDriveMap(), kE, VolumeMode::Read));
}

// The image's header replaced, its data kept.
std::function<Hold(Scene&, Request&)> WithHeader(int64_t cyl, uint64_t trk, uint64_t sec,
                                                 uint64_t byte) {
    // Captured by value, since the table is built once and the parameters are gone when a row
    // runs.
    return [=](Scene& s, Request&) {
        ImageHeader header;
        header.cyl = cyl;
        header.trk = trk;
        header.sec = sec;
        header.byte = byte;
        const auto head = header.Encode();
        // Opening with in and out together keeps the file's contents; out alone would truncate it
        // and lose the data behind the header.
        std::fstream zvk(s.zvk, std::ios::in | std::ios::out | std::ios::binary);
        zvk.write(reinterpret_cast<const char*>(head.data()), head.size());
        if (!zvk.good()) throw std::runtime_error("cannot rewrite " + s.zvk);
        return Hold();
    };
}

// Rows built with WithHeader include fields whose products overflow. 65536 * 65536 is 2^32, zero
// in its low 32 bits; (2^23 + 1) * 512 is 2^32 + 512, which would pass for 512; 2^62 * 8 tracks is
// 2^65 and 2^40 * 2^20 * 64 * 512 bytes is 2^75, both zero modulo 2^64. This constant must stay
// above the table, which copies it during initialisation in order of definition.
const std::string kDamaged = texts::DamagedHeader("{zvk}", kE);

const RefusalCase kRefusals[] = {
    {"NtfsVolume",
     false,
     [](Scene& s, Request&) {
         e2etest::MakeNtfsImage(s.drive->image());
         // The card now differs from the scene's first copy, so Untouched is pointed at a new one.
         // The name is new because copy_file without options fails on an existing file.
         s.before = s.dir / "ntfs-before.img";
         fs::copy_file(s.drive->image(), s.before);
         return Hold();
     },
     {texts::kNotFat},
     false,
     kBefore},
    {"NoFileSystemName",
     false,
     [](Scene& s, Request&) {
         fs::remove(s.dir / "drives/E:");
         return Hold();
     },
     {texts::kNotFat},
     false,
     kBefore},
    {"DialogCancelled",
     false,
     [](Scene&, Request& r) {
         r.path.reset();
         return Hold();
     },
     {texts::kChoiceCancelled},
     true,
     kBefore},
    {"DriveHeld",
     false,
     HoldDrive,
     {texts::OpenFailed(kE, "他のプログラムが使用中です")},
     true,
     kBefore},
    {"DriveHeldOnLoopDevice",
     true,
     HoldDrive,
     {texts::OpenFailed(kE, "他のプログラムが使用中です")},
     true,
     kBefore},
    {"ReadOnlyLoopDevice",
     true,
     [](Scene& s, Request&) { return MakeReadOnly(s); },
     {texts::OpenFailed(kE, "書き込み禁止のメディアです")},
     true,
     kBefore},
    {"ImageFileGone",
     false,
     [](Scene& s, Request&) {
         fs::remove(s.zvk);
         return Hold();
     },
     {},
     true,
     texts::kFileReadFailed},
    {"ImageIsAFifo",
     false,
     [](Scene& s, Request&) {
         fs::remove(s.zvk);
         // Opening a FIFO for reading normally blocks until a writer comes, and none does here: a
         // plain open would hang the test.
         testsupport::RunChecked("mkfifo " + Quote(s.zvk));
         return Hold();
     },
     {},
     true,
     texts::kFileReadFailed},
    {"ImageIsAFolder",
     false,
     [](Scene& s, Request& r) {
         r.path = s.dir / "root";
         return Hold();
     },
     {},
     true,
     texts::kFileReadFailed},
    // A damaged header is refused before any question, whatever the sizes say.
    {"FileShorterThanItsHeader",
     false,
     [](Scene& s, Request&) {
         testsupport::WriteFile(s.zvk, std::string(100, 'Z'));
         return Hold();
     },
     {kDamaged},
     true,
     kRecovering},
    // No answer could make a short image whole: refused before any question.
    {"ImageCutAfterItsHeader",
     false,
     [](Scene& s, Request&) {
         // Leaves 256 + 16777216 / 2 = 8388864 bytes, while the header still describes a volume of
         // 16777216.
         fs::resize_file(s.zvk, 256 + kCardKiB * 1024 / 2);
         return Hold();
     },
     {texts::ImageShort("{zvk}", kE, 0)},
     true,
     kRecovering},
    {"TrackZeroInItsLow32Bits",
     false,
     WithHeader(1, 1, 65536, 65536),
     {kDamaged},
     true,
     kRecovering},
    {"TrackOfMoreThan4GiB",
     false,
     WithHeader(1, 1, (1u << 23) + 1, 512),
     {kDamaged},
     true,
     kRecovering},
    {"NegativeCylinders", false, WithHeader(-512, 64, 32, 512), {kDamaged}, true, kRecovering},
    {"ZeroTracksPerCylinder", false, WithHeader(512, 0, 32, 512), {kDamaged}, true, kRecovering},
    {"ZeroBytesPerSector", false, WithHeader(512, 64, 32, 0), {kDamaged}, true, kRecovering},
    {"TrackCountWraps",
     false,
     WithHeader(int64_t{1} << 62, 8, 32, 512),
     {kDamaged},
     true,
     kRecovering},
    {"VolumeSizeWraps",
     false,
     WithHeader(int64_t{1} << 40, 1u << 20, 64, 512),
     {kDamaged},
     true,
     kRecovering},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecoveryRefused, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                             return info.param.name;
                         });

// --- the recovery fails once it has begun: a box says so, no completion ---

struct FailureCase {
    const char* name;
    bool loopDevice;
    bool needsRoot;
    std::function<Hold(Scene&, Request&)> prepare;
    // The boxes the user sees, the last one the failure.
    std::function<void(const Scene&, const Outcome&)> expect;
    bool untouched;  // the drive keeps every byte it had
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class RecoveryFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(RecoveryFailure, EndsAtOnceWithABox) {
    const FailureCase& c = GetParam();
    if (!SkipReason(c.loopDevice).empty()) GTEST_SKIP() << SkipReason(c.loopDevice);
    if (c.needsRoot && !testsupport::IsRoot()) GTEST_SKIP() << "mounting a tmpfs needs root";
    Scene scene(kCardKiB, kCardKiB, c.loopDevice);
    Request request = scene.Ask({IDOK, IDOK});
    const Hold hold = c.prepare(scene, request);
    const Outcome o = Recover(request);

    // An ASSERT inside expect leaves only that function, so the checks below still run.
    c.expect(scene, o);
    const std::vector<std::string> boxes = o.Boxes();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), std::string(texts::kFinished)), 0);
    EXPECT_EQ(o.busyAfter, 0);
    // Positions are the mark that the recovery began; the assertion also guards back() against an
    // empty list.
    ASSERT_FALSE(o.positions.empty());
    EXPECT_EQ(o.positions.back(), 0);
    EXPECT_EQ(o.statusAfter, "");
    EXPECT_EQ(o.shown.back().kind, Shown::Box) << "the status line is emptied before the box";
    // False claims nothing: such a row is not checked here for having changed bytes.
    if (c.untouched) {
        EXPECT_TRUE(scene.Untouched());
    }
}

void ExpectBoxes(const Outcome& o, const std::vector<std::string>& boxes) {
    EXPECT_EQ(o.Boxes(), boxes);
}

Hold ReadOnlyAtFinalQuestion(Scene& s, Request& r) {
    // The outer pointer is shared by the callback and the test before there is anything to hold;
    // the callback fills it once the question shows, when the drive is already open. The device
    // becomes writable again when both hold and request are gone, still before the scene detaches
    // it.
    auto hold = std::make_shared<Hold>();
    r.onShown = [&s, hold](const std::string& text) {
        if (text == texts::kFinalQuestion) *hold = MakeReadOnly(s);
    };
    return hold;
}

// The card on a tmpfs with room for a quarter of it: an image file refuses
// the write, a loop device over it takes it and fails at the flush.
// The drive goes before the tmpfs under it, so that nothing keeps it busy.
struct FullStorage {
    FullStorage(Scene& s, const std::string& where) : scene(s), mount(where, "size=4m") {}
    // The body runs before the members are destroyed, so the drive is released first and the tmpfs
    // unmounted after it.
    ~FullStorage() { scene.drive.reset(); }
    FullStorage(const FullStorage&) = delete;
    FullStorage& operator=(const FullStorage&) = delete;
    Scene& scene;
    imagebackuptest::ScopedTmpfs mount;
};

Hold OnFullStorage(Scene& s, bool loopDevice) {
    auto full = std::make_shared<FullStorage>(s, s.dir / "small");
    if (!full->mount.mounted()) throw std::runtime_error("tmpfs did not mount");
    const std::string card = s.dir / "small/card.img";
    // A 16 MiB image fits into 4 MiB only as a sparse file: blocks take up room once they are
    // written, which is what the recovery runs out of.
    MakeCard(card, kCardKiB, Scene::kTargetSerial);
    // Assigning alone would build the new Drive before the old one is destroyed. The scene's
    // before copy still shows the first card, so Untouched means nothing for these rows.
    s.drive.reset();
    s.drive = std::make_unique<Drive>(s.dir.path(), card, loopDevice);
    return full;
}

// Another writer changes the card between the flush and the read-back.
Hold ChangedBeforeReadBack(Scene& s, Request& r) {
    r.onShown = [&s](const std::string& text) {
        if (text != "Now Verifying drive E...") return;
        // Each byte inverted: the card holds random data, so any fixed bytes
        // could happen to be there already.
        std::fstream card(s.drive->image(), std::ios::in | std::ios::out | std::ios::binary);
        char bytes[2] = {};
        card.seekg(123457);
        card.read(bytes, 2);
        for (char& b : bytes) b = static_cast<char>(~b);
        // A file stream must be repositioned between reading and writing; here it goes back from
        // 123459 to the first byte read.
        card.seekp(123457);
        card.write(bytes, 2);
        card.flush();
        ASSERT_TRUE(card.good());
    };
    return nullptr;
}

const FailureCase kFailures[] = {
    {"ReadOnlyDuringTheWrite", true, false, ReadOnlyAtFinalQuestion,
     [](const Scene&, const Outcome& o) {
         // The first write already fails, at offset 0, so this row can also demand an unchanged
         // card.
         ExpectBoxes(o, {texts::kFinalQuestion,
                         "リカバリに失敗しました。\r\nドライブ E: のオフセット 0 バイトに書き込めま"
                         "せんでした\r\n書き込み禁止のメディアです\r\nドライブ E: "
                         "には何も書き込んでいません"});
     },
     true},
    {"StorageFull", false, true, [](Scene& s, Request&) { return OnFullStorage(s, false); },
     [](const Scene&, const Outcome& o) {
         const std::vector<std::string> boxes = o.Boxes();
         ASSERT_EQ(boxes.size(), 2u);
         EXPECT_EQ(boxes[0], texts::kFinalQuestion);
         // The offset depends on the room left in the tmpfs, so it is captured rather than fixed:
         // both numbers must agree and lie between 0 and 16777216.
         const std::regex failed(
             "リカバリに失敗しました。\r\nドライブ E: のオフセット (\\d+) バイトに書き込めません"
             "でした\r\n保存先の空きがありません\r\nドライブ E: は先頭から (\\d+) バイトが書"
             "き換えられています");
         std::smatch m;
         ASSERT_TRUE(std::regex_match(boxes[1], m, failed)) << boxes[1];
         EXPECT_EQ(m[1], m[2]) << "the write stopped where the drive was rewritten to";
         EXPECT_GT(std::stoull(m[1]), 0u);
         EXPECT_LT(std::stoull(m[1]), kCardKiB * 1024);
     },
     false},
    {"LoopDeviceOnFullStorage", true, true,
     [](Scene& s, Request&) { return OnFullStorage(s, true); },
     [](const Scene&, const Outcome& o) {
         // Here the count is the whole card, since the writes were accepted and only the flush
         // failed.
         ExpectBoxes(o, {texts::kFinalQuestion,
                         "リカバリに失敗しました。\r\nドライブ E: に書き込んだデータをメディアへ"
                         "書き出せませんでした\r\nデバイスの入出力エラーです\r\nドライブ E: は先頭"
                         "から 16777216 バイトが書き換えられています"});
     },
     false},
    // Asked to stop: whole tracks are written, then it ends saying how far.
    {"StoppedBetweenTracks", false, false,
     [](Scene&, Request& r) {
         r.stopAtTrack = 2;
         return nullptr;
     },
     [](const Scene& s, const Outcome& o) {
         const std::vector<std::string> boxes = o.Boxes();
         ASSERT_EQ(boxes.size(), 2u);
         const std::regex stopped(
             "ドライブ E: のリカバリを中止しました\r\nドライブ E: は先頭から (\\d+) バイトが書"
             "き換えられています");
         std::smatch m;
         ASSERT_TRUE(std::regex_match(boxes[1], m, stopped)) << boxes[1];
         const uint64_t written = std::stoull(m[1]);
         EXPECT_GT(written, 0u);
         EXPECT_LT(written, kCardKiB * 1024);
         // Skips the header in the image and nothing on the card, so that the comparison starts at
         // the first byte of the volume on both sides.
         EXPECT_TRUE(Same(
             s.zvk, s.drive->image(),
             "-n " + std::to_string(written) + " -i " + std::to_string(ImageHeader::kSize) + ":0"))
             << "the rewritten start is the image's";
     },
     false},
    // Asked to stop in the read-back: every byte is written, none is vouched for.
    {"StoppedInTheReadBack", false, false,
     [](Scene&, Request& r) {
         r.stopAtStatus = "Now Verifying drive E...";
         return nullptr;
     },
     [](const Scene&, const Outcome& o) {
         // The stop comes after the last write, so the box must name all 16384 * 1024 bytes,
         // unlike a stop between tracks.
         ExpectBoxes(o, {texts::kFinalQuestion,
                         "ドライブ E: のリカバリを中止しました\r\nドライブ E: は先頭から "
                         "16777216 バイトが書き換えられています"});
     },
     false},
    {"ChangedBeforeTheReadBack", false, false, ChangedBeforeReadBack,
     [](const Scene&, const Outcome& o) {
         // The offset is that of the first byte inverted in ChangedBeforeReadBack; moving it there
         // needs the same change here.
         ExpectBoxes(o, {texts::kFinalQuestion,
                         "リカバリに失敗しました。\r\nドライブ E: から読み戻したデータがイメージと"
                         "異なります（最初の違いはオフセット 123457 バイト）\r\nドライブ E: は先頭"
                         "から 16777216 バイトが書き換えられています"});
     },
     false},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecoveryFailure, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                             return info.param.name;
                         });

}  // namespace
