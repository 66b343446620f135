#include "backup/backupfolders.h"

#include "backup/folderchain.h"
#include "platform/host/ownfolders.h"

bool MakeBackupFolders(const std::string& root, const std::string& below) {
    CreateFolderChain(root);
    if (!platform::MakeFoldersBelow(root.empty() ? "/" : root, below)) return false;
    platform::RemoveStaleTemporaries(root + "/" + below);
    return true;
}
