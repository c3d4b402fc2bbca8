#include "win32/ZelkorWin.h"

#include "app/ControlIds.h"
#include "app/Operations.h"
#include "chips/Catalogue.h"
#include "platform/win32/Text.h"
#include "win32/Layout.h"
#include "win32/WindowUtil.h"

#include <commctrl.h>
#include <windowsx.h>

namespace {

// Hints of the buttons that are no operation; the operations bring their own.
const struct {
    int nId;
    const char* pszText;
} kToolTips[] = {
    {IDC_OPEN_HEX, "Открыть HEX файл для чтения и редактирования"},
    {IDC_CHOOSE_HEX, "Открыть HEX файл для сверки или загрузки"},
};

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

} // namespace

void InitZelkorControls() {
    INITCOMMONCONTROLSEX init = {sizeof(init), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&init);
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

void CZelkorWin::StartUp(const std::string& strHexFile) {
    // The start-up may wait for the user (a message box): a close request meanwhile waits for it.
    ++m_nBusy;
    m_pEngine->OnInitDialog();
    EndBusy();
    if (!strHexFile.empty())
        SetControlText(IDC_HEX_EDIT, strHexFile);
    RefreshPortToolTips();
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
    case WM_CONTEXTMENU:
        OnContextMenu({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return TRUE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        // The window's grey, on which the pictures are drawn.
        SetBkColor(reinterpret_cast<HDC>(wParam), kWindowGrey);
        return reinterpret_cast<INT_PTR>(m_hGreyBrush);
    case WM_QUERYDRAGICON:
        return reinterpret_cast<INT_PTR>(m_hIcon);
    case WM_CLOSE:
        OnClose(true);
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
    TranslateChildTexts(m_hWnd);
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
    // Wide enough for a device path; a tip's line breaks break its lines.
    SendMessageW(m_hToolTip, TTM_SETMAXTIPWIDTH, 0, 480);
    auto addToolTip = [this](int nId, const char* pszText) {
        std::wstring wstrText = WideFromUtf8(Tr(pszText));
        TOOLINFOW info = {};
        info.cbSize = sizeof(info);
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = m_hWnd;
        info.uId = reinterpret_cast<UINT_PTR>(Control(nId));
        info.lpszText = wstrText.data();
        SendMessageW(m_hToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    };
    for (const COperation& row : WindowOperations())
        addToolTip(row.nControlId, row.pszToolTip);
    for (const auto& t : kToolTips)
        addToolTip(t.nId, t.pszText);
    // The port buttons' tips name their devices (RefreshPortToolTips).
    for (int nId = IDC_COM1; nId <= IDC_COM4; ++nId)
        addToolTip(nId, "COM");
    SendMessageW(m_hToolTip, TTM_ACTIVATE, TRUE, 0);
}

void CZelkorWin::RefreshPortToolTips() {
    for (int nPort = 1; nPort <= 4; ++nPort) {
        const std::string strPort = "COM" + std::to_string(nPort);
        std::string strBadKey;
        const std::string strDevice = m_pEngine->ResolvePortDevice(strPort, &strBadKey);
        std::string strTip = strDevice.empty()
                                 ? Tr("Устройство не задано: ключ com") + std::to_string(nPort) + Tr(" пуст")
                                 : Tr("Устройство: ") + strDevice;
        if (m_pEngine->m_portFailure != EPortFailure::kNone && m_pEngine->m_strPortFailurePort == strPort)
            strTip += Tr("\nНе открылся: ") + m_pEngine->PortFailureText();
        std::wstring wstrTip = WideFromUtf8(strTip);
        TOOLINFOW info = {};
        info.cbSize = sizeof(info);
        info.hwnd = m_hWnd;
        info.uId = reinterpret_cast<UINT_PTR>(Control(IDC_COM1 + nPort - 1));
        info.lpszText = wstrTip.data();
        SendMessageW(m_hToolTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
    }
}

void CZelkorWin::OnCommand(int nId, int nCode) {
    if (nId == IDOK || nId == IDCANCEL) {
        // Esc, and Enter with no push button focused, end the window as the close box does.
        OnClose(true);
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
    if (nId >= IDC_COM1 && nId <= IDC_COM4)
        RefreshPortToolTips();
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

void CZelkorWin::OnClose(bool bAsk) {
    if (m_nBusy) {
        // While the programmer works, the user decides: stop the operation at its next reply wait
        // (with the programmer left ready) and close then, or let it go on and keep the window.
        if (bAsk && m_bOperation && !m_bCloseRequested && !m_pEngine->IsInterrupted()) {
            if (ShowMessageBox(Tr("Прервать операцию?"), kBoxOkCancel | kBoxDefButton2) != kAnswerOk)
                return;
            m_pEngine->Interrupt();
        }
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

bool CZelkorWin::RecordSession(const std::string& strPath) {
    auto pRecording = std::make_unique<CRecordingObserver>();
    if (!pRecording->m_recorder.Open(strPath, {}))
        return false;
    m_pRecording = std::move(pRecording);
    // Settings that change nothing but let the engine hear this window's observer.
    m_pEngine->ApplySettings(CSessionSettings());
    return true;
}
