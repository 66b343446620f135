#include "app/backupapp.h"

int main(int argc, char** argv) {
    CBackupApp app;
    return app.Run(argc, argv);
}
