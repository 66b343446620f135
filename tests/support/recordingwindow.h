#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "drives/driveslot.h"
#include "drives/workwindow.h"
#include "platform/drivemap.h"

namespace testsupport {

// A window for the core's work with no window behind it: it keeps what the
// work showed (cells, status, progress, highlight, enable calls) and hands
// boxes, questions, balloons and status texts to the work responder
// (tests/support/workresponder.h), so a scripted responder answers and
// records them without a window framework.
class RecordingWindow : public WorkWindow {
  public:
    // The slots look at the drives of the drive map in the current directory.
    RecordingWindow();

    // What the work reads.
    WorkOptions options;
    int32_t busy = 0;
    std::vector<uint32_t> registered;
    bool minimized = false;
    std::array<bool, kDriveCount> checked{};

    // What the work left.
    std::array<std::array<std::string, 9>, kDriveCount> cells;
    std::array<bool, kDriveCount> highlighted{};
    std::string status;
    int rangeLow = 0;
    int rangeHigh = 100;
    int position = 0;
    std::vector<BOOL> enables;          // each EnableControls call, in order
    int raised = 0;                     // BringToFront calls
    std::vector<std::string> shownNow;  // the status text at each ShowStatusNow
    bool paced = false;                 // what PaceStatus set last

    // Runs inside each event drain, as a nested handler would.
    std::function<void()> onPump;
    // What StopRequested answers: set to ask the work to stop.
    bool stopRequested = false;

    const platform::DriveMap& Drives() const override { return m_drives; }
    CDriveSlot* Slot(int index) override;
    WorkOptions Options() const override { return options; }
    int32_t& Busy() override { return busy; }
    bool IsSerialRegistered(uint32_t serial) const override;
    void PumpMessages() override;
    bool StopRequested() override { return stopRequested; }
    void EnableControls(BOOL enable) override { enables.push_back(enable); }
    void SetStatusText(const std::string& text) override;
    bool PaceStatus(bool pace) override { return std::exchange(paced, pace); }
    std::string StatusText() const override { return status; }
    void ShowStatusNow() override { shownNow.push_back(status); }
    void SetProgressRange(int lower, int upper) override;
    void SetProgressPos(int pos) override { position = pos; }
    void SetCellText(int row, int column, const std::string& text) override;
    BOOL IsRowChecked(int row) const override { return checked.at(row) ? TRUE : FALSE; }
    void ClearRowHighlight(int row) override { highlighted.at(row) = false; }
    int MessageBox(const std::string& text, UINT type) override;
    void ShowBalloon(const std::string& text, UINT timeoutMs, DWORD infoFlags) override;
    std::optional<std::string> OpenFileDialog(const FileOpenRequest& request) override;
    BOOL IsMinimized() override { return minimized ? TRUE : FALSE; }
    void BringToFront() override { ++raised; }

  private:
    platform::DriveMap m_drives;
    std::array<std::unique_ptr<CDriveSlot>, kDriveCount> m_slots;
};

}  // namespace testsupport
