#pragma once

#include <string>

class CListCtrl;
struct DISK_GEOMETRY;

// The nine columns of the drive list.
constexpr int kDriveColumnCount = 9;
std::string DriveColumnHeading(int column);
// Width in pixels for an average character width w: n * w + 8.
int DriveColumnWidth(int column, int averageCharWidth);
// Cells 3 to 7 of a drive row (size, cylinders, tracks, sectors, bytes per sector).
void FillGeometryCells(CListCtrl& list, int row, const DISK_GEOMETRY& g);
