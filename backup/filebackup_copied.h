#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/drivefiles.h"

// The drive's files whose copy was verified in this run, with the size and
// time they had when copied: a move deletes only these very files.
class CopiedFiles {
  public:
    void Add(const std::string& drivePath, const platform::FindData& entry);
    // The same file, unchanged since its copy.
    bool Holds(const std::string& drivePath, const platform::FindData& entry) const;
    // Some copied file lies below this drive folder (ending in a backslash).
    bool HoldsBelow(const std::string& driveFolder) const;
    bool Empty() const { return m_files.empty(); }

  private:
    struct Stamp {
        uint64_t size = 0;
        int64_t lastWriteTime = 0;
    };
    std::map<std::string, Stamp> m_files;
};
