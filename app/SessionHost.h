// The engine's host without widgets, for the console and batch: the chip, the HEX file and the
// Vdd level are values, the buttons follow the table of operations, and the small dialogs and
// the questions are answered from the session's settings. How texts are shown is the subclass's.
#pragma once

#include "app/Session.h"
#include "app/ZelkorHost.h"

#include <map>
#include <string>

class CSessionHost : public CZelkorHost, public CSessionObserver {
public:
    CSessionHost();

    void UseSettings(const CSessionSettings& settings) override { m_settings = settings; }
    // The subclass hears what it overrides of CSessionObserver.
    CSessionObserver* SessionObserver() override { return this; }
    // The answer of a box that asks (OK and Cancel) by the policy: kAnswerOk, kAnswerCancel, or 0
    // when the user is to be asked.
    int PolicyAnswer(unsigned nType) const;

    void EnableControl(int nId, bool bEnable) override;
    bool IsControlEnabled(int nId) override;
    // Combo boxes: the chip list has 170 entries, the Vdd list 3; an index beyond clears it.
    int GetComboSel(int nId) override;
    void SetComboSel(int nId, int nIndex) override;
    void ShowComboDropDown(int, bool) override {}
    std::string GetControlText(int nId) override;
    void SetControlText(int nId, const std::string& strText) override;
    void SetCheck(int, bool) override {}
    void SetFocusTo(int) override {}
    void SetTitle(const std::string& strTitle) override { m_strTitle = strTitle; }
    bool ChooseFile(const std::string&, const std::string&, std::string&) override { return false; }
    // The dialogs take the settings' boxes and close with OK.
    bool RunEraseOptions(CEraseOptionsDlg& dlg) override;
    bool RunSpiStatus(CSpiStatusDlg& dlg) override;

    CSessionSettings m_settings;
    std::string m_strTitle;

private:
    std::map<int, bool> m_enabled;
    std::map<int, int> m_comboSel;
    std::map<int, std::string> m_texts;
};
