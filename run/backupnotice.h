#pragma once

#include <cstdint>

struct BackupReport;
class WorkWindow;

// The closing words of a drive's backups, the same whether a run or the
// drive operations started them.

// An image backup that failed: what it means for the file backup, and the
// reason (the path or device and the system's word). A stopped one is quiet.
void TellImageFailure(WorkWindow& window, const BackupReport& report, bool filesFollow);

// The end of the backups asked for: a balloon when all was done (with what
// a move left and where the backup went), a box when the file backup could
// not copy everything. Nothing when the file backup did not walk the card.
void TellFinished(WorkWindow& window, int index, const BackupReport& report, int32_t move,
                  bool files);
