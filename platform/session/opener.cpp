#include "platform/session/opener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

bool OpenInFileManager(const std::string& folder) {
    // A child that starts the opener and ends at once: the opener is nobody's
    // child to reap, and nothing waits for the file manager.
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        std::string path = folder;
        char opener[] = "xdg-open";
        char* argv[] = {opener, path.data(), nullptr};
        pid_t grandchild = 0;
        _exit(posix_spawnp(&grandchild, opener, nullptr, nullptr, argv, environ) == 0 ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
