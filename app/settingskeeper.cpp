// The settings written whenever they change and whenever the program ends
// other than through the exit command, with what the exit would write.
#include <memory>

#include "app/zlv12dlg.h"
#include "framework/checkwatch.h"
#include "framework/debouncedcall.h"
#include "framework/programend.h"

namespace {

// A burst of ticks is one write.
constexpr int kSaveDelayMs = 300;

}  // namespace

struct CMonitorDlg::SettingsKeeper {
    SettingsKeeper(CMonitorDlg& window, SettingsValues loaded)
        : saved(std::move(loaded)),
          later(kSaveDelayMs, [&window] { window.SaveChangedSettings(); }),
          ticks(window.m_driveList, [this] { later.Trigger(); }),
          end([&window] { window.SaveChangedSettings(); }) {}

    SettingsValues saved;
    DebouncedCall later;
    CheckWatch ticks;
    ProgramEndWatch end;
};

void CMonitorDlg::KeepSettings() {
    m_keeper = std::make_shared<SettingsKeeper>(*this, CurrentSettings());
}

void CMonitorDlg::SettingsMayHaveChanged() {
    if (m_keeper) m_keeper->later.Trigger();
}

// Not while work runs: a scan without backup clears the ticks for its length,
// and the exit, which is refused then too, would not write that either.
void CMonitorDlg::SaveChangedSettings() {
    if (!m_keeper || m_starting || !ExitAllowed()) return;
    SettingsValues values = CurrentSettings();
    if (values == m_keeper->saved) return;
    WriteSettings(values);
    m_keeper->saved = std::move(values);
}
