// The main window: dialog 102 with real controls. It forwards every click to the CZelkorDlg handler
// of the control and shows what CZelkorDlg asks for through CZelkorHost.
#pragma once

#include "app/SessionRecord.h"
#include "app/ZelkorDlg.h"
#include "app/ZelkorHost.h"
#include "platform/SerialDevices.h"

#include <wx/combobox.h>
#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CPictureButton;
class wxMenu;
class CHelpWindow;
class wxEventLoopSource;

class CZelkorWindow : public wxDialog, public CZelkorHost {
public:
    // Builds the window from its layout; nothing runs yet (see StartUp).
    CZelkorWindow();
    ~CZelkorWindow() override;

    CZelkorDlg& Engine() { return *m_pEngine; }
    // Start-up of the engine: COM1, the saved chip and HEX path; a HEX path given here (from the
    // command line) takes the place of the saved one. Set m_szAppDir and m_mapPortDevices of
    // Engine() before.
    void StartUp(const std::string& strHexFile = {});
    // Runs when the window has ended the engine (settings saved, link stopped), before it goes.
    std::function<void()> m_onEnded;
    // Records every byte on the line from now on into strPath (zelkor --record); false when the
    // file cannot be written.
    bool RecordSession(const std::string& strPath);
    CSessionObserver* SessionObserver() override { return m_pRecording.get(); }
    // From now on SIGINT and SIGTERM end the program as the close box does, in every state: a
    // box or dialog up, the start-up's box included, or an operation running (it ends at its
    // next reply wait). A second signal ends the program at once.
    void WatchStopSignals();

    // The control of an id of app/ControlIds.h (nullptr for unknown ids).
    wxWindow* Control(int nId) const;
    CPictureButton* PictureButton(int nId) const;
    wxStaticText* StatusText() const { return m_pStatusText; }
    // The hover effect for the window under the cursor.
    void OnSetCursor(wxWindow* pUnder);
    void ShowAbout();
    void ShowHelp();
    CHelpWindow* HelpWindow() const { return m_pHelp; }

    // The port group's context menu: "assign a device" for the port under the cursor (nPortUnder
    // 1..4), or for each port when the cursor is on the frame (0); then the About item.
    void FillPortMenu(wxMenu& menu, int nPortUnder);
    // The window's own context menu: the HEX file's configuration, then the About item.
    void FillWindowMenu(wxMenu& menu);
    // The configuration words of the HEX file by name, in a small dialog (or a box saying why not).
    void ShowHexConfig();
    // A menu choice of the window's context menus.
    void OnMenuChoice(int nChoice);
    // Lets the user pick or type the device of port nPort (1..4); OK writes it and reselects the port.
    void ChoosePortDevice(int nPort);
    // The devices the dialog offers (tests give their own).
    std::function<std::vector<CSerialDeviceInfo>()> m_listDevices = [] { return ListSerialDevices(); };
    // Typing into the chip combo drops its list (tests that type with SetValue, which moves the
    // focus, turn it off).
    bool m_bDropListOnTyping = true;
    // The COM radio buttons' tool tips: the device behind each, and why the last selection failed.
    void RefreshPortToolTips();
    // Files dropped on the window: one regular readable file goes into the HEX path, as "HEX..."
    // puts it; anything else is refused with a status text. true when taken.
    bool DropHexFiles(const std::vector<std::string>& paths);
    // After an operation that read the HEX file: when the file has changed on disk since it was
    // chosen or last noted, the status area says so once, with the file's time.
    void NoteHexFileChange();

    // CZelkorHost
    int ShowMessageBox(const std::string& strText, unsigned nType) override;
    bool OpensEditor() const override { return true; }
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
    void KeepPainting() override;
    bool ChooseFile(const std::string& strFilterText, const std::string& strPattern,
                    std::string& strPath) override;
    bool RunEraseOptions(CEraseOptionsDlg& dlg) override;
    bool RunSpiStatus(CSpiStatusDlg& dlg) override;
    void ExitApplication(int nCode) override;

private:
    using Handler = void (CZelkorDlg::*)();
    // The HEX path and what the file was when last seen (an invalid time: no such file).
    struct CHexFileStamp {
        std::string strPath;
        wxDateTime time;
        wxULongLong_t llSize = 0;
    };
    static CHexFileStamp HexFileStamp(const std::string& strPath);
    void AcceptDroppedFiles();
    void BindControls();
    void BindCombo(int nId, Handler pfnSelChange, Handler pfnEditChange, Handler pfnCloseUp);
    // Takes what was typed into the combo as its choice (the list's close-up handler); false when
    // nothing typed waits.
    bool TakeTypedChoice(int nId);
    // Id of the combo that is or holds pWindow, 0 for none.
    int ComboId(wxWindow* pWindow) const;
    void BindMotion(wxWindow* pWindow);
    // The window's context menu, on the port group or elsewhere (WindowMenus.cpp).
    void BindContextMenu();
    // 1..4 for the COM radio button at a screen position, 0 for the rest of the port frame, -1 outside.
    int PortAt(const wxPoint& ptScreen) const;
    // Runs one engine handler; operations run to their end on this thread.
    void Run(Handler pfn);
    // The end of an engine handler: the busy cursor goes, input given meanwhile is dropped.
    void EndBusy();
    void OnClose(wxCloseEvent& event);
    // Closes the chip list if it is dropped, with no notification and nothing typed taken.
    void CloseDroppedListsQuietly();
    // Saves the settings, stops the link and runs m_onEnded, once.
    void EndEngine();
    // The engine's interrupt event was signalled (a signal came).
    void OnStopRequest();
    void EndStopSignalWatch();
    // Shows a modal box or dialog; the count tells that the user is being waited for.
    // The busy cursor goes while it runs.
    int ShowModalCounted(wxDialog& dlg);
    // User input to this window (not to boxes and dialogs over it) is dropped during an operation.
    bool DropsInputTo(const wxEvent& event) const;
    void OnCharHook(wxKeyEvent& event);

    std::unique_ptr<CZelkorDlg> m_pEngine;
    std::unique_ptr<CRecordingObserver> m_pRecording;
    std::map<int, wxWindow*> m_controls;
    wxStaticText* m_pStatusText = nullptr;
    wxGauge* m_pProgress = nullptr;
    CHelpWindow* m_pHelp = nullptr;
    int m_nProgressMax = 100;
    int m_nBusy = 0; // engine handlers running (an operation keeps painting meanwhile)
    // The running handler waits for the programmer (it has kept painting): the busy cursor is up.
    bool m_bOperation = false;
    struct CInputFilter;
    std::unique_ptr<CInputFilter> m_pInputFilter;
    bool m_bCloseRequested = false; // the close box was used during an operation
    bool m_bEnded = false;
    int m_nModal = 0; // boxes, dialogs and menus running their own loops
    struct CStopWatch;
    std::unique_ptr<CStopWatch> m_pStopWatch;
    int m_nQuietCombo = 0; // combo changes made for the engine raise no notifications
    // Combos whose edit field holds typed text not yet taken as the choice, with the item that
    // follows that text (-1 for none); cleared when the engine sets a selection or an item is picked.
    std::map<int, int> m_typedSel;
    std::map<int, Handler> m_closeUpHandlers;
    wxLongLong m_llLastPaint = 0;
    CHexFileStamp m_hexStamp;
    std::string m_strStatus; // the status text as given, before it is wrapped to the area
};

// Registers the layouts and the picture buttons' layout handler; once per process.
void InitZelkorResources();
