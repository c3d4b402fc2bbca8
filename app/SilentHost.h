// A host without a window, for benchmark programs and fuzz harnesses: every box is answered with
// OK, the last status text and box text are kept, the HEX edit is a string, nothing is drawn.
#pragma once

#include "app/ControlIds.h"
#include "app/ZelkorHost.h"

#include <cstdlib>
#include <string>

class CSilentHost : public CZelkorHost {
public:
    int ShowMessageBox(const std::string& strText, unsigned) override {
        ++m_nBoxes;
        m_strLastBox = strText;
        return kAnswerOk;
    }
    void ShowStatusText(const std::string& strText) override { m_strStatus = strText; }
    void ClearStatusText() override { m_strStatus.clear(); }
    void SetProgressRange(int, int) override {}
    void SetProgressPos(int) override {}
    void EnableControl(int, bool) override {}
    bool IsControlEnabled(int) override { return true; }
    int GetComboSel(int) override { return m_nComboSel; }
    void SetComboSel(int, int) override {}
    void ShowComboDropDown(int, bool) override {}
    std::string GetControlText(int) override { return m_strEdit; }
    void SetControlText(int, const std::string& strText) override { m_strEdit = strText; }
    void SetCheck(int, bool) override {}
    void SetFocusTo(int) override {}
    void SetTitle(const std::string&) override {}
    bool ChooseFile(const std::string&, const std::string&, std::string&) override { return false; }
    bool RunEraseOptions(CEraseOptionsDlg&) override { return m_bDialogsOk; }
    bool RunSpiStatus(CSpiStatusDlg&) override { return m_bDialogsOk; }
    // Nothing here ends the application on purpose.
    void ExitApplication(int) override { std::abort(); }

    int m_nBoxes = 0;
    std::string m_strLastBox;
    std::string m_strStatus;
    std::string m_strEdit; // the HEX path edit
    int m_nComboSel = -1;  // what every combo reports as its selection
    bool m_bDialogsOk = false;
};
