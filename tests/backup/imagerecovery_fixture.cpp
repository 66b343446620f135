/*
 * Builds the cards and the image a recovery works on, runs it in a recording window and gathers
 * the traces. Scene prepares the files and links drive E:, Ask makes a Request, and Recover turns
 * that into an Outcome. During the run Window notes bar positions and raises the stop flag, while
 * Recorder notes texts and hands out the scripted answers; both write into the one Outcome that
 * Recover owns, so they must not outlive it.
 */
#include "tests/backup/imagerecovery_fixture.h"

#include <filesystem>

#include "backup/imageheader.h"
#include "backup/imagerecovery.h"
#include "platform/block/geometry.h"
#include "tests/support/recordingwindow.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testsupport.h"
#include "tests/support/workresponder.h"

namespace recoverytest {

using testsupport::Quote;

namespace {

class Window : public testsupport::RecordingWindow {
  public:
    // Must be set before the first bar position arrives, as SetProgressPos follows it unchecked.
    Outcome* outcome = nullptr;
    int stopAtTrack = -1;
    std::string stopAtStatus;
    void SetStatusText(const std::string& text) override {
        RecordingWindow::SetStatusText(text);
        // Without the test for empty, a request that wants no stop would match when the status
        // line is cleared.
        if (!stopAtStatus.empty() && text == stopAtStatus) stopRequested = true;
    }
    void SetProgressPos(int pos) override {
        RecordingWindow::SetProgressPos(pos);
        if (pos == stopAtTrack) stopRequested = true;
        outcome->positions.push_back(pos);
        outcome->busyAtPositions.push_back(busy);
    }
};

// Answers from the request's script and records each text with m_busy.
class Recorder : public ScriptedResponder {
  public:
    Recorder(const Request& request, Window& window, Outcome& outcome)
        : m_request(request), m_window(window), m_outcome(outcome) {
        for (int answer : request.answers) AnswerBox(answer);
        AnswerPath(request.path);
    }
    int MessageBox(const std::string& text, UINT type) override {
        Note(recoverytest::Shown::Box, text, type);
        return ScriptedResponder::MessageBox(text, type);
    }
    std::optional<std::string> OpenFile(const OpenFileRequest& r) override {
        Note(recoverytest::Shown::OpenFile, r.title, 0);
        m_outcome.request =
            FileOpenRequest{r.title, r.filterName, r.pattern, r.initialFolder, r.defaultExtension};
        return ScriptedResponder::OpenFile(r);
    }
    void StatusChanged(const std::string& text) override {
        Note(recoverytest::Shown::Status, text, 0);
        ScriptedResponder::StatusChanged(text);
    }

  private:
    void Note(recoverytest::Shown::Kind kind, const std::string& text, UINT type) {
        // Noted before the callback runs and before the answer is given, so a callback can change
        // the media while a question is still open.
        m_outcome.shown.push_back(recoverytest::Shown{kind, text, type, m_window.busy});
        if (m_request.onShown) m_request.onShown(text);
    }
    const Request& m_request;
    Window& m_window;
    Outcome& m_outcome;
};

// The pointers lead into the given vector and hold only while it is unchanged; callers copy what
// they need at once.
std::vector<const Shown*> OfKind(const std::vector<Shown>& shown, Shown::Kind kind) {
    std::vector<const Shown*> out;
    for (const Shown& s : shown) {
        if (s.kind == kind) out.push_back(&s);
    }
    return out;
}

}  // namespace

Drive::Drive(const std::string& dir, const std::string& image, bool loopDevice) : m_image(image) {
    // Has to come before the link: device() gives the loop device's path only once m_loop is set,
    // else the image's.
    if (loopDevice) m_loop = std::make_unique<testsupport::LoopDevice>(image);
    testsupport::LinkDrive(dir, 'E', device());
}

void WriteZvk(const std::string& zvk, const DISK_GEOMETRY& geometry, const std::string& data) {
    const auto head = ImageHeader::FromGeometry(geometry).Encode();
    testsupport::WriteFile(zvk, std::string(head.begin(), head.end()));
    // Appended behind the header; with empty data the file is a header alone.
    if (!data.empty()) testsupport::RunChecked("cat " + Quote(data) + " >> " + Quote(zvk));
}

DISK_GEOMETRY GeometryOfSize(uint64_t bytes) {
    return platform::GeometryForSize(bytes, 512, RemovableMedia);
}

Outcome Recover(const Request& request, int index) {
    Outcome outcome;
    Window window;
    window.outcome = &outcome;
    window.stopAtTrack = request.stopAtTrack;
    window.stopAtStatus = request.stopAtStatus;
    window.options.backupRoot = request.backupRoot;
    if (request.refreshSlot) window.Slot(index)->RefreshSlot();
    Recorder recorder(request, window, outcome);
    {
        testsupport::ScopedWorkResponder installed(&recorder);
        window.SetProgressRange(0, 100);
        window.status = kBefore;
        // Drops whatever position the setup reported, so that an empty list later proves the
        // recovery moved no bar.
        outcome.positions.clear();
        RecoverImage(window, index);
    }
    outcome.rangeLow = window.rangeLow;
    outcome.rangeHigh = window.rangeHigh;
    outcome.busyAfter = window.busy;
    outcome.statusAfter = window.status;
    CDriveSlot& slot = *window.Slot(index);
    // Read before RefreshSlot: this is what the recovery left in the slot, while the values
    // further down come from a new look at the drive.
    outcome.serialAfter = slot.GetSerial();
    slot.RefreshSlot();
    outcome.changedOnNextLook = slot.IsChanged();
    outcome.serialOnNextLook = slot.GetSerial();
    return outcome;
}

bool Same(const std::string& a, const std::string& b, const std::string& options) {
    // cmp exits with 0 for equal input, 1 for a difference and 2 for trouble such as a missing
    // file, so both of the latter give false.
    return testsupport::Run("cmp " + options + " " + Quote(a) + " " + Quote(b)).status == 0;
}

void MakeCard(const std::string& image, uint64_t sizeKiB, uint32_t serial) {
    // FAT16 from 16384 KiB up, FAT12 below: 8192 gives 12.
    testsupport::MakeFatImage(image, sizeKiB, sizeKiB >= 16384 ? 16 : 12, serial, "CARD");
    const std::string scratch = image + ".data";
    testsupport::RunChecked("head -c 200000 /dev/urandom > " + Quote(scratch));
    testsupport::McopyInto(image, scratch, "::/DATA.BIN");
    std::filesystem::remove(scratch);
}

std::string SkipReason(bool loopDevice) {
    return loopDevice ? testsupport::LoopUnavailableReason() : std::string();
}

Scene::Scene(uint64_t targetKiB, uint64_t imageKiB, bool loopDevice) {
    MakeCard(dir / "card.img", targetKiB, kTargetSerial);
    MakeCard(source, imageKiB, kImageSerial);
    std::filesystem::create_directories(dir / "root");
    // The header describes the image's own size, not the target's, so a scene can pair cards of
    // different sizes. The root folder must exist by now.
    WriteZvk(zvk, GeometryOfSize(imageKiB * 1024), source);
    // Copied before the Drive is made, so it shows the card as MakeCard left it.
    std::filesystem::copy_file(dir / "card.img", before);
    drive = std::make_unique<Drive>(dir.path(), dir / "card.img", loopDevice);
}

Request Scene::Ask(std::vector<int> answers) const {
    return Request{.backupRoot = dir / "root", .path = zvk, .answers = std::move(answers)};
}

bool Scene::Untouched() const {
    return Same(before, drive->image());
}

std::vector<std::string> Outcome::Boxes() const {
    std::vector<std::string> texts;
    for (const Shown* s : OfKind(shown, Shown::Box)) texts.push_back(s->text);
    return texts;
}

std::vector<UINT> Outcome::BoxTypes() const {
    std::vector<UINT> types;
    for (const Shown* s : OfKind(shown, Shown::Box)) types.push_back(s->type);
    return types;
}

std::vector<std::string> Outcome::Statuses() const {
    std::vector<std::string> texts;
    for (const Shown* s : OfKind(shown, Shown::Status)) texts.push_back(s->text);
    return texts;
}

}  // namespace recoverytest
