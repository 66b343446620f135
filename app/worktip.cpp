// The tray tip names the running work, how far it is and the time it has left.
#include <algorithm>
#include <cstdio>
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

// " 残り M:SS" once the work has run long enough to tell; else nothing.
std::string TimeLeft(const Done& done, uint32_t elapsedMs) {
    if (done.part == 0 || done.whole == 0 || elapsedMs < kEstimateAfterMs) return {};
    const long long leftMs =
        static_cast<long long>(elapsedMs) * (done.whole - done.part) / done.part;
    const long long seconds = (leftMs + 999) / 1000;
    char text[48];
    std::snprintf(text, sizeof text, " 残り%lld:%02lld", seconds / 60, seconds % 60);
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
    if (tip == m_trayIcon.Tip()) return;
    m_trayIcon.SetTip(tip.c_str());
}
