#pragma once

#include <memory>
#include <string>

#include "platform/devices/autoletters.h"
#include "platform/drivemap.h"

// Letters by themselves, as the section [DESKTOP] of the settings file has
// them: AUTOLETTERS=0 turns them off (null); LOOPFOLDER names a folder whose
// images, attached as loop devices, get letters too. The letters given are kept beside the settings
// file.
std::unique_ptr<platform::AutoLetters> AutoLettersFromSettings(const std::string& iniPath,
                                                               const platform::DriveMap& map);
