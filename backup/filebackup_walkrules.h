#pragma once

#include <string>

#include "platform/drivefiles.h"

class FileBackupRun;

// The rules the copy walk and the count ahead of it share.
bool IsDotEntry(const std::string& name);
bool IsFolder(const platform::FindData& entry);
// A folder the walk enters: below the host's path limit, and not reached before.
bool WalksInto(const std::string& dst, const platform::FindData& folder, FileBackupRun& run);
