#pragma once

#include <string>

// The nine columns of the drive list.
constexpr int kDriveColumnCount = 9;
std::string DriveColumnHeading(int column);
// Width in pixels for an average character width w: n * w + 8.
int DriveColumnWidth(int column, int averageCharWidth);
