// The tray tip names the running work, how far it is and the time it has left.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "app/zlv12dlg.h"
#include "platform/sys/clock.h"

namespace {

// Before this little is done, an estimate of the rest says nothing.
constexpr uint32_t kEstimateAfterMs = 2000;

struct Done {
    long long part = 0;
    long long whole = 0;
};

Done DoneOf(int lower, int upper, int pos) {
    if (upper <= lower) return {};
    const long long whole = static_cast<long long>(upper) - lower;
    return {std::clamp<long long>(static_cast<long long>(pos) - lower, 0, whole), whole};
}

// The rest of the work in milliseconds, once it has run long enough to tell.
std::optional<long long> LeftMs(const Done& done, uint32_t elapsedMs) {
    if (done.part == 0 || done.whole == 0 || elapsedMs < kEstimateAfterMs) return std::nullopt;
    return static_cast<long long>(elapsedMs) * (done.whole - done.part) / done.part;
}

long long Seconds(long long ms) {
    return (ms + 999) / 1000;
}

// " 残り M:SS" once the time left can be told; else nothing.
std::string TimeLeft(const Done& done, uint32_t elapsedMs) {
    const std::optional<long long> left = LeftMs(done, elapsedMs);
    if (!left) return {};
    const long long seconds = Seconds(*left);
    char text[48];
    std::snprintf(text, sizeof text, " 残り%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

// The image backup's words after the status line's own, while the bar has
// some way to go and the time left can be told.
std::string StatusProgress(const Done& done, uint32_t elapsedMs) {
    const std::optional<long long> left = LeftMs(done, elapsedMs);
    if (!left || done.part >= done.whole) return {};
    char text[64];
    std::snprintf(text, sizeof text, " - %2lld%% - about %lld sec left",
                  done.part * 100 / done.whole, Seconds(*left));
    return text;
}

}  // namespace

std::string CMonitorDlg::SetWorkPhase(const std::string& phase) {
    std::string before = m_workPhase;
    if (phase != m_workPhase) m_phaseStartMs = platform::GetTickCount();
    m_workPhase = phase;
    ShowWorkTip();
    return before;
}

// Sent only when its text changes: the bar moves far more often than the tip.
void CMonitorDlg::ShowWorkTip() {
    std::string tip = kIdleTip;
    if (!m_workPhase.empty()) {
        const Done done = DoneOf(m_progressLower, m_progressUpper, m_progressPos);
        const long long percent = done.whole == 0 ? 0 : done.part * 100 / done.whole;
        tip = "Zelvan - " + m_workPhase + " " + std::to_string(percent) + "%" +
              TimeLeft(done, platform::GetTickCount() - m_phaseStartMs);
    }
    if (tip != m_trayIcon.Tip()) m_trayIcon.SetTip(tip.c_str());
    ShowWorkStatus();
}

// The file backup's line names only the file; the bar's share and the time
// left follow it, as the image backup shows them on its own.
std::string CMonitorDlg::ComposedStatus() const {
    if (!m_pacedStatus || m_workPhase.empty() || m_workStatus.empty()) return m_workStatus;
    return m_workStatus + StatusProgress(DoneOf(m_progressLower, m_progressUpper, m_progressPos),
                                         platform::GetTickCount() - m_phaseStartMs);
}

// A line the work did not write (the start-up hint) is left alone.
void CMonitorDlg::ShowWorkStatus() {
    if (m_statusText.PacedText() != m_shownStatus) return;
    const std::string shown = ComposedStatus();
    if (shown != m_shownStatus) ShowStatusLine(shown);
}

void CMonitorDlg::ShowStatusLine(const std::string& shown) {
    m_shownStatus = shown;
    m_statusText.SetPacedText(shown);
    if (!m_pacedStatus) m_statusText.FlushPacedText(true);
}
