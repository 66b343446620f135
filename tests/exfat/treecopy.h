#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/drivefiles.h"
#include "platform/files/drivesession.h"

namespace exfattest {

// What the walk did with each drive path it listed (folders end in '\\').
struct Copied {
    bool ok = false;  // the copy was made
    platform::CopyReport report;
    uint64_t entryOffset = 0;
};
using TreeCopy = std::map<std::string, Copied>;

// Walks the drive folder as the file backup does, making host folders and
// copying every file below host.
void CopyTree(platform::DriveSession& session, const std::string& folder, const std::string& host,
              TreeCopy& out);

// Opens a session reading drive E: and copies its whole tree into a new
// folder `host`; null when the session cannot be opened.
std::unique_ptr<platform::DriveSession> CopyDrive(const platform::DriveMap& map,
                                                  const std::string& host, TreeCopy& out);

// Every file's modification time below a folder, in whole seconds, by path.
std::map<std::string, int64_t> Times(const std::string& root);

}  // namespace exfattest
