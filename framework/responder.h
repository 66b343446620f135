#pragma once

#include <optional>
#include <string>

#include "framework/wintypes.h"

struct OpenFileRequest {
    std::string title;
    std::string filterName;
    std::string pattern;
    std::string initialFolder;
    std::string defaultExtension;
};

// Every modal interaction and every balloon goes through the one responder.
// The default one shows real Qt dialogs, or, headless, prints a line on
// standard error and takes the default button. Tests install a scripted one.
class Responder {
public:
    virtual ~Responder() = default;
    // Returns IDOK or IDCANCEL.
    virtual int MessageBox(const std::string& text, UINT type) = 0;
    virtual std::optional<std::string> OpenFile(const OpenFileRequest& request) = 0;
    virtual std::optional<std::string> BrowseFolder(const std::string& title,
                                                    const std::string& start) = 0;
    // infoIcon: NIIF_INFO (1) against NIIF_NONE (0).
    virtual void ShowBalloon(const std::string& title, const std::string& text, UINT timeoutMs,
                             DWORD infoFlags) = 0;
    // The status line changed (headless prints it, at most once a second).
    virtual void StatusChanged(const std::string& text) = 0;
};

Responder& CurrentResponder();
// Installs a responder (nullptr restores the default); returns the previous one.
Responder* SetResponder(Responder* responder);

// True when neither DISPLAY nor WAYLAND_DISPLAY is set.
bool IsHeadless();

// MB_OK with the exclamation icon and the application name as caption.
int AfxMessageBox(const std::string& text, UINT type = MB_OK);
