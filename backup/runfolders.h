#pragma once

#include <string>

// The drive folder a file backup writes, kept in a file beside the settings
// file for as long as the backup runs: a run that is killed leaves it there,
// and the next start sweeps the temporaries the run left in that folder,
// whatever kind of disk it is on.
class RunFolderNote {
  public:
    // Written before the first copy.
    RunFolderNote(char letter, const std::string& folder);
    ~RunFolderNote();
    RunFolderNote(const RunFolderNote&) = delete;
    RunFolderNote& operator=(const RunFolderNote&) = delete;

  private:
    char m_letter;
};

// At start-up: the temporaries of every folder a killed run left noted; the
// notes go with them.
void SweepNotedRunFolders();
