#pragma once

#include <string>

#include "drives/drivecells.h"

// The headings of the drive list's nine columns.
std::string DriveColumnHeading(int column);
// Width in pixels for an average character width w: n * w + 8.
int DriveColumnWidth(int column, int averageCharWidth);
