#include "drives/volumeinfo.h"

// Placeholder: replaced by the drive slot work.
CVolumeInfo::CVolumeInfo(int driveIndex) : m_driveIndex(driveIndex) {}
int CVolumeInfo::Query() { return 0; }
