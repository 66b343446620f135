#pragma once

class WorkWindow;

// True when the backup root lies on the drive's own volume, where a backup
// would copy its own output into itself; the user has been told, with both named.
bool RefuseRootOnDrive(WorkWindow& window, int index);
