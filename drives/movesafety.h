#pragma once

#include <string>

class WorkWindow;

// Why the files of the drive's volume must stay on it in a move (they are
// copied, nothing is deleted), as the user is told; empty when a move may
// delete them.
std::string WhyNoMove(WorkWindow& window, int index);
