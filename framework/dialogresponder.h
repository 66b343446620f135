#pragma once

#include "framework/responder.h"

// With a display: real message boxes and file dialogs; balloons go to the
// presenter the notification icon installed (SetBalloonPresenter).
class DialogResponder : public Responder {
  public:
    int MessageBox(const std::string& text, UINT type) override;
    std::optional<std::string> OpenFile(const OpenFileRequest& request) override;
    std::optional<std::string> BrowseFolder(const std::string& title,
                                            const std::string& start) override;
    void ShowBalloon(const std::string& title, const std::string& text, UINT timeoutMs,
                     DWORD infoFlags) override;
    void StatusChanged(const std::string& text) override;
};
