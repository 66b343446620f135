#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A recovery under way, kept in a file beside the settings file from before
// its first track until its read-back: a recovery cut off (killed, the power
// gone) is found there at the next start, and its card known again.
struct RecoveryRecord {
    char letter = 'A';
    uint64_t bytes = 0;         // the drive's volume size
    uint32_t serialBefore = 0;  // the card's serial before the recovery
    uint32_t imageSerial = 0;   // the serial in the image's boot sector (0: none)
    std::string image;          // the image file
    std::string started;        // local time, as the user reads it

    // The card in a drive now, by its size and serial: the first track puts
    // the image's boot sector on it, so either serial may be there.
    bool IsCard(uint64_t cardBytes, uint32_t serial) const;
};

// Filled in for a recovery of `image` (whose boot sector has imageSerial)
// onto the drive's card as it is now.
RecoveryRecord MakeRecoveryRecord(char letter, uint64_t bytes, uint32_t serial,
                                  const std::string& image, uint32_t imageSerial);

// Written durably before the first write; false when it could not be.
bool KeepRecoveryRecord(const RecoveryRecord& record);
void DropRecoveryRecord(char letter);
std::vector<RecoveryRecord> RecoveryRecords();

// The notice of a recovery that did not finish, with the question whether
// to forget it (OK) or keep the card from being moved (Cancel).
std::string InterruptedRecoveryText(const RecoveryRecord& record);
