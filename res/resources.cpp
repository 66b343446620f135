/*
 * Maps resource numbers to dialog templates and strings through two switches, where an unknown
 * number yields an empty template or an empty string and not an error.
 */
#include "res/resources.h"

#include "res/templates.h"

const DialogTemplate& DialogTemplateById(int id) {
    // Static, since the function returns a reference that must outlive the call.
    static const DialogTemplate none{0, "", 0, 0, 0, 0, "", 9, 0, {}};
    switch (id) {
        case 100:
            return AboutDialogTemplate();
        case 102:
            return MainDialogTemplate();
        case 129:
            return DriveOpsDialogTemplate();
        case 130:
            return SettingsDialogTemplate();
        default:
            return none;
    }
}

std::string LoadStringResource(int id) {
    switch (id) {
        case 101:
            return "バージョン情報 ZLV12(&A)...";
        default:
            return {};
    }
}
