/*
 * Brings recoveries that were cut off to the user's notice, either all of them or the one whose
 * size and serial match the card in a drive. OK in the box drops the record, so the card is
 * treated as usual again.
 */
#include "drives/interruptedrecovery.h"

#include "drives/driveslot.h"
#include "drives/workwindow.h"
#include "platform/drivemap.h"

namespace {

// Cancel, the default, keeps the record: the card is still not moved.
void Tell(WorkWindow& window, const RecoveryRecord& record) {
    if (window.MessageBox(InterruptedRecoveryText(record),
                          MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) == IDOK) {
        DropRecoveryRecord(record.letter);
    }
}

}  // namespace

std::optional<RecoveryRecord> InterruptedRecoveryOn(WorkWindow& window, int index) {
    const CDriveSlot* slot = window.Slot(index);
    auto volume = window.Drives().Resolve(static_cast<char>('A' + index));
    if (slot == nullptr || !volume) return std::nullopt;
    // The record's own letter takes no part in the match, so a card cut off in one drive is known
    // again in another.
    for (const RecoveryRecord& record : RecoveryRecords()) {
        if (record.IsCard(volume.value().length, slot->GetSerial())) return record;
    }
    return std::nullopt;
}

void TellInterruptedRecoveries(WorkWindow& window) {
    // The records were read into a vector beforehand, so dropping one from its box does not
    // disturb the loop.
    for (const RecoveryRecord& record : RecoveryRecords()) Tell(window, record);
}

void TellIfRecoveryInterrupted(WorkWindow& window, int index) {
    if (const std::optional<RecoveryRecord> record = InterruptedRecoveryOn(window, index)) {
        Tell(window, *record);
    }
}
