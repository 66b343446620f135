#include "backup/runfolders.h"

#include "platform/host/hostfs.h"
#include "platform/host/ownfolders.h"
#include "platform/profile/profile.h"

namespace {

constexpr const char* kSection = "FOLDERS";
// A drive folder's tree as deep as a walk goes before its paths grow too long.
constexpr int kSweepDepth = 256;

std::string NotePath() {
    return platform::CurrentDirectory() + "/ZVL12.folders";
}

void Note(char letter, const std::string& folder) {
    platform::ProfileSession file(NotePath());
    const std::string key(1, letter);
    file.WritePrivateProfileStringA(kSection, key.c_str(), folder.c_str());
    // Without the note a killed run's temporaries wait for a backup of the same second.
    static_cast<void>(file.Save());
}

}  // namespace

RunFolderNote::RunFolderNote(char letter, const std::string& folder) : m_letter(letter) {
    Note(letter, folder);
}

RunFolderNote::~RunFolderNote() {
    Note(m_letter, "");
}

void SweepNotedRunFolders() {
    platform::ProfileSession file(NotePath());
    for (const std::string& key : file.KeyNames(kSection)) {
        char folder[4096];
        file.GetPrivateProfileStringA(kSection, key.c_str(), "", folder, sizeof folder);
        if (folder[0] == '\0') continue;
        platform::RemoveTemporariesBelow(folder, kSweepDepth);
        file.WritePrivateProfileStringA(kSection, key.c_str(), "");
    }
    static_cast<void>(file.Save());
}
