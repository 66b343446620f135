#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/driveopsdlg.h"
#include "framework/listbox.h"

// The drive operations dialog run in process, as the main window runs it, on
// a registered-serial list box of the main window's own template.
namespace opstest {

constexpr int kE = 4;

// A list box entry: its text and its item data.
using Entry = std::pair<std::string, uint32_t>;
std::vector<Entry> EntriesOf(const CListBox& list);
void AddEntries(CListBox& list, const std::vector<Entry>& entries);

struct OpsStart {
    int32_t drive = kE;
    uint32_t serial = 0;
    int32_t filter = 0;
    std::vector<Entry> registered;
};

struct OpsOutcome {
    INT_PTR result = 0;  // 99: `act` left the dialog open
    int32_t action = 0;
    int32_t filter = 0;
    int32_t written = 0;
    std::vector<Entry> registered;  // the main window's list afterwards
};

// Runs the dialog; `act` runs once inside its loop, as a user would act.
OpsOutcome RunDriveOps(const OpsStart& start, const std::function<void(CDriveOpsDlg&)>& act);

// Clicks the dialog's button with this id.
void Click(CDriveOpsDlg& dialog, int id);

// Runs `body` inside the loop of a dialog on the main window's template, with
// that dialog's registered-serial list box.
void WithMainSerialList(const std::function<void(CListBox&)>& body);

}  // namespace opstest
