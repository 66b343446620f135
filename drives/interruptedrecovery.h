#pragma once

#include <optional>

#include "drives/recoveryrecord.h"

class WorkWindow;

// The recovery cut off on the card now in the drive, if any.
std::optional<RecoveryRecord> InterruptedRecoveryOn(WorkWindow& window, int index);

// At start-up: every recovery that did not finish, each in a box that lets
// the user forget it.
void TellInterruptedRecoveries(WorkWindow& window);
// When a card comes: the same for a recovery cut off on that card.
void TellIfRecoveryInterrupted(WorkWindow& window, int index);
