// The main window on Windows: dialog 102 of zelkor.rc with the native controls. It forwards every
// click and combo notification to the CZelkorDlg handler of the control and shows what CZelkorDlg
// asks for through CZelkorHost.
#pragma once

#include "app/SessionRecord.h"
#include "app/ZelkorDlg.h"
#include "app/ZelkorHost.h"
#include "platform/SerialDevices.h"

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CZelkorWin : public CZelkorHost {
public:
    CZelkorWin();
    ~CZelkorWin() override;
    CZelkorWin(const CZelkorWin&) = delete;
    CZelkorWin& operator=(const CZelkorWin&) = delete;

    CZelkorDlg& Engine() { return *m_pEngine; }
    // zelkor.exe --record FILE: every byte of the session into FILE, each operation with the
    // command line that runs it again; false when the file cannot be written.
    bool RecordSession(const std::string& strPath);
    CSessionObserver* SessionObserver() override { return m_pRecording.get(); }
    // Creates the window from its template (hidden); nothing runs yet. false when it cannot.
    bool Create();
    // Start-up of the engine (COM1, the saved chip and HEX path), then the window shows. Set
    // m_szAppDir and m_mapPortDevices of Engine() before. A HEX file given (zelkor.exe FILE.hex)
    // takes the place of the saved path in the HEX field.
    void StartUp(const std::string& strHexFile = std::string());
    // The message loop until the window has ended; the exit code.
    int RunMessageLoop();
    HWND Window() const { return m_hWnd; }
    HWND Control(int nId) const { return GetDlgItem(m_hWnd, nId); }
    // Runs when the window has ended the engine (settings saved, link stopped), before it goes.
    std::function<void()> m_onEnded;
    // The program ends when the window goes (not so in tests, which pump the messages themselves).
    bool m_bQuitOnDestroy = true;
    // Closing the console, Ctrl+C and Ctrl+Break end the program as the close box does.
    void WatchConsole();
    bool HasEnded() const { return m_bEnded; }

    // Test hooks. A set m_answerBox answers the message boxes instead of the user (the box is
    // not shown); m_onDialog sees each small dialog (About, erase options, SPI STATUS) once it
    // has been initialised, with the template id.
    std::function<int(const std::string& strText, unsigned nType)> m_answerBox;
    std::function<void(HWND hDlg, int nTemplateId)> m_onDialog;
    // A set m_chooseMenuItem picks from the right-click menu instead of the user (the menu is
    // not shown): the id chosen, 0 for none.
    std::function<int(HMENU hMenu)> m_chooseMenuItem;
    // The serial devices the port device dialog lists.
    std::function<std::vector<CSerialDeviceInfo>()> m_listDevices;
    // The dialogs built in memory, as m_onDialog names them, and their controls.
    static constexpr int kPortDeviceDialog = 190;
    static constexpr int kHexConfigDialog = 191;
    static constexpr int kIdDeviceList = 1001;
    static constexpr int kIdDevicePath = 1002;
    static constexpr int kIdConfigTable = 1005;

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

    // The status text control (hidden while the status area is empty).
    HWND StatusText() const { return m_hStatusText; }
    HWND ToolTip() const { return m_hToolTip; }
    // The port buttons' tool tips: the device each port stands for, and why the port picked last
    // did not open.
    void RefreshPortToolTips();
    // The hover effect for the window under the cursor.
    void OnSetCursor(HWND hUnder);
    void ShowAbout();
    // The right-click menu at a point of the screen ((-1, -1): opened from the keyboard): on the
    // port buttons a device for a port, elsewhere the HEX file's configuration; About in both.
    void OnContextMenu(POINT ptScreen);
    // Which port button a point of the screen is on (1..4), 0 on the ports' frame, else -1.
    int PortAt(POINT ptScreen) const;
    // The dialog that points COMn at a device; the choice is saved with the settings.
    void ChoosePortDevice(int nPort);
    // The configuration words of the HEX file decoded for the chip, or a box why they cannot be.
    void ShowHexConfig();
    // Opens the help page next to the program; a box with the reason when it is missing or the
    // system cannot open it.
    void ShowHelp();
    std::wstring HelpPagePath() const;
    // Runs a small dialog of zelkor.rc modally over the window; its result.
    INT_PTR RunSmallDialog(int nTemplateId, DLGPROC pfnProc, LPARAM lParam);
    // The message that the engine's interrupt event was signalled.
    static constexpr UINT kStopRequest = WM_APP + 1;

private:
    using Handler = void (CZelkorDlg::*)();
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT nMsg, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnCommand(int nId, int nCode);
    void OnDrawItem(const DRAWITEMSTRUCT& item);
    // bAsk: the user closes (the close box, Esc); during an operation they are asked whether to stop it.
    void OnClose(bool bAsk = false);
    void OnStopRequest();
    // Runs one engine handler; operations run to their end on this thread.
    void Run(Handler pfn);
    void EndBusy();
    void EndEngine();
    void LoadPictures();
    // User input to this window, which an operation drops.
    bool IsInputToWindow(const MSG& msg) const;
    int ShowModalCounted(const std::function<int()>& fnShow);

    std::unique_ptr<CZelkorDlg> m_pEngine;
    std::unique_ptr<CRecordingObserver> m_pRecording;
    HWND m_hWnd = nullptr;
    HWND m_hStatusText = nullptr;
    HWND m_hToolTip = nullptr;
    HICON m_hIcon = nullptr;
    HICON m_hSmallIcon = nullptr;
    HBRUSH m_hGreyBrush = nullptr;
    // Pictures of each picture button by kind: 'U' normal, 'D' pushed, 'X' disabled.
    std::map<int, std::map<char, HBITMAP>> m_pictures;
    int m_nBusy = 0;
    bool m_bOperation = false;
    bool m_bCloseRequested = false;
    bool m_bEnded = false;
    int m_nModal = 0;
    DWORD m_dwLastPaint = 0;
};

// Registers the common controls the window uses (the manifest selects their version 6).
void InitZelkorControls();

// The MessageBoxW style of a box type of CZelkorHost.
UINT MessageBoxStyle(unsigned nType);

// The caption of every box: the program's file name without its extension.
std::wstring ProgramCaption();
