#pragma once

class WorkWindow;

// True when the serial filter refuses the drive's volume; the user has been
// told (a balloon while the window is minimized, else a box).
bool RefuseBySerialFilter(WorkWindow& window, int index);
