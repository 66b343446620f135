/*
 * Keeps what a job sets in public fields and passes on whatever a user would see or answer.
 * WorkResponder() is asked anew at each such call, so a responder installed after the window was
 * built still gets the calls.
 */
#include "tests/support/recordingwindow.h"

#include <algorithm>

#include "tests/support/testsupport.h"
#include "tests/support/workresponder.h"

namespace testsupport {

RecordingWindow::RecordingWindow() : m_drives(testsupport::CurrentDriveMap()) {
    // The settle pause only waits; tests of the work have no device to settle.
    options.imageSettleMs = 0;
    // m_drives is declared before m_slots, so the map exists before the slots made from it and
    // outlives them.
    for (int i = 0; i < kDriveCount; ++i) m_slots[i] = std::make_unique<CDriveSlot>(m_drives, i);
}

CDriveSlot* RecordingWindow::Slot(int index) {
    // Gives null for an index outside 0 to kDriveCount - 1, where operator[] would read past the
    // array.
    return index >= 0 && index < kDriveCount ? m_slots[index].get() : nullptr;
}

bool RecordingWindow::IsSerialRegistered(uint32_t serial) const {
    return std::find(registered.begin(), registered.end(), serial) != registered.end();
}

void RecordingWindow::PumpMessages() {
    if (onPump) onPump();
}

void RecordingWindow::SetStatusText(const std::string& text) {
    // Stored first, so a responder that reads the window's status during the call finds the new
    // text.
    status = text;
    WorkResponder().StatusChanged(text);
}

void RecordingWindow::SetProgressRange(int lower, int upper) {
    rangeLow = lower;
    rangeHigh = upper;
}

void RecordingWindow::SetCellText(int row, int column, const std::string& text) {
    // at() throws std::out_of_range for a bad row or a column above 8, so a wrong cell fails
    // loudly.
    cells.at(row).at(column) = text;
}

int RecordingWindow::MessageBox(const std::string& text, UINT type) {
    return WorkResponder().MessageBox(text, type);
}

void RecordingWindow::ShowBalloon(const std::string& text, UINT timeoutMs, DWORD infoFlags) {
    WorkResponder().ShowBalloon("Zelvan", text, timeoutMs, infoFlags);
}

std::optional<std::string> RecordingWindow::OpenFileDialog(const FileOpenRequest& request) {
    return WorkResponder().OpenFile({request.title, request.filterName, request.pattern,
                                     request.initialFolder, request.defaultExtension});
}

}  // namespace testsupport
