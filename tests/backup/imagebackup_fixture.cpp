/*
 * Runs the image backup against a recording window and hands what each run left there to the tests
 * as an Outcome. BackUpImage keeps one window for all the runs of a request, puts markers into the
 * row before each run and reads the same places afterwards, so a place the backup did not touch
 * still shows its marker. The other helpers inspect the resulting files, predict image names and
 * hold a tmpfs mounted for a scope.
 */
#include "tests/backup/imagebackup_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <thread>

#include "backup/imagebackup.h"
#include "tests/support/recordingwindow.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace imagebackuptest {

namespace {

void MarkRow(testsupport::RecordingWindow& window, int index) {
    for (int cell = 1; cell <= 8; ++cell) window.SetCellText(index, cell, "x");
    window.highlighted[index] = true;
    window.SetProgressRange(0, 100);
    window.SetProgressPos(7);
    window.SetStatusText("before");
}

Outcome Observe(const testsupport::RecordingWindow& window, int index, int result) {
    Outcome o;
    o.result = result;
    o.cells = window.cells[index];
    o.status = window.status;
    o.position = window.position;
    o.rangeLow = window.rangeLow;
    o.rangeHigh = window.rangeHigh;
    // The window keeps one flag per row, so both states are reported together or not at all.
    o.states = window.highlighted[index] ? kRowStates : 0;
    o.iconic = window.minimized;
    return o;
}

// An image is named after its second: the next one waits for a new second, as
// the settle pause makes a user's backups of one card do.
void WaitForSecondAfter(time_t second) {
    while (time(nullptr) <= second) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

std::vector<Outcome> BackUpImage(const Request& request, int index) {
    std::vector<Outcome> outcomes;
    testsupport::RecordingWindow window;
    window.minimized = request.minimized;
    window.options.backupRoot = request.backupRoot;
    window.options.serialFilter = request.serialFilter;
    window.registered = request.registered;
    time_t lastEnded = 0;
    for (int k = 0; k < request.times; ++k) {
        // lastEnded starts at 0, so the first run does not wait; later runs start in a second
        // after the one in which the previous run ended.
        WaitForSecondAfter(lastEnded);
        MarkRow(window, index);
        bool ran = false;
        // The hook can fire many times in one run. ran lets the callback through once, and it is
        // set before the call so that a pump inside the callback cannot start it again.
        window.onPump = [&] {
            if (ran || !request.duringCopy) return;
            ran = true;
            request.duringCopy();
        };
        const int result = ::BackupImage(window, index);
        outcomes.push_back(Observe(window, index, result));
        outcomes.back().duringCopyRan = ran;
        lastEnded = time(nullptr);
    }
    return outcomes;
}

std::vector<std::string> FilesIn(const std::string& folder) {
    if (!fs::is_directory(folder)) return {};
    std::vector<std::string> names = testsupport::NamesIn(folder);
    // Checksum files are dropped so that counting names counts images; a leftover temporary file
    // still shows up.
    std::erase_if(names, [](const std::string& name) { return name.ends_with(".ZVK.xxh128"); });
    return names;
}

bool IsReadOnlyFile(const std::string& path) {
    struct stat st {};
    // The mode bits are tested because a write access check succeeds for root even on a 0444 file.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

std::string ImageNameAt(int secondsFromNow) {
    const time_t when = time(nullptr) + secondsFromNow;
    tm t{};
    localtime_r(&when, &t);
    char name[64];
    // Each field is zero-padded to a fixed width, so comparing two names as strings compares their
    // times.
    strftime(name, sizeof name, "%Y%m%d_%H%M%S.ZVK", &t);
    return name;
}

ScopedTmpfs::ScopedTmpfs(const std::string& where, const std::string& options) : m_where(where) {
    fs::create_directories(where);
    m_mounted =
        testsupport::Run("mount -t tmpfs -o " + options + " tmpfs " + testsupport::Quote(where))
            .status == 0;
}

ScopedTmpfs::~ScopedTmpfs() {
    // A failed mount leaves m_mounted false, and then there is nothing to unmount.
    if (m_mounted) testsupport::Run("umount " + testsupport::Quote(m_where));
}

}  // namespace imagebackuptest
