#include "app/drivecolumns.h"

#include <cstdint>
#include <cstdio>

#include "drives/volumedevice.h"
#include "framework/listctrl.h"

namespace {

struct DriveColumn {
    const char* heading;
    int chars;  // width in average characters, plus 8 pixels
};
constexpr DriveColumn kDriveColumns[kDriveColumnCount] = {
    {"Drv", 6}, {"TYPE", 8}, {"Serial", 12}, {"Size", 8},  {"Cyl", 6},
    {"Trk", 5}, {"Sec", 5},  {"Byte", 6},    {"Name", 30},
};

// The cells print 32-bit longs: the signed reading of the low 32 bits.
std::string FormatLow32(const char* format, uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, format,
                  static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(value))));
    return text;
}

}  // namespace

std::string DriveColumnHeading(int column) {
    return column >= 0 && column < kDriveColumnCount ? kDriveColumns[column].heading : "";
}

int DriveColumnWidth(int column, int averageCharWidth) {
    if (column < 0 || column >= kDriveColumnCount) return 0;
    return kDriveColumns[column].chars * averageCharWidth + 8;
}

void FillGeometryCells(CListCtrl& list, int row, const DISK_GEOMETRY& g) {
    list.SetItemText(row, 3, FormatLow32("%4ld MB", VolumeMegabytes(g)));
    list.SetItemText(row, 4, FormatLow32("%5ld", static_cast<uint64_t>(g.Cylinders)));
    list.SetItemText(row, 5, FormatLow32("%4ld", g.TracksPerCylinder));
    list.SetItemText(row, 6, FormatLow32("%4ld", g.SectorsPerTrack));
    list.SetItemText(row, 7, FormatLow32("%4ld", g.BytesPerSector));
}
