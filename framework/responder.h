#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/wintypes.h"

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

// The button a question takes when nobody answers: Cancel for OK/Cancel.
inline int DefaultAnswer(UINT type) {
    return (type & 0x0F) == MB_OKCANCEL ? IDCANCEL : IDOK;
}

Responder& CurrentResponder();
// Installs a responder (nullptr restores the default); returns the previous one.
Responder* SetResponder(Responder* responder);

// True when neither DISPLAY nor WAYLAND_DISPLAY is set, or when Qt runs on
// (or is told to use) the offscreen platform.
bool IsHeadless();

// With a display the default responder hands balloons to the notification
// icon, which installs its presenter here (an empty one removes it).
using BalloonPresenter = std::function<void(const std::string& title, const std::string& text,
                                            UINT timeoutMs, DWORD infoFlags)>;
void SetBalloonPresenter(BalloonPresenter presenter);
// Shows a balloon through the installed presenter; nothing when there is none.
void PresentBalloon(const std::string& title, const std::string& text, UINT timeoutMs,
                    DWORD infoFlags);

// A message box with the application's name as caption; with no icon in
// type the box shows the exclamation icon (type reaches the responder as given).
int AfxMessageBox(const std::string& text, UINT type = MB_OK);
