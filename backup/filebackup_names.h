#pragma once

#include <cstdint>
#include <string>

namespace platform {
struct LocalTime;
}

// True when a name read from a medium is one path component that stays
// inside the folder it is appended to.
bool IsSafePathComponent(const std::string& name);

// The label folder: the label, "[No Name]" when it is empty, made into one
// safe path component (a label is read from the medium).
std::string LabelFolderName(const std::string& label);

// "<label folder>/<serial text>": where a volume's backups go below the root.
std::string VolumeFolderName(const std::string& label, uint32_t serial);

// "<root>/<label folder>/<serial text>": where a volume's backups go.
std::string VolumeBackupFolder(const std::string& root, const std::string& label, uint32_t serial);

// "%.4d%.2d%.2d-%.2d%.2d%.2d" of the moment.
std::string TimeFolderName(const platform::LocalTime& when);
