/*
 * Joins the drive map's text for an access error, the drive's entry with its links followed, when
 * it has one, and the remedy.
 */
#include "drives/rightsnotice.h"

#include "platform/host/hostfs.h"

std::string MissingRightsText(const platform::DriveMap& map, char letter) {
    std::string text = map.DescribeError(letter, platform::DeviceError::Access);
    if (const std::optional<std::string> entry = map.EntryPath(letter)) {
        text += " (" + platform::FollowLinks(*entry) + ")";
    }
    // The README tells the rest.
    return text + "\r\n付属の polkit 規則を入れ、zelvan グループに入ると使えます";
}
