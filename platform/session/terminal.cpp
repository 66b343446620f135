/*
 * Asks isatty whether standard error's descriptor is a terminal.
 */
#include "platform/session/terminal.h"

#include <unistd.h>

namespace platform {

bool StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

}  // namespace platform
