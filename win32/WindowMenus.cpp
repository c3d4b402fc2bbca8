// The main window's right-click menu and the dialogs it opens: a device for a port, the HEX
// file's configuration, About. The texts are those of the other window front end (app/MenuTexts).
#include "win32/ZelkorWin.h"

#include "app/ControlIds.h"
#include "app/MenuTexts.h"
#include "chips/Catalogue.h"
#include "platform/win32/Text.h"
#include "win32/Layout.h"
#include "win32/WindowUtil.h"

#include <vector>

namespace {

// Builds the right-click menu from what lies under the cursor, and runs the dialog behind the
// chosen item. OnContextMenu asks PortAt for the place, shows the menu, and passes the choice to
// ShowAbout, ShowHexConfig or ChoosePortDevice. The last two lay out their dialogs in memory with
// CTemplate and hand the dialog procedure a state on their own stack, which carries the texts in
// and, for a port, the chosen path out. Both refuse to start while a handler is running. The
// engine resolves and assigns devices and decodes the configuration.
constexpr UINT kIdHexConfig = 17;
// Menu items "assign a device to COMn": kIdAssignPort + n.
constexpr UINT kIdAssignPort = 100;

// A dialog template built in memory (DLGTEMPLATE and its items, WORD by WORD).
class CTemplate {
public:
    // nItems must equal the number of Add calls that follow, as the system reads that many items
    // from the block. The point size and the font name are present because DS_SETFONT is set.
    CTemplate(short cx, short cy, int nItems) {
        AddDword(DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
        AddDword(0);
        m_words.push_back(static_cast<WORD>(nItems));
        AddRect(0, 0, cx, cy);
        m_words.push_back(0); // no menu
        m_words.push_back(0); // the standard class
        m_words.push_back(0); // the title is set at WM_INITDIALOG
        m_words.push_back(8); // points
        AddString(L"MS Shell Dlg");
    }
    // wClass: 0x80 button, 0x81 edit, 0x82 static, 0x83 list box.
    void Add(WORD wClass, DWORD dwStyle, short x, short y, short cx, short cy, int nId) {
        // The header takes 26 words, 13 of them the font name with its NUL, so the first item
        // needs no filler. An item takes 13 words, so the second would start at word 39 and is
        // moved to 40.
        if (m_words.size() % 2 != 0)
            m_words.push_back(0); // items start on a DWORD
        AddDword(dwStyle | WS_CHILD | WS_VISIBLE);
        AddDword(0);
        AddRect(x, y, cx, cy);
        m_words.push_back(static_cast<WORD>(nId));
        // 0xFFFF announces that the next word is a predefined class number and not the start of a
        // class name.
        m_words.push_back(0xFFFF);
        m_words.push_back(wClass);
        m_words.push_back(0); // the text is set at WM_INITDIALOG
        m_words.push_back(0); // no creation data
    }
    // The pointer is into the vector: a later Add may move it, and the object must outlive the
    // dialog call.
    LPCDLGTEMPLATEW Data() const { return reinterpret_cast<LPCDLGTEMPLATEW>(m_words.data()); }

private:
    void AddDword(DWORD dw) {
        // The low word goes first, as a DWORD lies in memory on Windows.
        m_words.push_back(LOWORD(dw));
        m_words.push_back(HIWORD(dw));
    }
    void AddRect(short x, short y, short cx, short cy) {
        for (short n : {x, y, cx, cy})
            m_words.push_back(static_cast<WORD>(n));
    }
    void AddString(const wchar_t* psz) {
        for (; *psz; ++psz)
            m_words.push_back(static_cast<WORD>(*psz));
        m_words.push_back(0);
    }
    std::vector<WORD> m_words;
};

// Id 0 stands for the dialog itself and sets its title.
void SetText(HWND hDlg, int nId, const std::string& strText) {
    SetWindowTextW(nId == 0 ? hDlg : GetDlgItem(hDlg, nId), WideFromUtf8(strText).c_str());
}

enum : int { kIdFirstLabel = 1003, kIdSecondLabel = 1004 };

struct CPortDeviceState {
    CZelkorWin* pWindow;
    int nPort;
    std::string strPath; // the current device in, the chosen one out
    // Kept in the order of the list box rows, so that a row number is an index here.
    std::vector<CSerialDeviceInfo> devices;
};

std::string TrimmedPath(HWND hDlg) {
    std::string str = Utf8FromWide(WindowText(GetDlgItem(hDlg, CZelkorWin::kIdDevicePath)));
    const size_t nFirst = str.find_first_not_of(" \t");
    if (nFirst == std::string::npos)
        return std::string();
    // Blanks inside the path stay. For two spaces, COM3, a space and a tab, the first kept index
    // is 2 and the last 5, so 5 - 2 + 1 = 4 characters are taken.
    return str.substr(nFirst, str.find_last_not_of(" \t") - nFirst + 1);
}

INT_PTR CALLBACK PortDeviceProc(HWND hDlg, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    auto* pState = reinterpret_cast<CPortDeviceState*>(GetWindowLongPtrW(hDlg, DWLP_USER));
    switch (nMsg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        pState = reinterpret_cast<CPortDeviceState*>(lParam);
        SetText(hDlg, 0, PortDeviceTitle(pState->nPort));
        SetText(hDlg, kIdFirstLabel, PortDeviceListLabel());
        SetText(hDlg, kIdSecondLabel, PortDevicePathLabel());
        SetText(hDlg, IDOK, "OK");
        SetText(hDlg, IDCANCEL, Tr("Отмена"));
        // The list box is created without LBS_SORT; sorting would break the match between rows and
        // pState->devices.
        for (const CSerialDeviceInfo& info : pState->devices)
            SendDlgItemMessageW(hDlg, CZelkorWin::kIdDeviceList, LB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(WideFromUtf8(DescribeSerialDevice(info)).c_str()));
        SetText(hDlg, CZelkorWin::kIdDevicePath, pState->strPath);
        SetFocus(GetDlgItem(hDlg, CZelkorWin::kIdDevicePath));
        if (pState->pWindow->m_onDialog)
            pState->pWindow->m_onDialog(hDlg, CZelkorWin::kPortDeviceDialog);
        return FALSE; // the focus is set
    }
    case WM_COMMAND: {
        const int nId = LOWORD(wParam);
        if (nId == CZelkorWin::kIdDeviceList && HIWORD(wParam) == LBN_SELCHANGE) {
            // A device picked in the list goes into the path, where it can still be changed.
            const LRESULT nSel = SendDlgItemMessageW(hDlg, nId, LB_GETCURSEL, 0, 0);
            // No selection gives LB_ERR, which is negative and must be sorted out before the cast
            // to size_t.
            if (nSel >= 0 && static_cast<size_t>(nSel) < pState->devices.size())
                SetText(hDlg, CZelkorWin::kIdDevicePath, pState->devices[static_cast<size_t>(nSel)].strPath);
            return TRUE;
        }
        // Both ways take the text of the edit, not the list row, so a path corrected by hand
        // counts. A double click with an empty path leaves the dialog open; OK closes it, and
        // ChoosePortDevice then assigns nothing.
        if ((nId == CZelkorWin::kIdDeviceList && HIWORD(wParam) == LBN_DBLCLK) || nId == IDOK) {
            pState->strPath = TrimmedPath(hDlg);
            if (nId == IDOK || !pState->strPath.empty())
                EndDialog(hDlg, IDOK);
            return TRUE;
        }
        if (nId == IDCANCEL) {
            EndDialog(hDlg, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

struct CHexConfigState {
    CZelkorWin* pWindow;
    std::string strTitle;
    std::string strTable;
    // Owned by ShowHexConfig; null when the font could not be made, and then the edit keeps the
    // dialog's font.
    HFONT hFont;
};

INT_PTR CALLBACK HexConfigProc(HWND hDlg, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    auto* pState = reinterpret_cast<CHexConfigState*>(GetWindowLongPtrW(hDlg, DWLP_USER));
    switch (nMsg) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        pState = reinterpret_cast<CHexConfigState*>(lParam);
        SetText(hDlg, 0, pState->strTitle);
        SetText(hDlg, IDOK, "OK");
        // The table's columns line up in a fixed-pitch font.
        if (pState->hFont)
            SendDlgItemMessageW(hDlg, CZelkorWin::kIdConfigTable, WM_SETFONT,
                                reinterpret_cast<WPARAM>(pState->hFont), FALSE);
        {
            // An edit breaks lines at CR LF.
            std::string strText;
            // The table comes with bare line feeds: "a\nb" goes into the edit as "a\r\nb".
            for (char c : pState->strTable)
                strText += c == '\n' ? std::string("\r\n") : std::string(1, c);
            SetText(hDlg, CZelkorWin::kIdConfigTable, strText);
        }
        if (pState->pWindow->m_onDialog)
            pState->pWindow->m_onDialog(hDlg, CZelkorWin::kHexConfigDialog);
        return TRUE;
    case WM_COMMAND:
        // Both ways end alike, since the dialog only shows text and its result is not used.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(hDlg, IDOK);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

// Gives 1 to 4 over a port button, 0 elsewhere in the group box around them, and -1 for any other
// place. The buttons are tried first because they lie inside the box. Their ids must be
// consecutive.
int CZelkorWin::PortAt(POINT ptScreen) const {
    for (int nPort = 1; nPort <= 4; ++nPort) {
        RECT rc;
        if (GetWindowRect(Control(IDC_COM1 + nPort - 1), &rc) && PtInRect(&rc, ptScreen))
            return nPort;
    }
    // The group box around the port buttons.
    RECT rcCom1;
    if (!GetWindowRect(Control(IDC_COM1), &rcCom1))
        return -1;
    // The group box is found by its position: it is the one that holds the top left corner of the
    // COM1 button.
    for (HWND h = GetWindow(m_hWnd, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if ((GetWindowLongW(h, GWL_STYLE) & BS_TYPEMASK) != BS_GROUPBOX)
            continue;
        wchar_t szClass[16] = {};
        GetClassNameW(h, szClass, 16);
        RECT rc;
        POINT ptCom1 = {rcCom1.left, rcCom1.top};
        // The class is checked too, because the same style bits mean other things elsewhere: a
        // static control with SS_BLACKFRAME has the same value 7 as BS_GROUPBOX.
        if (lstrcmpiW(szClass, L"Button") == 0 && GetWindowRect(h, &rc) && PtInRect(&rc, ptCom1))
            return PtInRect(&rc, ptScreen) ? 0 : -1;
    }
    return -1;
}

void CZelkorWin::OnContextMenu(POINT ptScreen) {
    // The menu key and Shift+F10 send -1, -1 instead of a position. The menu then opens near the
    // window's top left corner and offers the general items, as no port is pointed at.
    const bool bFromKeys = ptScreen.x == -1 && ptScreen.y == -1;
    if (bFromKeys) {
        RECT rc;
        GetWindowRect(m_hWnd, &rc);
        ptScreen = {rc.left + 20, rc.top + 40};
    }
    const int nPortUnder = bFromKeys ? -1 : PortAt(ptScreen);
    HMENU hMenu = CreatePopupMenu();
    if (!hMenu)
        return;
    if (nPortUnder >= 0) {
        // Over the group box (0) all four ports are listed; over COM3 just the item with id 100 +
        // 3 = 103.
        for (int nPort = 1; nPort <= 4; ++nPort)
            if (nPortUnder == 0 || nPortUnder == nPort)
                AppendMenuW(hMenu, MF_STRING, kIdAssignPort + static_cast<UINT>(nPort),
                            WideFromUtf8(AssignPortMenuText(nPort)).c_str());
    } else {
        AppendMenuW(hMenu, MF_STRING, kIdHexConfig, WideFromUtf8(HexConfigMenuText()).c_str());
    }
    AppendMenuW(hMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(hMenu, MF_STRING, IDM_ABOUTBOX, WideFromUtf8(kMenuAbout).c_str());
    // The menu runs its own message loop, so it is counted as modal like a box. TPM_RETURNCMD
    // makes the call return the chosen id instead of posting WM_COMMAND.
    const int nChoice = ShowModalCounted([&] {
        if (m_chooseMenuItem)
            return m_chooseMenuItem(hMenu);
        return static_cast<int>(TrackPopupMenu(hMenu, TPM_RETURNCMD | TPM_RIGHTBUTTON, ptScreen.x, ptScreen.y,
                                               0, m_hWnd, nullptr));
    });
    DestroyMenu(hMenu);
    // A menu closed without a choice gives 0, which matches no branch; a new item's id must
    // therefore not be 0.
    const UINT nId = static_cast<UINT>(nChoice);
    if (nId == IDM_ABOUTBOX)
        ShowAbout();
    else if (nId == kIdHexConfig)
        ShowHexConfig();
    else if (nId > kIdAssignPort && nId <= kIdAssignPort + 4)
        ChoosePortDevice(static_cast<int>(nId - kIdAssignPort));
}

void CZelkorWin::ChoosePortDevice(int nPort) {
    if (m_nBusy || nPort < 1 || nPort > 4)
        return;
    // The path starts as the device now resolved for the port, so OK without a change assigns that
    // same device. A set m_listDevices supplies the list instead of the system.
    CPortDeviceState state = {this, nPort, m_pEngine->ResolvePortDevice("COM" + std::to_string(nPort)),
                              m_listDevices ? m_listDevices() : ListSerialDevices()};
    // Sizes are in dialog units. The margin is 7, and the right edges agree: 7 + 246 = 203 + 50 =
    // 253.
    CTemplate dlg(260, 150, 6);
    dlg.Add(0x82, SS_LEFT | SS_NOPREFIX, 7, 7, 246, 9, kIdFirstLabel);
    dlg.Add(0x83, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 7, 18, 246, 66,
            kIdDeviceList);
    dlg.Add(0x82, SS_LEFT | SS_NOPREFIX, 7, 90, 246, 9, kIdSecondLabel);
    dlg.Add(0x81, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 101, 246, 13, kIdDevicePath);
    dlg.Add(0x80, BS_DEFPUSHBUTTON | WS_TABSTOP, 149, 126, 50, 14, IDOK);
    dlg.Add(0x80, BS_PUSHBUTTON | WS_TABSTOP, 203, 126, 50, 14, IDCANCEL);
    const int nResult = ShowModalCounted([&] {
        return static_cast<int>(DialogBoxIndirectParamW(Instance(), dlg.Data(), m_hWnd, &PortDeviceProc,
                                                        reinterpret_cast<LPARAM>(&state)));
    });
    if (nResult != IDOK || state.strPath.empty())
        return;
    // While the counter is up, Run starts no other handler, and a close request is just noted in
    // m_bCloseRequested. It is therefore looked at below, last of all, because OnClose destroys
    // the window that the tips need.
    ++m_nBusy;
    m_pEngine->AssignPortDevice(nPort, state.strPath);
    EndBusy();
    RefreshPortToolTips();
    if (m_bCloseRequested)
        OnClose();
}

void CZelkorWin::ShowHexConfig() {
    if (m_nBusy)
        return;
    std::vector<CConfigLine> lines;
    const EConfigDecode result = m_pEngine->DecodeHexFileConfig(lines);
    const int nChip = m_pEngine->m_nChipIndex;
    // Without a decoded configuration there is no table to show; the reason appears in a message
    // box with the file's name from the edit.
    if (result != EConfigDecode::kDecoded) {
        ShowMessageBox(HexConfigResultText(result, nChip, GetControlText(IDC_HEX_EDIT)), kBoxOk);
        return;
    }
    // The negative height, -13, asks for a character height of 13 pixels rather than a cell
    // height.
    CHexConfigState state = {
        this, HexConfigTitle(ChipRow(nChip).pszName), FormatConfigTable(lines, HexConfigMissingText()),
        CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Courier New")};
    CTemplate dlg(420, 200, 2);
    dlg.Add(0x81,
            ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | ES_AUTOVSCROLL | WS_BORDER | WS_VSCROLL |
                WS_HSCROLL | WS_TABSTOP,
            7, 7, 406, 164, kIdConfigTable);
    dlg.Add(0x80, BS_DEFPUSHBUTTON | WS_TABSTOP, 363, 178, 50, 14, IDOK);
    ShowModalCounted([&] {
        return static_cast<int>(DialogBoxIndirectParamW(Instance(), dlg.Data(), m_hWnd, &HexConfigProc,
                                                        reinterpret_cast<LPARAM>(&state)));
    });
    // An edit does not own the font given by WM_SETFONT, so it is deleted here, once the dialog
    // that used it is gone.
    if (state.hFont)
        DeleteObject(state.hFont);
}
