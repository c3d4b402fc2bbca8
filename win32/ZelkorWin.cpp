#include "win32/ZelkorWin.h"

#include "app/ControlIds.h"
#include "app/Operations.h"
#include "chips/Catalogue.h"
#include "ops/EraseOptionsDlg.h"
#include "ops/SpiStatusDlg.h"
#include "platform/win32/Text.h"
#include "win32/Layout.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <cstdlib>
#include <vector>

namespace {

// Hints of the buttons that are no operation; the operations bring their own.
const struct {
    int nId;
    const char* pszText;
} kToolTips[] = {
    {IDC_OPEN_HEX, "Открыть HEX файл для чтения и редактирования"},
    {IDC_CHOOSE_HEX, "Открыть HEX файл для сверки или загрузки"},
};

// The picture buttons: every operation's and Help.
std::vector<int> PictureButtons() {
    std::vector<int> ids;
    for (const COperation& row : Operations())
        ids.push_back(row.nControlId);
    ids.push_back(ID_HELP);
    return ids;
}

// The status area inside its frame, in dialog units: the pixel rectangle (120, 76)-(407, 233) of
// the template's font (6 x 13 base units), kept in dialog units so that it fits any font.
const RECT kStatusArea = {80, 47, 80 + 191, 47 + 96};

const COLORREF kWindowGrey = RGB(192, 192, 192);

// Some time between two paint-only message pumps, so that waits byte by byte stay cheap.
const DWORD kPaintIntervalMs = 40;

struct CComboHandlers {
    int nId;
    void (CZelkorDlg::*pfnSelChange)();
    void (CZelkorDlg::*pfnEditChange)();
    void (CZelkorDlg::*pfnCloseUp)();
};
const CComboHandlers kComboHandlers[] = {
    {IDC_CHIP_COMBO, &CZelkorDlg::OnChipSelChange, &CZelkorDlg::OnChipEditChange, &CZelkorDlg::OnChipCloseUp},
    {IDC_VDD_COMBO, &CZelkorDlg::OnVddSelChange, &CZelkorDlg::OnVddEditChange, &CZelkorDlg::OnVddCloseUp},
};

const struct {
    int nId;
    void (CZelkorDlg::*pfn)();
} kButtonHandlers[] = {
    {IDC_AJSTLIST, &CZelkorDlg::OnAjstList}, {IDC_COM1, &CZelkorDlg::OnCom1},
    {IDC_COM2, &CZelkorDlg::OnCom2},         {IDC_COM3, &CZelkorDlg::OnCom3},
    {IDC_COM4, &CZelkorDlg::OnCom4},         {IDC_CHOOSE_HEX, &CZelkorDlg::OnChooseHex},
    {IDC_OPEN_HEX, &CZelkorDlg::OnOpenHex},
};

// The window that the console's close and Ctrl+C end, and the event set once it has ended.
CZelkorWin* g_pConsoleWindow = nullptr;
HANDLE g_hWindowEnded = nullptr;

BOOL WINAPI OnConsoleControl(DWORD dwType) {
    CZelkorWin* pWindow = g_pConsoleWindow;
    if (!pWindow)
        return FALSE;
    pWindow->Engine().Interrupt();
    PostMessageW(pWindow->Window(), CZelkorWin::kStopRequest, 0, 0);
    // The process ends when this returns from a close of the console: the window gets the time
    // to save the settings and stop the link first.
    if (dwType == CTRL_CLOSE_EVENT || dwType == CTRL_LOGOFF_EVENT || dwType == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(g_hWindowEnded, 4000);
    return TRUE;
}

HINSTANCE Instance() {
    return GetModuleHandleW(nullptr);
}

std::wstring WindowText(HWND hWnd) {
    std::wstring wstr(static_cast<size_t>(GetWindowTextLengthW(hWnd)) + 1, L'\0');
    wstr.resize(static_cast<size_t>(GetWindowTextW(hWnd, wstr.data(), static_cast<int>(wstr.size()))));
    return wstr;
}

struct CSmallDialogState {
    CZelkorWin* pWindow;
    int nTemplateId;
    const int* pIds; // the check boxes
    int* pFlags[9];  // their flags, written on OK
    int nCount;
};

INT_PTR CALLBACK SmallDialogProc(HWND hDlg, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    auto* pState = reinterpret_cast<CSmallDialogState*>(GetWindowLongPtrW(hDlg, DWLP_USER));
    switch (nMsg) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        pState = reinterpret_cast<CSmallDialogState*>(lParam);
        // Every showing starts with all boxes clear.
        for (int i = 0; i < pState->nCount; ++i)
            CheckDlgButton(hDlg, pState->pIds[i], BST_UNCHECKED);
        if (pState->pWindow->m_onDialog)
            pState->pWindow->m_onDialog(hDlg, pState->nTemplateId);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            // The boxes reach the flags only through OK; Esc and the close box leave them.
            for (int i = 0; i < pState->nCount; ++i)
                *pState->pFlags[i] = IsDlgButtonChecked(hDlg, pState->pIds[i]) == BST_CHECKED ? 1 : 0;
            EndDialog(hDlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(hDlg, IDCANCEL);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

} // namespace

void InitZelkorControls() {
    INITCOMMONCONTROLSEX init = {sizeof(init), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&init);
}

UINT MessageBoxStyle(unsigned nType) {
    UINT nStyle = MB_ICONEXCLAMATION | MB_TASKMODAL;
    if ((nType & 0xF) == kBoxOkCancel) {
        nStyle |= MB_OKCANCEL;
        if (nType & kBoxDefButton2)
            nStyle |= MB_DEFBUTTON2;
    } else {
        nStyle |= MB_OK;
    }
    return nStyle;
}

std::wstring ProgramCaption() {
    wchar_t szPath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    std::wstring wstr = szPath;
    const size_t nSlash = wstr.find_last_of(L"\\/");
    if (nSlash != std::wstring::npos)
        wstr.erase(0, nSlash + 1);
    const size_t nDot = wstr.rfind(L'.');
    if (nDot != std::wstring::npos && nDot > 0)
        wstr.erase(nDot);
    return wstr;
}

CZelkorWin::CZelkorWin()
    : m_pEngine(std::make_unique<CZelkorDlg>(this)), m_hGreyBrush(CreateSolidBrush(kWindowGrey)) {}

CZelkorWin::~CZelkorWin() {
    if (g_pConsoleWindow == this)
        g_pConsoleWindow = nullptr;
    // The engine stops its threads while the controls it talks to still exist.
    m_pEngine.reset();
    if (m_hWnd)
        DestroyWindow(m_hWnd);
    for (auto& [nId, pictures] : m_pictures)
        for (auto& [chKind, hBitmap] : pictures)
            DeleteObject(hBitmap);
    DeleteObject(m_hGreyBrush);
}

bool CZelkorWin::Create() {
    InitZelkorControls();
    m_hWnd = CreateDialogParamW(Instance(), MAKEINTRESOURCEW(IDD_ZELKOR_DIALOG), nullptr, &DialogProc,
                                reinterpret_cast<LPARAM>(this));
    return m_hWnd != nullptr;
}

void CZelkorWin::StartUp() {
    // The start-up may wait for the user (a message box): a close request meanwhile waits for it.
    ++m_nBusy;
    m_pEngine->OnInitDialog();
    EndBusy();
    ShowWindow(m_hWnd, SW_SHOW);
    UpdateWindow(m_hWnd);
    if (m_bCloseRequested) {
        OnClose();
        return;
    }
    // As a dialog does after its initialisation: the first tab stop takes the keyboard focus.
    SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(ID_HELP)), TRUE);
}

int CZelkorWin::RunMessageLoop() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (m_hWnd && IsDialogMessageW(m_hWnd, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

void CZelkorWin::WatchConsole() {
    if (!g_hWindowEnded)
        g_hWindowEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_pConsoleWindow = this;
    SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
}

INT_PTR CALLBACK CZelkorWin::DialogProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    if (nMsg == WM_INITDIALOG) {
        SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
        auto* pThis = reinterpret_cast<CZelkorWin*>(lParam);
        pThis->m_hWnd = hWnd;
    }
    auto* pThis = reinterpret_cast<CZelkorWin*>(GetWindowLongPtrW(hWnd, DWLP_USER));
    return pThis ? pThis->OnMessage(nMsg, wParam, lParam) : FALSE;
}

INT_PTR CZelkorWin::OnMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) {
    switch (nMsg) {
    case WM_INITDIALOG:
        OnInitDialog();
        return FALSE; // the focus is set by StartUp
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_DRAWITEM:
        OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_SETCURSOR:
        OnSetCursor(reinterpret_cast<HWND>(wParam));
        return FALSE; // the default handling sets the cursor
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
            ShowAbout();
            return TRUE;
        }
        return FALSE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        // The window's grey, on which the pictures are drawn.
        SetBkColor(reinterpret_cast<HDC>(wParam), kWindowGrey);
        return reinterpret_cast<INT_PTR>(m_hGreyBrush);
    case WM_QUERYDRAGICON:
        return reinterpret_cast<INT_PTR>(m_hIcon);
    case WM_CLOSE:
        OnClose();
        return TRUE;
    case kStopRequest:
        OnStopRequest();
        return TRUE;
    case WM_DESTROY:
        m_hWnd = nullptr;
        if (m_bQuitOnDestroy)
            PostQuitMessage(0);
        return TRUE;
    default:
        return FALSE;
    }
}

void CZelkorWin::OnInitDialog() {
    if (HMENU hMenu = GetSystemMenu(m_hWnd, FALSE)) {
        wchar_t szAbout[64] = {};
        if (LoadStringW(Instance(), IDS_ABOUTBOX, szAbout, 64) > 0) {
            AppendMenuW(hMenu, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(hMenu, MF_STRING, IDM_ABOUTBOX, szAbout);
        }
    }
    m_hIcon = static_cast<HICON>(LoadImageW(Instance(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                            GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    m_hSmallIcon =
        static_cast<HICON>(LoadImageW(Instance(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));

    HWND hChips = Control(IDC_CHIP_COMBO);
    for (int i = 0; i < kChipCount; ++i)
        SendMessageW(hChips, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(WideFromUtf8(ChipRow(i).pszName).c_str()));
    for (const char* pszItem : TemplateComboItems(IDC_VDD_COMBO))
        SendDlgItemMessageW(m_hWnd, IDC_VDD_COMBO, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(WideFromUtf8(pszItem).c_str()));

    LoadPictures();

    RECT rcStatus = kStatusArea;
    MapDialogRect(m_hWnd, &rcStatus);
    m_hStatusText = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_LEFT | SS_NOPREFIX, rcStatus.left,
                                    rcStatus.top, rcStatus.right - rcStatus.left,
                                    rcStatus.bottom - rcStatus.top, m_hWnd, nullptr, Instance(), nullptr);
    SendMessageW(m_hStatusText, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 FALSE);
    // In front of the frame that holds it.
    SetWindowPos(m_hStatusText, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    m_hToolTip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr, Instance(), nullptr);
    auto addToolTip = [this](int nId, const char* pszText) {
        std::wstring wstrText = WideFromUtf8(pszText);
        TOOLINFOW info = {};
        info.cbSize = sizeof(info);
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = m_hWnd;
        info.uId = reinterpret_cast<UINT_PTR>(Control(nId));
        info.lpszText = wstrText.data();
        SendMessageW(m_hToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    };
    for (const COperation& row : Operations())
        addToolTip(row.nControlId, row.pszToolTip);
    for (const auto& t : kToolTips)
        addToolTip(t.nId, t.pszText);
    SendMessageW(m_hToolTip, TTM_ACTIVATE, TRUE, 0);
}

void CZelkorWin::LoadPictures() {
    for (int nId : PictureButtons()) {
        HWND hButton = Control(nId);
        const std::wstring wstrCaption = WindowText(hButton);
        for (char chKind : {'U', 'D', 'X'}) {
            const std::wstring wstrName = wstrCaption + static_cast<wchar_t>(chKind);
            if (HBITMAP hBitmap = LoadBitmapW(Instance(), wstrName.c_str()))
                m_pictures[nId][chKind] = hBitmap;
        }
        // The button takes the size of its normal picture.
        BITMAP bm = {};
        auto it = m_pictures[nId].find('U');
        if (it != m_pictures[nId].end() && GetObjectW(it->second, sizeof(bm), &bm))
            SetWindowPos(hButton, nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER);
    }
}

void CZelkorWin::OnDrawItem(const DRAWITEMSTRUCT& item) {
    auto itButton = m_pictures.find(static_cast<int>(item.CtlID));
    if (itButton == m_pictures.end())
        return;
    const auto& pictures = itButton->second;
    char chKind = 'U';
    if ((item.itemState & ODS_DISABLED) && pictures.count('X'))
        chKind = 'X';
    else if ((item.itemState & ODS_SELECTED) && pictures.count('D'))
        chKind = 'D';
    auto it = pictures.find(chKind);
    if (it == pictures.end())
        return;
    HDC hMem = CreateCompatibleDC(item.hDC);
    HGDIOBJ hOld = SelectObject(hMem, it->second);
    BITMAP bm = {};
    GetObjectW(it->second, sizeof(bm), &bm);
    // A smaller picture (the disabled one) leaves the rest of the button in the window's grey.
    FillRect(item.hDC, &item.rcItem, m_hGreyBrush);
    BitBlt(item.hDC, item.rcItem.left, item.rcItem.top, bm.bmWidth, bm.bmHeight, hMem, 0, 0, SRCCOPY);
    SelectObject(hMem, hOld);
    DeleteDC(hMem);
}

void CZelkorWin::OnSetCursor(HWND hUnder) {
    auto setPushed = [](HWND hButton, bool bPushed) {
        const bool bNow = (SendMessageW(hButton, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
        if (bNow != bPushed)
            SendMessageW(hButton, BM_SETSTATE, bPushed, 0);
    };
    // "Read" keeps its state while it has the keyboard focus and the cursor is over it.
    HWND hRead = Control(IDC_READ);
    if (hUnder == hRead) {
        if (!(SendMessageW(hRead, BM_GETSTATE, 0, 0) & BST_FOCUS))
            setPushed(hRead, true);
    } else {
        setPushed(hRead, false);
    }
    for (const COperation& row : Operations())
        if (row.nControlId != IDC_READ)
            setPushed(Control(row.nControlId), hUnder == Control(row.nControlId));
}

void CZelkorWin::OnCommand(int nId, int nCode) {
    if (nId == IDOK || nId == IDCANCEL) {
        // Esc, and Enter with no push button focused, end the window as the close box does.
        OnClose();
        return;
    }
    if (nId == ID_HELP && nCode == BN_CLICKED) {
        ShowHelp();
        return;
    }
    for (const CComboHandlers& combo : kComboHandlers) {
        if (combo.nId != nId)
            continue;
        if (nCode == CBN_SELCHANGE)
            Run(combo.pfnSelChange);
        else if (nCode == CBN_EDITCHANGE)
            Run(combo.pfnEditChange);
        else if (nCode == CBN_CLOSEUP)
            Run(combo.pfnCloseUp);
        return;
    }
    if (nCode != BN_CLICKED)
        return;
    if (const COperation* pOperation = FindOperationByControl(nId))
        Run(pOperation->pfnHandler);
    for (const auto& button : kButtonHandlers)
        if (button.nId == nId)
            Run(button.pfn);
}

void CZelkorWin::Run(Handler pfn) {
    // Nothing starts inside a running handler, and nothing is kept for later: what the user did
    // meanwhile was not meant for the window as it will be afterwards.
    if (m_bEnded || m_nBusy)
        return;
    ++m_nBusy;
    (m_pEngine.get()->*pfn)();
    EndBusy();
    if (m_bCloseRequested)
        OnClose();
}

void CZelkorWin::EndBusy() {
    if (m_bOperation) {
        // Clicks and keys given during the last stretch of the operation go as well.
        m_dwLastPaint = 0;
        KeepPainting();
        m_bOperation = false;
    }
    --m_nBusy;
}

bool CZelkorWin::IsInputToWindow(const MSG& msg) const {
    const bool bInput = (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
                        (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST);
    return bInput && msg.hwnd && (msg.hwnd == m_hWnd || IsChild(m_hWnd, msg.hwnd));
}

void CZelkorWin::KeepPainting() {
    if (m_nBusy)
        m_bOperation = true;
    const DWORD dwNow = GetTickCount();
    if (m_dwLastPaint != 0 && dwNow - m_dwLastPaint < kPaintIntervalMs)
        return;
    m_dwLastPaint = dwNow ? dwNow : 1;
    if (m_hWnd)
        UpdateWindow(m_hWnd);
    // Window messages (painting, moves, the close box) are handled; clicks and keys to this
    // window are taken from the queue and dropped, so that they do not act once it ends.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (m_bOperation && !m_nModal && IsInputToWindow(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void CZelkorWin::OnClose() {
    if (m_nBusy) {
        // The operation ends first; the window closes right after it.
        m_bCloseRequested = true;
        return;
    }
    EndEngine();
    if (m_hWnd)
        DestroyWindow(m_hWnd);
}

void CZelkorWin::EndEngine() {
    if (m_bEnded)
        return;
    m_bEnded = true;
    m_pEngine->OnDestroy();
    if (m_onEnded)
        m_onEnded();
    if (g_pConsoleWindow == this && g_hWindowEnded)
        SetEvent(g_hWindowEnded);
}

void CZelkorWin::OnStopRequest() {
    if (m_nModal) {
        // A box or dialog runs its own loop and the handler below it waits for the user's
        // answer: the program ends from here, after the same end as the close box.
        EndEngine();
        std::exit(0);
    }
    // An operation that runs ends at its next reply wait (the interrupt event), and the close
    // waits for it.
    OnClose();
}

int CZelkorWin::ShowModalCounted(const std::function<int()>& fnShow) {
    ++m_nModal;
    const int nResult = fnShow();
    --m_nModal;
    return nResult;
}

INT_PTR CZelkorWin::RunSmallDialog(int nTemplateId, DLGPROC pfnProc, LPARAM lParam) {
    return ShowModalCounted([&] {
        return static_cast<int>(
            DialogBoxParamW(Instance(), MAKEINTRESOURCEW(nTemplateId), m_hWnd, pfnProc, lParam));
    });
}

void CZelkorWin::ShowAbout() {
    CSmallDialogState state = {this, IDD_ABOUTBOX, nullptr, {}, 0};
    RunSmallDialog(IDD_ABOUTBOX, &SmallDialogProc, reinterpret_cast<LPARAM>(&state));
}

void CZelkorWin::ShowHelp() {
    // The help page lies next to the program.
    wchar_t szPath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    std::wstring wstrPage = szPath;
    const size_t nSlash = wstrPage.find_last_of(L"\\/");
    wstrPage.erase(nSlash == std::wstring::npos ? 0 : nSlash + 1);
    wstrPage += L"zelkor_ru.html";
    ShellExecuteW(m_hWnd, L"open", wstrPage.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

int CZelkorWin::ShowMessageBox(const std::string& strText, unsigned nType) {
    // The program is ending: the operation unwinds without asking anything.
    if (m_pEngine->IsInterrupted())
        return kAnswerCancel;
    if (m_answerBox)
        return m_answerBox(strText, nType);
    const std::wstring wstrText = WideFromUtf8(strText);
    const std::wstring wstrCaption = ProgramCaption();
    const int nAnswer = ShowModalCounted(
        [&] { return MessageBoxW(m_hWnd, wstrText.c_str(), wstrCaption.c_str(), MessageBoxStyle(nType)); });
    return nAnswer == IDOK ? kAnswerOk : kAnswerCancel;
}

void CZelkorWin::ShowStatusText(const std::string& strText) {
    SetWindowTextW(m_hStatusText, WideFromUtf8(strText).c_str());
    ShowWindow(m_hStatusText, SW_SHOWNA);
    // Painted at once: an operation does not return to the message loop until it ends.
    m_dwLastPaint = 0;
    KeepPainting();
}

void CZelkorWin::ClearStatusText() {
    SetWindowTextW(m_hStatusText, L"");
    ShowWindow(m_hStatusText, SW_HIDE);
}

void CZelkorWin::SetProgressRange(int nMin, int nMax) {
    SendDlgItemMessageW(m_hWnd, IDC_PROGRESS, PBM_SETRANGE32, static_cast<WPARAM>(nMin), nMax);
}

void CZelkorWin::SetProgressPos(int nPos) {
    SendDlgItemMessageW(m_hWnd, IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(nPos), 0);
    KeepPainting();
}

void CZelkorWin::EnableControl(int nId, bool bEnable) {
    if (HWND h = Control(nId))
        EnableWindow(h, bEnable);
}

bool CZelkorWin::IsControlEnabled(int nId) {
    HWND h = Control(nId);
    return h && IsWindowEnabled(h);
}

int CZelkorWin::GetComboSel(int nId) {
    const LRESULT nSel = SendDlgItemMessageW(m_hWnd, nId, CB_GETCURSEL, 0, 0);
    return nSel == CB_ERR ? -1 : static_cast<int>(nSel);
}

void CZelkorWin::SetComboSel(int nId, int nIndex) {
    // An index beyond the list clears the selection and the edit field.
    SendDlgItemMessageW(m_hWnd, nId, CB_SETCURSEL, static_cast<WPARAM>(nIndex), 0);
}

void CZelkorWin::ShowComboDropDown(int nId, bool bShow) {
    if (IsWindowVisible(m_hWnd))
        SendDlgItemMessageW(m_hWnd, nId, CB_SHOWDROPDOWN, bShow, 0);
}

std::string CZelkorWin::GetControlText(int nId) {
    HWND h = Control(nId);
    return h ? Utf8FromWide(WindowText(h)) : std::string();
}

void CZelkorWin::SetControlText(int nId, const std::string& strText) {
    if (HWND h = Control(nId))
        SetWindowTextW(h, WideFromUtf8(strText).c_str());
}

void CZelkorWin::SetCheck(int nId, bool bChecked) {
    if (bChecked && nId >= IDC_COM1 && nId <= IDC_COM4)
        CheckRadioButton(m_hWnd, IDC_COM1, IDC_COM4, nId);
    else
        CheckDlgButton(m_hWnd, nId, bChecked ? BST_CHECKED : BST_UNCHECKED);
}

void CZelkorWin::SetFocusTo(int nId) {
    if (HWND h = Control(nId))
        SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(h), TRUE);
}

void CZelkorWin::SetTitle(const std::string& strTitle) {
    SetWindowTextW(m_hWnd, WideFromUtf8(strTitle).c_str());
}

bool CZelkorWin::ChooseFile(const std::string& strFilterText, const std::string& strPattern,
                            std::string& strPath) {
    if (m_pEngine->IsInterrupted())
        return false;
    // One filter: its text and its pattern, each ended by a NUL, and a NUL after the last.
    std::wstring wstrFilter = WideFromUtf8(strFilterText);
    wstrFilter += L'\0';
    wstrFilter += WideFromUtf8(strPattern);
    wstrFilter += L'\0';
    wchar_t szFile[MAX_PATH] = {};
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = wstrFilter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = szFile;
    ofn.nMaxFile = MAX_PATH;
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER;
    if (!ShowModalCounted([&] { return static_cast<int>(GetOpenFileNameW(&ofn)); }))
        return false;
    strPath = Utf8FromWide(szFile);
    return true;
}

bool CZelkorWin::RunEraseOptions(CEraseOptionsDlg& dlg) {
    if (m_pEngine->IsInterrupted())
        return false;
    CSmallDialogState state = {
        this, IDD_ERASE_OPTIONS, CEraseOptionsDlg::kCheckIds, {}, CEraseOptionsDlg::kFlagCount};
    for (int i = 0; i < CEraseOptionsDlg::kFlagCount; ++i)
        state.pFlags[i] = &dlg.Flag(i);
    return RunSmallDialog(IDD_ERASE_OPTIONS, &SmallDialogProc, reinterpret_cast<LPARAM>(&state)) == IDOK;
}

bool CZelkorWin::RunSpiStatus(CSpiStatusDlg& dlg) {
    if (m_pEngine->IsInterrupted())
        return false;
    static const int kIds[] = {IDC_WPEN, IDC_BP1, IDC_BP0};
    CSmallDialogState state = {this, IDD_SPI_STATUS, kIds, {&dlg.m_bWpen, &dlg.m_bBp1, &dlg.m_bBp0}, 3};
    return RunSmallDialog(IDD_SPI_STATUS, &SmallDialogProc, reinterpret_cast<LPARAM>(&state)) == IDOK;
}

void CZelkorWin::ExitApplication(int nCode) {
    std::exit(nCode);
}
