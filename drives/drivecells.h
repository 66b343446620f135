#pragma once

#include <string>

#include "platform/block/geometry.h"

class CDriveSlot;
class WorkWindow;

// The drive list's columns ("Drv", "TYPE", "Serial", "Size", "Cyl", "Trk",
// "Sec", "Byte", "Name"); the one place their numbers live.
enum DriveColumnId : int {
    kColumnDrive = 0,
    kColumnType = 1,
    kColumnSerial = 2,
    kColumnSize = 3,
    kColumnCylinders = 4,
    kColumnTracks = 5,
    kColumnSectors = 6,
    kColumnBytes = 7,
    kColumnName = 8,
};
constexpr int kDriveColumnCount = 9;

// "-E-": the first cell of a drive's row.
std::string DriveRowLabel(int index);

// The file system, the serial text and the label of the slot's latest look.
void ShowIdentityCells(WorkWindow& window, int row, const CDriveSlot& slot);
// Size, cylinders, tracks, sectors and bytes of the geometry.
void ShowGeometryCells(WorkWindow& window, int row, const DISK_GEOMETRY& g);
// Every cell but the drive's own.
void EmptyDriveCells(WorkWindow& window, int row);
