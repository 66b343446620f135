#pragma once

#include <cstdint>
#include <string>

// What a drive's backups leave for the run's closing words.
struct BackupReport {
    std::string imageFailure;  // why the image could not be begun (the device's reason)
    bool filesDone = false;    // the file backup walked the card
    uint32_t filesMoved = 0;   // files that left the card in a move
    // Files that stayed on the card, and why.
    uint32_t sameName = 0;       // their name was taken in that folder already: not copied
    uint32_t sharedData = 0;     // their data shares clusters with another file's
    uint32_t unsafeName = 0;     // their name cannot be used on the host: not copied
    uint32_t beyondRecords = 0;  // copied, but past the records a move keeps: not deleted
    bool cardChanged = false;    // another card was in the drive when the deletes were due
    std::string moveRefused;     // why a move deleted nothing: the user's words
    bool stopped = false;        // the work was stopped on request before it ended
};
