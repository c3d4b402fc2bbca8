// What CZelkorDlg needs of its window. The wxWidgets window, the console front end and the
// scripted test host implement it; CZelkorDlg itself knows no GUI toolkit.
#pragma once

#include <string>

class CEraseOptionsDlg;
class CSessionObserver;
struct CSessionSettings;
class CSpiStatusDlg;

class CZelkorHost {
public:
    virtual ~CZelkorHost() = default;

    // Modal message box with the application's name as caption. nType: kBoxOk or kBoxOkCancel,
    // optionally | kBoxDefButton2 (Cancel is the default). Returns kAnswerOk or kAnswerCancel.
    virtual int ShowMessageBox(const std::string& strText, unsigned nType) = 0;

    // Status area: a new text replaces the old one and is painted at once.
    virtual void ShowStatusText(const std::string& strText) = 0;
    virtual void ClearStatusText() = 0;

    // Progress bar 1002 (16-bit range and position).
    virtual void SetProgressRange(int nMin, int nMax) = 0;
    virtual void SetProgressPos(int nPos) = 0;

    // Controls by id (app/ControlIds.h).
    virtual void EnableControl(int nId, bool bEnable) = 0;
    virtual bool IsControlEnabled(int nId) = 0;
    // Combo boxes: current selection, -1 for none; an index beyond the list clears the selection.
    virtual int GetComboSel(int nId) = 0;
    virtual void SetComboSel(int nId, int nIndex) = 0;
    virtual void ShowComboDropDown(int nId, bool bShow) = 0;
    // Window text of a control (the HEX path edit).
    virtual std::string GetControlText(int nId) = 0;
    virtual void SetControlText(int nId, const std::string& strText) = 0;
    // Radio buttons.
    virtual void SetCheck(int nId, bool bChecked) = 0;
    virtual void SetFocusTo(int nId) = 0;
    virtual void SetTitle(const std::string& strTitle) = 0;

    // Whether the report of a read and the HEX file are opened in the system's text editor: a
    // window says yes; a host without one gets no editor unless its session asks for it.
    virtual bool OpensEditor() const { return false; }

    // Lets the window repaint (never handle user input) while an operation waits for the programmer.
    virtual void KeepPainting() {}

    // File-open dialog with one filter; true and the full path on OK.
    virtual bool ChooseFile(const std::string& strFilterText, const std::string& strPattern,
                            std::string& strPath) = 0;
    // The small dialogs; true when the user closed them with their OK button.
    virtual bool RunEraseOptions(CEraseOptionsDlg& dlg) = 0;
    virtual bool RunSpiStatus(CSpiStatusDlg& dlg) = 0;

    // The settings of a session (CZelkorDlg::ApplySettings): a host without widgets answers its
    // boxes and small dialogs from them; a window, whose user answers, takes no notice.
    virtual void UseSettings(const CSessionSettings&) {}
    // What such a host wants to hear of a session (bytes on the line, the read's bytes); none.
    virtual CSessionObserver* SessionObserver() { return nullptr; }

    // Ends the application at once (an allocation failure of the status area).
    virtual void ExitApplication(int nCode) = 0;
};
