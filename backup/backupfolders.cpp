/*
 * Makes the folders a backup writes into, the root first and then the levels below it, and words
 * the message for a failure.
 */
#include "backup/backupfolders.h"

#include "backup/folderchain.h"
#include "platform/host/ownfolders.h"

platform::Result<void, platform::HostError> MakeBackupFolders(const std::string& root,
                                                              const std::string& below) {
    CreateFolderChain(root);
    // An empty root becomes "/", which matches the path cleaned next: "" + "/" + "A" is "/A".
    ZLV_TRY(platform::MakeFoldersBelow(root.empty() ? "/" : root, below));
    platform::RemoveStaleTemporaries(root + "/" + below);
    return {};
}

std::string FolderFailureText(const std::string& folder, platform::HostError error) {
    return "バックアップ先のフォルダ " + folder + " を作れませんでした\r\n" +
           platform::DescribeHostError(error);
}
