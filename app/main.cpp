#include "app/backupapp.h"
#include "app/commandline.h"
#include "app/startup.h"
#include "platform/session/workfolder.h"
#include "platform/sys/descriptorlimit.h"

int main(int argc, char** argv) {
    const CommandLine line = ParseCommandLine(argc, argv);
    if (const int status = PrepareStart(line); status >= 0) return status;
    platform::RaiseDescriptorLimit(platform::kDescriptorsWanted);
    // Started from the menu, the backups go where the user will look for them.
    CBackupApp app(line.dataFolder ? platform::VisibleBackupRoot() : std::string());
    // The options are ours, not Qt's.
    return app.Run(1, argv);
}
