#pragma once

class WorkWindow;

// True when the backup root lies on the drive's own volume, where a backup
// would copy its own output into itself; the user has been told, with both
// named: in a box, or in a balloon for a run that nobody may be watching, so
// that it waits for no click.
bool RefuseRootOnDrive(WorkWindow& window, int index, bool unattended = false);
