/*
 * Identifies the card in a drive by size, serial and label, and words the warning for a changed
 * one.
 */
#include "dialogs/cardseen.h"

#include "drives/volumeinfo.h"
#include "platform/drivemap.h"

std::optional<CardSeen> LookAtCard(const platform::DriveMap& drives, int drive) {
    auto window = drives.Resolve(static_cast<char>('A' + drive));
    if (!window) return std::nullopt;
    CVolumeInfo volume(drives, drive);
    // Any result but 1 counts as no card, just like a letter that doesn't resolve.
    if (volume.Query() != 1) return std::nullopt;
    return CardSeen{window.value().length, volume.GetSerial(), volume.GetLabel()};
}

std::string CardSwappedText(int drive) {
    return std::string("ドライブ '") + static_cast<char>('A' + drive) +
           "' のメディアが、この画面を開いたときのメディアと異なります。\r\n"
           "何も書き込んでいません。画面を開き直してください";
}
