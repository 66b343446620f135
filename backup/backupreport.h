#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// Why files that a move copied stayed on the card, besides the reasons the
// report counts on their own.
enum class KeptReason : uint8_t {
    NotCopied,         // the copy could not be made
    WriteProtected,    // the card takes no writes (its lock switch, a read-only device)
    CannotDelete,      // the drive could not be opened for deleting (no right to write)
    DriveUnavailable,  // the delete pass could not open the drive again
    NotDurable,        // the copies could not be put on the disk's stable storage
    ReadBackDiffers,   // the copy read back from the disk differs from what was read
    ChangedOnCard,     // the file on the card changed after it was copied
    ReadOnlyFile,      // the file carries the read-only attribute
    DeleteFailed,      // the card refused the delete (a failing write)
    UnlinkRefused,     // the mounted file system refused the delete
    FlushFailed,       // the deletes could not be written out to the card
    Count,
};

// What a drive's backups leave for the run's closing words.
struct BackupReport {
    std::string imageFailure;  // why the image could not be begun (the device's reason)
    bool filesDone = false;    // the file backup walked the card
    std::string destination;   // the time folder the file backup went to
    // What the copy made and what it could not; the first reason it met.
    uint32_t filesCopied = 0;
    uint64_t bytesCopied = 0;
    uint32_t filesNotCopied = 0;
    uint32_t foldersUnread = 0;  // folders whose entries could not be read
    std::string copyFailure;
    uint32_t filesMoved = 0;  // files that left the card in a move
    // Files that stayed on the card, and why.
    uint32_t sameName = 0;       // their name was taken in that folder already: not copied
    uint32_t sharedData = 0;     // their data shares clusters with another file's
    uint32_t unsafeName = 0;     // their name cannot be used on the host: not copied
    uint32_t beyondRecords = 0;  // copied, but past the records a move keeps: not deleted
    bool cardChanged = false;    // another card was in the drive when the deletes were due
    std::string moveRefused;     // why a move deleted nothing: the user's words
    std::array<uint32_t, static_cast<size_t>(KeptReason::Count)> kept{};
    bool stopped = false;  // the work was stopped on request before it ended

    // Everything asked of the file backup was done: the tree copied whole.
    bool FilesComplete() const {
        return filesDone && filesNotCopied == 0 && foldersUnread == 0 && copyFailure.empty();
    }
    uint32_t& Kept(KeptReason reason) { return kept[static_cast<size_t>(reason)]; }
    uint32_t Kept(KeptReason reason) const { return kept[static_cast<size_t>(reason)]; }
};
