// What the engine asks of the Windows window (CZelkorHost): message boxes, the status area and the
// progress bar, the controls' states and texts, and the small dialogs of zelkor.rc.
#include "win32/ZelkorWin.h"

#include "app/ControlIds.h"
#include "app/Translate.h"
#include "ops/EraseOptionsDlg.h"
#include "ops/SpiStatusDlg.h"
#include "platform/win32/Text.h"
#include "win32/Layout.h"
#include "win32/WindowUtil.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <cstdlib>
#include <vector>

namespace {

// Carries the engine's requests to Win32: it shows boxes and dialogs, writes the status text and
// the progress bar, and reads or sets controls by id. Texts are UTF-8 on the engine's side and
// UTF-16 on the system's. Boxes and dialogs that wait for the user go through ShowModalCounted,
// whose counter the message pump and the stop request consult. The check box dialogs and About
// share one procedure, fed by a state on the caller's stack. Once the engine is interrupted,
// message boxes, the file choice and the check box dialogs answer cancel or false without opening.
const char kHelpMissing[] = TR_NOOP("Не найдена страница справки:");
const char kHelpNotOpened[] = TR_NOOP("Не открывается страница справки:");

// The system's text of an error, without its line end; empty when it has none.
std::string SystemErrorText(DWORD dwError) {
    wchar_t* pszText = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the buffer
    // argument, hence the cast of a pointer to a pointer. IGNORE_INSERTS leaves marks such as %1
    // as they are, since no arguments are passed for them.
    const DWORD dwLen = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                           FORMAT_MESSAGE_IGNORE_INSERTS,
                                       nullptr, dwError, 0, reinterpret_cast<wchar_t*>(&pszText), 0, nullptr);
    std::wstring wstr = dwLen && pszText ? std::wstring(pszText, dwLen) : std::wstring();
    if (pszText)
        LocalFree(pszText);
    while (!wstr.empty() && (wstr.back() == L'\r' || wstr.back() == L'\n' || wstr.back() == L' '))
        wstr.pop_back();
    return Utf8FromWide(wstr);
}

// pIds[i] and pFlags[i] belong together for i below nCount, which must not exceed the nine places
// of pFlags. The state can live on the caller's stack because the dialog is modal and ends before
// the caller returns.
struct CSmallDialogState {
    CZelkorWin* pWindow;
    int nTemplateId;
    const int* pIds; // the check boxes
    int* pFlags[9];  // their flags, written on OK
    int nCount;
};

INT_PTR CALLBACK SmallDialogProc(HWND hDlg, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG stores the pointer; WM_SETFONT, for one, arrives earlier.
    auto* pState = reinterpret_cast<CSmallDialogState*>(GetWindowLongPtrW(hDlg, DWLP_USER));
    switch (nMsg) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        pState = reinterpret_cast<CSmallDialogState*>(lParam);
        TranslateChildTexts(hDlg);
        // Every showing starts with all boxes clear.
        for (int i = 0; i < pState->nCount; ++i)
            CheckDlgButton(hDlg, pState->pIds[i], BST_UNCHECKED);
        // The hook runs last, so it sees the texts translated and the boxes cleared.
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

// The low four bits of nType choose the buttons and a separate bit the default one. That bit
// counts only with OK and Cancel, since a box with OK alone has no second button.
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

// The running program's file, whatever the length of its path.
std::wstring ProgramFilePath() {
    std::wstring wstr(260, L'\0');
    for (;;) {
        // A result equal to the buffer size means the path was cut, so the buffer doubles and the
        // call is repeated: 260, 520, 1040 and so on up to 33280. If even that is filled, the path
        // is given up as empty, as on a failed call.
        const DWORD dwGot = GetModuleFileNameW(nullptr, wstr.data(), static_cast<DWORD>(wstr.size()));
        if (dwGot == 0)
            return std::wstring();
        if (dwGot < wstr.size()) {
            wstr.resize(dwGot);
            return wstr;
        }
        if (wstr.size() >= 32768)
            return std::wstring();
        wstr.resize(wstr.size() * 2);
    }
}

// The file name without folder and last extension: C:\Tools\zelkor.exe gives "zelkor". A dot in
// first place is kept, so that a name such as ".exe" does not become empty.
std::wstring ProgramCaption() {
    std::wstring wstr = ProgramFilePath();
    const size_t nSlash = wstr.find_last_of(L"\\/");
    if (nSlash != std::wstring::npos)
        wstr.erase(0, nSlash + 1);
    const size_t nDot = wstr.rfind(L'.');
    if (nDot != std::wstring::npos && nDot > 0)
        wstr.erase(nDot);
    return wstr.empty() ? std::wstring(L"zelkor") : wstr;
}

// A counter and not a flag, so that the end of an inner box does not hide an outer one. While it
// is above zero, KeepPainting lets clicks and keys through, as the box needs them, and
// OnStopRequest ends the program directly instead of waiting for the handler below.
int CZelkorWin::ShowModalCounted(const std::function<int()>& fnShow) {
    ++m_nModal;
    const int nResult = fnShow();
    --m_nModal;
    return nResult;
}

// DialogBoxParamW gives -1 when the dialog cannot be made. Callers that need an answer compare
// with IDOK, so such a failure counts as a cancel.
INT_PTR CZelkorWin::RunSmallDialog(int nTemplateId, DLGPROC pfnProc, LPARAM lParam) {
    return ShowModalCounted([&] {
        return static_cast<int>(
            DialogBoxParamW(Instance(), MAKEINTRESOURCEW(nTemplateId), m_hWnd, pfnProc, lParam));
    });
}

void CZelkorWin::ShowAbout() {
    // With a count of 0 the loops of SmallDialogProc never touch the null id list, and OK and
    // Cancel both just close.
    CSmallDialogState state = {this, IDD_ABOUTBOX, nullptr, {}, 0};
    RunSmallDialog(IDD_ABOUTBOX, &SmallDialogProc, reinterpret_cast<LPARAM>(&state));
}

std::wstring CZelkorWin::HelpPagePath() const {
    // The help page lies next to the program, in the language of the window's texts.
    std::wstring wstrPage = ProgramFilePath();
    const size_t nSlash = wstrPage.find_last_of(L"\\/");
    // The slash itself stays. Without a slash, as when the program's path is empty, everything
    // goes and the page name stands alone, relative to the current directory.
    wstrPage.erase(nSlash == std::wstring::npos ? 0 : nSlash + 1);
    return wstrPage + (CurrentLanguage() == kLangEnglish ? L"zelkor_en.html" : L"zelkor_ru.html");
}

void CZelkorWin::ShowHelp() {
    const std::wstring wstrPage = HelpPagePath();
    const DWORD dwAttributes = GetFileAttributesW(wstrPage.c_str());
    if (dwAttributes == INVALID_FILE_ATTRIBUTES || (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ShowMessageBox(std::string(Tr(kHelpMissing)) + "\n" + Utf8FromWide(wstrPage), kBoxOk);
        return;
    }
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // The system shows no error box of its own; the failure is reported below, with the page and
    // the reason.
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.hwnd = m_hWnd;
    info.lpVerb = L"open";
    info.lpFile = wstrPage.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        // The error code is taken before anything else runs, because later system calls may
        // overwrite it.
        const std::string strReason = SystemErrorText(GetLastError());
        ShowMessageBox(std::string(Tr(kHelpNotOpened)) + "\n" + Utf8FromWide(wstrPage) +
                           (strReason.empty() ? "" : "\n" + strReason),
                       kBoxOk);
    }
}

int CZelkorWin::ShowMessageBox(const std::string& strText, unsigned nType) {
    // The program is ending: the operation unwinds without asking anything.
    if (m_pEngine->IsInterrupted())
        return kAnswerCancel;
    // A set m_answerBox answers in place of the real box, and m_nModal is not raised for it.
    if (m_answerBox)
        return m_answerBox(strText, nType);
    const std::wstring wstrText = WideFromUtf8(strText);
    const std::wstring wstrCaption = ProgramCaption();
    const int nAnswer = ShowModalCounted(
        [&] { return MessageBoxW(m_hWnd, wstrText.c_str(), wstrCaption.c_str(), MessageBoxStyle(nType)); });
    // Whatever is not IDOK counts as cancel, including the 0 that MessageBoxW returns when it
    // fails.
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
    // Unlike ShowStatusText this leaves m_dwLastPaint alone, so frequent steps pump messages at
    // most once per paint interval.
    KeepPainting();
}

void CZelkorWin::EnableControl(int nId, bool bEnable) {
    if (HWND h = Control(nId))
        EnableWindow(h, bEnable);
}

bool CZelkorWin::IsControlEnabled(int nId) {
    HWND h = Control(nId);
    // A control that does not exist counts as disabled.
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
    // During start-up the engine may ask for this before the window is shown; a list must not drop
    // from a hidden window.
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
    // Checking one port button clears the other three, which needs IDC_COM1 to IDC_COM4 to be
    // consecutive ids. Unchecking touches just the one named.
    if (bChecked && nId >= IDC_COM1 && nId <= IDC_COM4)
        CheckRadioButton(m_hWnd, IDC_COM1, IDC_COM4, nId);
    else
        CheckDlgButton(m_hWnd, nId, bChecked ? BST_CHECKED : BST_UNCHECKED);
}

void CZelkorWin::SetFocusTo(int nId) {
    // The dialog manager moves the focus, which also keeps the default push button's look in step;
    // a bare SetFocus would not. TRUE says that wParam is a window handle.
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
    // A text "HEX" and a pattern "*.hex" become HEX, NUL, *.hex, NUL; the terminator that c_str()
    // adds is the final NUL that ends the list.
    wstrFilter += L'\0';
    wstrFilter += WideFromUtf8(strPattern);
    wstrFilter += L'\0';
    // Room for a long path (up to the 32 767 characters of the \\?\ form).
    std::vector<wchar_t> file(32768, L'\0');
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = wstrFilter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER;
    // The buffer starts with a NUL, so no file name is proposed. On cancel or failure strPath
    // keeps its old value.
    if (!ShowModalCounted([&] { return static_cast<int>(GetOpenFileNameW(&ofn)); }))
        return false;
    strPath = Utf8FromWide(file.data());
    return true;
}

bool CZelkorWin::RunEraseOptions(CEraseOptionsDlg& dlg) {
    if (m_pEngine->IsInterrupted())
        return false;
    CSmallDialogState state = {
        this, IDD_ERASE_OPTIONS, CEraseOptionsDlg::kCheckIds, {}, CEraseOptionsDlg::kFlagCount};
    // Flag i must belong to the box with id kCheckIds[i]. The dialog writes straight into dlg on
    // OK; after a cancel its flags are as they were.
    for (int i = 0; i < CEraseOptionsDlg::kFlagCount; ++i)
        state.pFlags[i] = &dlg.Flag(i);
    return RunSmallDialog(IDD_ERASE_OPTIONS, &SmallDialogProc, reinterpret_cast<LPARAM>(&state)) == IDOK;
}

bool CZelkorWin::RunSpiStatus(CSpiStatusDlg& dlg) {
    if (m_pEngine->IsInterrupted())
        return false;
    static const int kIds[] = {IDC_WPEN, IDC_BP1, IDC_BP0};
    // The flags stand in the order of kIds; changing one list without the other would store a box
    // in the wrong flag.
    CSmallDialogState state = {this, IDD_SPI_STATUS, kIds, {&dlg.m_bWpen, &dlg.m_bBp1, &dlg.m_bBp0}, 3};
    return RunSmallDialog(IDD_SPI_STATUS, &SmallDialogProc, reinterpret_cast<LPARAM>(&state)) == IDOK;
}

void CZelkorWin::ExitApplication(int nCode) {
    // exit does not unwind the stack, so destructors of the callers' local objects do not run.
    std::exit(nCode);
}
