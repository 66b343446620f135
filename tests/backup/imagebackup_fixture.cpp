#include "tests/backup/imagebackup_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>

#include "drives/volumeidentity.h"
#include "tests/backup/filebackup_window.h"
#include "tests/support/posttoloop.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace imagebackuptest {

namespace {

void MarkRow(CMonitorDlg& window, int index) {
    for (int cell = 1; cell <= 8; ++cell) window.m_driveList.SetItemText(index, cell, "x");
    window.m_driveList.SetItemState(index, kRowStates, kRowStates);
    window.m_progress.SetRange32(0, 100);
    window.m_progress.SetPos(7);
    window.m_statusText.SetWindowText("before");
}

Outcome Observe(CMonitorDlg& window, int index, int result) {
    Outcome o;
    o.result = result;
    for (int cell = 0; cell <= 8; ++cell) {
        o.cells[cell] = window.m_driveList.GetItemText(index, cell);
    }
    o.status = window.m_statusText.GetWindowText();
    o.position = window.m_progress.GetPos();
    window.m_progress.GetRange(o.rangeLow, o.rangeHigh);
    o.states = window.m_driveList.GetItemState(index, kRowStates);
    o.iconic = window.IsIconic();
    return o;
}

}  // namespace

std::vector<Outcome> BackUpImage(const Request& request, int index) {
    std::vector<Outcome> outcomes;
    filebackuptest::RunInMainWindow([&](CMonitorDlg& window) {
        if (request.minimized) {
            window.ShowWindow(SW_MINIMIZE);
            window.PumpMessages();
        }
        filebackuptest::ApplyOptions(window, {.backupRoot = request.backupRoot,
                                              .serialFilter = request.serialFilter,
                                              .registered = request.registered});
        for (int k = 0; k < request.times; ++k) {
            MarkRow(window, index);
            // Only this backup's event drain may run it, never a later loop.
            auto state = std::make_shared<int>(0);  // 0 waiting, 1 ran, 2 too late
            if (request.duringCopy) {
                testsupport::PostToEventLoop([state, call = request.duringCopy] {
                    if (*state == 0) call();
                    if (*state == 0) *state = 1;
                });
            }
            const int result = window.BackupImage(index);
            outcomes.push_back(Observe(window, index, result));
            outcomes.back().duringCopyRan = *state == 1;
            *state = 2;
        }
    });
    return outcomes;
}

std::vector<std::string> FilesIn(const std::string& folder) {
    if (!fs::is_directory(folder)) return {};
    return testsupport::NamesIn(folder);
}

bool IsReadOnlyFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

std::string ImageNameAt(int secondsFromNow) {
    const time_t when = time(nullptr) + secondsFromNow;
    tm t{};
    localtime_r(&when, &t);
    char name[64];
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
    if (m_mounted) testsupport::Run("umount " + testsupport::Quote(m_where));
}

}  // namespace imagebackuptest
