/*
 * Keeps heading and width of each drive list column in one table, indexed by column; an index
 * outside it gives an empty heading or width 0.
 */
#include "app/drivecolumns.h"

namespace {

struct DriveColumn {
    const char* heading;
    int chars;  // width in average characters, plus 8 pixels
};
constexpr DriveColumn kDriveColumns[kDriveColumnCount] = {
    {"Drv", 6}, {"TYPE", 8}, {"Serial", 12}, {"Size", 8},  {"Cyl", 6},
    {"Trk", 5}, {"Sec", 5},  {"Byte", 6},    {"Name", 30},
};

}  // namespace

std::string DriveColumnHeading(int column) {
    return column >= 0 && column < kDriveColumnCount ? kDriveColumns[column].heading : "";
}

int DriveColumnWidth(int column, int averageCharWidth) {
    if (column < 0 || column >= kDriveColumnCount) return 0;
    // With an average of 7 pixels, column 0 is 6 * 7 + 8 = 50 wide.
    return kDriveColumns[column].chars * averageCharWidth + 8;
}
