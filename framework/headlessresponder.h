#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/responder.h"

class QObject;

// The status line as lines on a terminal: at most one a second, the latest
// text held back and written later, so the final text is never lost.
class StatusThrottle {
  public:
    using Clock = std::function<int64_t()>;  // milliseconds, monotonic
    using Sink = std::function<void(const std::string&)>;
    StatusThrottle(Sink sink, Clock clock);

    // Writes now, or holds the text; returns true when a text is held.
    bool Update(const std::string& text);
    // Writes the held text, if any.
    void Flush();
    // Milliseconds until a held text may be written.
    int64_t WaitMs() const;

  private:
    Sink m_sink;
    Clock m_clock;
    std::string m_written;
    std::string m_held;
    bool m_holding = false;
    bool m_any = false;
    int64_t m_lastWrite = 0;
};

// Without a display: every box, question, dialog and balloon is one line on
// standard error, and each question takes its default button.
class HeadlessResponder : public Responder {
  public:
    using Sink = StatusThrottle::Sink;
    // By default lines go to standard error and time is the monotonic clock.
    HeadlessResponder();
    HeadlessResponder(Sink sink, StatusThrottle::Clock clock);
    ~HeadlessResponder() override;

    int MessageBox(const std::string& text, UINT type) override;
    std::optional<std::string> OpenFile(const OpenFileRequest& request) override;
    std::optional<std::string> BrowseFolder(const std::string& title,
                                            const std::string& start) override;
    void ShowBalloon(const std::string& title, const std::string& text, UINT timeoutMs,
                     DWORD infoFlags) override;
    void StatusChanged(const std::string& text) override;
    void FlushStatus() { m_status.Flush(); }

  private:
    void ScheduleFlush();
    Sink m_sink;
    StatusThrottle m_status;
    bool m_flushScheduled = false;
    std::unique_ptr<QObject> m_timerContext;  // cancels a pending flush with the responder
};

// A text as one line: each line break becomes a visible " | ".
std::string OneLine(const std::string& text);
// A balloon as the line printed where nothing can show it.
std::string BalloonLine(const std::string& title, const std::string& text);
// One line on standard error, written at once.
void WriteErrorLine(const std::string& line);
