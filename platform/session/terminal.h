#pragma once

namespace platform {

// Standard error goes to a terminal: a long command may show its progress there.
bool StandardErrorIsTerminal();

}  // namespace platform
