#include "app/backupapp.h"
#include "app/commandline.h"
#include "app/startup.h"

int main(int argc, char** argv) {
    const CommandLine line = ParseCommandLine(argc, argv);
    if (const int status = PrepareStart(line); status >= 0) return status;
    CBackupApp app;
    // The options are ours, not Qt's.
    return app.Run(1, argv);
}
