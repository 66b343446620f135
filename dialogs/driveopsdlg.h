#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dialogs/cardseen.h"
#include "dialogs/driveaction.h"
#include "framework/controls.h"
#include "framework/dialog.h"
#include "framework/listbox.h"

namespace platform {
class DriveMap;
}

// The per-drive operations (dialog 129): a backup or recovery by hand, the
// serial and label writes, and the registered serials with the filter switch.
class CDriveOpsDlg : public CDialog {
  public:
    // drives: the drive map the drive is looked up in, for the dialog's life.
    explicit CDriveOpsDlg(const platform::DriveMap& drives);

    int32_t m_drive = 0;
    int32_t m_action = kActionNone;
    uint32_t m_serial = 0;
    int32_t m_written = 0;
    int32_t m_filter = 0;
    CListBox* m_pSerialList = nullptr;

    CStatic m_prompt;       // 1004
    CEdit m_currentUpper;   // 1009
    CEdit m_currentLower;   // 1010
    CEdit m_newUpper;       // 1011
    CEdit m_newLower;       // 1012
    CListBox m_serials;     // 1013
    CButton m_filterCheck;  // 1005
    CEdit m_currentLabel;   // 1017
    CEdit m_newLabel;       // 1018

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

  private:
    const platform::DriveMap& m_drives;
    std::optional<CardSeen> m_seen;  // the card the dialog shows
    bool StillTheCardShown();
    void ChooseAction(DriveAction action);
    std::string WithMountedReason(const std::string& text) const;
    void OnWriteSerial();
    void OnRegister();
    void OnDeregister();
    void OnWriteLabel();
    void OnApply();
    uint32_t NewSerial() const;
    void ShowSerial(CEdit& upper, CEdit& lower, uint32_t serial);
};
