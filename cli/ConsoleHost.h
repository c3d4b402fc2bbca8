// Console host of CZelkorDlg: texts on standard output, boxes answered by options or the terminal.
#pragma once

#include "app/ZelkorHost.h"
#include "platform/Sync.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class CConsoleHost : public CZelkorHost {
public:
    enum EAnswerPolicy {
        kAsk, // ask on the terminal when bInteractive, else take the default button
        kYes, // OK to every box
        kNo,  // Cancel to every box
    };

    // pOut: status texts and boxes; pErr: the progress bar (drawn only when bProgressBar);
    // pIn: answers to boxes when the policy is kAsk and bInteractive.
    CConsoleHost(std::FILE* pOut, std::FILE* pErr, std::FILE* pIn, bool bInteractive, bool bProgressBar);

    EAnswerPolicy m_policy = kAsk;
    // -1: nothing on the output (errors go to standard error elsewhere); 1 and up: status texts
    // with a time stamp.
    int m_nVerbosity = 0;
    int m_eraseFlags[9] = {};                // what the erase-options dialog returns
    int m_bWpen = 0, m_bBp1 = 0, m_bBp0 = 0; // what the STATUS dialog returns
    // Once signalled (the program is asked to end), boxes are no longer shown and a box waiting
    // for an answer on the terminal takes Cancel.
    CEvent* m_pInterrupt = nullptr;

    // What the console showed last, for judging the result of an operation.
    std::string m_strLastStatusText;
    std::string m_strLastBoxText;
    std::vector<std::string> m_boxTexts;
    int m_nBoxes = 0;

    int ShowMessageBox(const std::string& strText, unsigned nType) override;
    void ShowStatusText(const std::string& strText) override;
    void ClearStatusText() override;
    void SetProgressRange(int nMin, int nMax) override;
    void SetProgressPos(int nPos) override;
    void EnableControl(int nId, bool bEnable) override;
    bool IsControlEnabled(int nId) override;
    int GetComboSel(int nId) override;
    void SetComboSel(int nId, int nIndex) override;
    void ShowComboDropDown(int, bool) override {}
    std::string GetControlText(int nId) override;
    void SetControlText(int nId, const std::string& strText) override;
    void SetCheck(int, bool) override {}
    void SetFocusTo(int) override {}
    void SetTitle(const std::string& strTitle) override { m_strTitle = strTitle; }
    bool ChooseFile(const std::string&, const std::string&, std::string&) override { return false; }
    bool RunEraseOptions(CEraseOptionsDlg& dlg) override;
    bool RunSpiStatus(CSpiStatusDlg& dlg) override;
    void ExitApplication(int nCode) override;

    // Ends a progress bar line on the terminal, if one is drawn.
    void EndProgress();

    std::string m_strTitle;

private:
    void Print(const std::string& strText);
    bool IsInterrupted();

    std::FILE* m_pOut;
    std::FILE* m_pErr;
    std::FILE* m_pIn;
    bool m_bInteractive;
    bool m_bProgressBar;
    int m_nProgressMin = 0, m_nProgressMax = 100;
    int m_nProgressShown = -1; // percentage on the terminal, -1 none
    std::map<int, bool> m_enabled;
    std::map<int, int> m_comboSel;
    std::map<int, std::string> m_texts;
};
