/*
 * Answers dialogs without a display by writing lines to a sink and returning default or cancelled
 * results. Status texts take a longer path: StatusChanged passes them to the throttle, which
 * writes at once or holds the latest one. A held text leaves by a one-shot timer, a later change,
 * FlushStatus or the destructor.
 */
#include "framework/headlessresponder.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include <QCoreApplication>
#include <QTimer>

namespace {

int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr int64_t kStatusIntervalMs = 1000;

}  // namespace

std::string OneLine(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Skips the \r of a \r\n pair so that it counts as one break: "a\r\nb" becomes "a | b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (text[i] == '\r' || text[i] == '\n') {
            out += " | ";
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string BalloonLine(const std::string& title, const std::string& text) {
    return "[balloon] " + OneLine(title) + ": " + OneLine(text);
}

void WriteErrorLine(const std::string& line) {
    std::fputs((line + "\n").c_str(), stderr);
    std::fflush(stderr);
}

StatusThrottle::StatusThrottle(Sink sink, Clock clock)
    : m_sink(std::move(sink)), m_clock(std::move(clock)) {}

// The first text is written at once. After a write at 5000 ms, a text at 5400 is held, and WaitMs
// then gives 600. A newer text replaces the held one, so intermediate texts are dropped.
bool StatusThrottle::Update(const std::string& text) {
    if (m_holding && text == m_held) return true;
    if (!m_holding && m_any && text == m_written) return false;
    m_held = text;
    m_holding = true;
    if (m_any && m_clock() - m_lastWrite < kStatusIntervalMs) return true;
    Flush();
    return false;
}

void StatusThrottle::Flush() {
    if (!m_holding) return;
    m_holding = false;
    // The status may have returned to the written text while another was held; repeating that line
    // would add nothing.
    if (m_any && m_held == m_written) return;
    m_written = m_held;
    m_any = true;
    m_lastWrite = m_clock();
    m_sink("[status] " + OneLine(m_written));
}

int64_t StatusThrottle::WaitMs() const {
    const int64_t left = kStatusIntervalMs - (m_clock() - m_lastWrite);
    return left > 0 ? left : 0;
}

HeadlessResponder::HeadlessResponder() : HeadlessResponder(WriteErrorLine, SteadyMs) {}

// m_sink is declared before m_status, so it copies the sink before the second initializer moves it
// away.
HeadlessResponder::HeadlessResponder(Sink sink, StatusThrottle::Clock clock)
    : m_sink(sink), m_status(std::move(sink), std::move(clock)) {}

HeadlessResponder::~HeadlessResponder() {
    m_status.Flush();
}

int HeadlessResponder::MessageBox(const std::string& text, UINT type) {
    const int answer = DefaultAnswer(type);
    // The low four bits select the button set; only OK/Cancel boxes have their answer printed.
    if ((type & 0x0F) == MB_OKCANCEL) {
        m_sink("[question] " + OneLine(text) + (answer == IDOK ? " -> OK" : " -> Cancel"));
    } else {
        m_sink("[box] " + OneLine(text));
    }
    return answer;
}

std::optional<std::string> HeadlessResponder::OpenFile(const OpenFileRequest& request) {
    m_sink("[open-file] " + OneLine(request.title) + " -> Cancel");
    return std::nullopt;
}

std::optional<std::string> HeadlessResponder::BrowseFolder(const std::string& title,
                                                           const std::string&) {
    m_sink("[browse-folder] " + OneLine(title) + " -> Cancel");
    return std::nullopt;
}

void HeadlessResponder::ShowBalloon(const std::string& title, const std::string& text, UINT,
                                    DWORD) {
    m_sink(BalloonLine(title, text));
}

void HeadlessResponder::StatusChanged(const std::string& text) {
    if (m_status.Update(text)) ScheduleFlush();
}

// The held text is written once its second is over, if the event loop runs by
// then; otherwise the next change or the end writes it.
void HeadlessResponder::ScheduleFlush() {
    // One pending timer is enough, because Flush writes whatever text is held when it fires.
    if (m_flushScheduled || QCoreApplication::instance() == nullptr) return;
    if (m_timerContext == nullptr) m_timerContext = std::make_unique<QObject>();
    m_flushScheduled = true;
    QTimer::singleShot(static_cast<int>(m_status.WaitMs()), m_timerContext.get(), [this] {
        m_flushScheduled = false;
        m_status.Flush();
    });
}
