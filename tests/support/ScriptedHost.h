// A host for tests: records everything CZelkorDlg shows and answers message boxes from a script.
#pragma once

#include "app/ZelkorHost.h"
#include "ops/EraseOptionsDlg.h"
#include "ops/SpiStatusDlg.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CScriptedHost : public CZelkorHost {
public:
    struct Box {
        std::string strText;
        unsigned nType;
        int nAnswer;
    };

    // Answers for the next boxes, in order; when the script runs out, the box's default button.
    std::deque<int> m_boxAnswers;
    std::vector<Box> m_boxes;
    std::vector<std::string> m_statusTexts; // every text shown, in order
    std::string m_strStatus;                // what the status area shows now
    bool m_bStatusVisible = false;
    int m_nProgressMin = 0, m_nProgressMax = 100, m_nProgressPos = 0;
    std::map<int, bool> m_enabled;   // controls not listed count as enabled
    std::map<int, int> m_comboSel;   // -1 = none
    std::map<int, int> m_comboCount; // items per combo (chip 170, Vdd 3)
    std::map<int, bool> m_dropDown;
    std::map<int, std::string> m_texts;
    std::map<int, bool> m_checks;
    int m_nFocus = 0;
    std::string m_strTitle;
    int m_nExitCode = -1;

    // File dialog: the next answer (empty = cancel).
    std::string m_strChooseFileAnswer;
    std::string m_strLastFilterText, m_strLastPattern;
    // Small dialogs: fill the flags and say OK or Cancel.
    std::function<bool(CEraseOptionsDlg&)> m_eraseOptions = [](CEraseOptionsDlg&) { return true; };
    std::function<bool(CSpiStatusDlg&)> m_spiStatus = [](CSpiStatusDlg&) { return true; };

    // Called with every progress position, on the thread of the operation: lets a test act in
    // the middle of an operation (change a file, for example).
    std::function<void(int)> m_onProgressPos;

    CScriptedHost();

    int ShowMessageBox(const std::string& strText, unsigned nType) override;
    void ShowStatusText(const std::string& strText) override;
    void ClearStatusText() override;
    void SetProgressRange(int nMin, int nMax) override;
    void SetProgressPos(int nPos) override;
    void EnableControl(int nId, bool bEnable) override;
    bool IsControlEnabled(int nId) override;
    int GetComboSel(int nId) override;
    void SetComboSel(int nId, int nIndex) override;
    void ShowComboDropDown(int nId, bool bShow) override;
    std::string GetControlText(int nId) override;
    void SetControlText(int nId, const std::string& strText) override;
    void SetCheck(int nId, bool bChecked) override;
    void SetFocusTo(int nId) override;
    void SetTitle(const std::string& strTitle) override;
    bool ChooseFile(const std::string& strFilterText, const std::string& strPattern,
                    std::string& strPath) override;
    bool RunEraseOptions(CEraseOptionsDlg& dlg) override;
    bool RunSpiStatus(CSpiStatusDlg& dlg) override;
    void ExitApplication(int nCode) override;

    // Texts of all boxes shown so far.
    std::vector<std::string> BoxTexts() const;
};
