#pragma once

#include <string>

// `zelvan --verify PATH`: the backups below PATH (a time folder, a label or
// serial folder, the backup root, or one checksum list) checked against their
// lists. Prints every file that is missing or differs and a summary; reads
// only. The exit status: 0 when every listed file is as listed, else 1.
int VerifyBackups(const std::string& path);
