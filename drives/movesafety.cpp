/*
 * Words the reason why a move must leave a drive's files in place. The system's use of the volume
 * is looked at first, and an interrupted recovery only when that gives no reason.
 */
#include "drives/movesafety.h"

#include "drives/interruptedrecovery.h"
#include "drives/workwindow.h"
#include "platform/devices/systemvolume.h"
#include "platform/drivemap.h"

namespace {

std::string SystemUseText(const platform::SystemUse& use) {
    switch (use.kind) {
        case platform::SystemUse::None:
            // None leaves the switch for the empty text, which WhyNoMove takes as no objection.
            break;
        case platform::SystemUse::SystemMount:
            return "システムが使用しているボリュームです（" + use.where + " にマウント）";
        case platform::SystemUse::Swap:
            return "システムがスワップとして使用しています（" + use.where + "）";
        case platform::SystemUse::FixedDisk:
            return "取り外しできないディスクのボリュームです（" + use.where + " にマウント）";
    }
    return "";
}

}  // namespace

std::string WhyNoMove(WorkWindow& window, int index) {
    const char letter = static_cast<char>('A' + index);
    std::string use = SystemUseText(platform::SystemUseOf(window.Drives().DeviceNumber(letter)));
    // One reason is enough, so the records are not read when the system's use already forbids the
    // move.
    if (use.empty() && InterruptedRecoveryOn(window, index)) {
        use = "リカバリが完了していないメディアです";
    }
    if (use.empty()) return "";
    return std::string("ドライブ '") + letter + "' は" + use +
           "\r\nファイルはコピーしましたが、何も削除していません";
}
