/*
 * Formats what is known about a drive and puts it into the cells of its list row. Identity comes
 * from the slot's stored look and geometry from the caller, so nothing here queries a device. The
 * two groups fill separate columns and can be shown in either order.
 */
#include "drives/drivecells.h"

#include <cstdint>
#include <cstdio>

#include "drives/driveslot.h"
#include "drives/volumedevice.h"
#include "drives/volumeidentity.h"
#include "drives/workwindow.h"

namespace {

// The cells print 32-bit longs: the signed reading of the low 32 bits.
std::string FormatLow32(const char* format, uint64_t value) {
    // The format must hold exactly one %ld conversion, which the cast to long matches. Values from
    // 2^31 up turn negative: 3000000000 prints as -1294967296, and higher bits are dropped.
    char text[32];
    std::snprintf(text, sizeof text, format,
                  static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(value))));
    return text;
}

}  // namespace

std::string DriveRowLabel(int index) {
    char label[8];
    std::snprintf(label, sizeof label, "-%c-", 'A' + index);
    return label;
}

// The getters' presence results are ignored, so for an absent volume the cells show the slot's
// failed-query values.
void ShowIdentityCells(WorkWindow& window, int row, const CDriveSlot& slot) {
    std::string fileSystem;
    std::string label;
    slot.GetFileSystemName(fileSystem);
    slot.GetLabel(label);
    window.SetCellText(row, kColumnType, fileSystem);
    window.SetCellText(row, kColumnSerial, SerialText(slot.GetSerial()));
    window.SetCellText(row, kColumnName, label);
}

void ShowGeometryCells(WorkWindow& window, int row, const DISK_GEOMETRY& g) {
    window.SetCellText(row, kColumnSize, FormatLow32("%4ld MB", VolumeMegabytes(g)));
    // Cylinders is a 64-bit count, of which the cell shows the low 32 bits.
    window.SetCellText(row, kColumnCylinders,
                       FormatLow32("%5ld", static_cast<uint64_t>(g.Cylinders)));
    window.SetCellText(row, kColumnTracks, FormatLow32("%4ld", g.TracksPerCylinder));
    window.SetCellText(row, kColumnSectors, FormatLow32("%4ld", g.SectorsPerTrack));
    window.SetCellText(row, kColumnBytes, FormatLow32("%4ld", g.BytesPerSector));
}

void EmptyDriveCells(WorkWindow& window, int row) {
    // Starts after the drive column so the row keeps its letter. A new column is cleared only if
    // kDriveColumnCount grows with it.
    for (int column = kColumnType; column < kDriveColumnCount; ++column) {
        window.SetCellText(row, column, "");
    }
}
