// zelkor.exe itself, started as a user starts it: its start-up on the simulator, its command line
// (the language, a HEX file, --help, --version, usage errors) and its end on WM_CLOSE.
#include "app/ControlIds.h"
#include "platform/Path.h"
#include "platform/win32/Text.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string TextOf(HWND hWnd) {
    wchar_t sz[1024] = {};
    GetWindowTextW(hWnd, sz, 1024);
    return Utf8FromWide(sz);
}

// zelkor.exe started as a user starts it, and its window found once it shows (the start-up done).
class CProgramWindow {
public:
    CProgramWindow(const std::string& strArgs, const std::string& strDir) {
        std::wstring wstrCommand = L"\"" + WideFromUtf8(ZELKOR_WIN_EXE) + L"\" " + WideFromUtf8(strArgs);
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        if (!CreateProcessW(nullptr, wstrCommand.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            WideFromUtf8(strDir).c_str(), &si, &m_pi))
            return;
        const ULONGLONG ullGiveUp = GetTickCount64() + 60000;
        while (!m_hWnd && GetTickCount64() < ullGiveUp &&
               WaitForSingleObject(m_pi.hProcess, 50) == WAIT_TIMEOUT)
            EnumWindows(&FindWindowOf, reinterpret_cast<LPARAM>(this));
    }
    ~CProgramWindow() {
        if (m_pi.hProcess) {
            CloseHandle(m_pi.hThread);
            CloseHandle(m_pi.hProcess);
        }
    }
    HWND Window() const { return m_hWnd; }
    // Another process's control gives its text only to WM_GETTEXT.
    std::string ControlText(int nId) const {
        wchar_t sz[1024] = {};
        SendMessageW(GetDlgItem(m_hWnd, nId), WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(sz));
        return Utf8FromWide(sz);
    }
    // Closes the window as the close box does; the exit code, or -1 when it did not end.
    int Close() {
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        DWORD dwExit = 1;
        if (WaitForSingleObject(m_pi.hProcess, 60000) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(m_pi.hProcess, &dwExit))
            return -1;
        return static_cast<int>(dwExit);
    }

private:
    static BOOL CALLBACK FindWindowOf(HWND hWnd, LPARAM lParam) {
        auto* pThis = reinterpret_cast<CProgramWindow*>(lParam);
        DWORD dwProcess = 0;
        GetWindowThreadProcessId(hWnd, &dwProcess);
        if (dwProcess != pThis->m_pi.dwProcessId || !IsWindowVisible(hWnd) ||
            GetDlgItem(hWnd, IDC_CHIP_COMBO) == nullptr)
            return TRUE;
        pThis->m_hWnd = hWnd;
        return FALSE;
    }
    PROCESS_INFORMATION m_pi = {};
    HWND m_hWnd = nullptr;
};

// zelkor.exe itself: it comes up on the simulator, and a WM_CLOSE ends it as the close box does,
// with the settings and the simulated chip saved.
TEST(Win32Program, ComesUpOnTheSimulatorAndEndsOnWmClose) {
    CTempDir temp{"zelkor-program"};
    ASSERT_TRUE(temp.IsValid());
    const std::string strState = temp / "chip.sim";
    // The saved chip: PIC16F84A.
    std::ofstream(temp / "Zelkor.ini", std::ios::binary) << "ptype=084";
    CProgramWindow program("--simulate --sim-state \"" + strState + "\"", temp.Path());
    ASSERT_NE(program.Window(), nullptr);
    EXPECT_EQ(TextOf(program.Window()), "Программатор  Зелкор.     Работа через порт -- COM1");
    EXPECT_EQ(program.ControlText(IDC_CHIP_COMBO), "PIC16F84A");
    EXPECT_EQ(program.Close(), 0);
    EXPECT_TRUE(std::filesystem::exists(strState));
    std::ifstream settings(temp / "Zelkor.ini", std::ios::binary);
    const std::string strSettings((std::istreambuf_iterator<char>(settings)),
                                  std::istreambuf_iterator<char>());
    EXPECT_EQ(strSettings, "ptype=084");
}

// zelkor.exe FILE.hex --lang en: the window in English, the file (made absolute) in the HEX
// field, and kept in the settings for the next run, and the simulated chip kept, paths of any
// letters included.
TEST(Win32Program, StartsInTheLanguageAskedForWithTheHexFileGiven) {
    CTempDir temp{"zelkor-program"};
    ASSERT_TRUE(temp.IsValid());
    const std::string strFolder = "Прошивки ű 日本";
    ASSERT_TRUE(std::filesystem::create_directory(PathFromUtf8(temp / strFolder)));
    std::ofstream(PathFromUtf8(temp / strFolder + "\\файл.hex"), std::ios::binary) << ":00000001FF\r\n";
    std::ofstream(temp / "Zelkor.ini", std::ios::binary) << "ptype=084\r\nhex_pass=old.hex";
    CProgramWindow program("--simulate --sim-state \"" + strFolder + "\\сим.hex\" --lang en \"" + strFolder +
                               "\\x\\..\\файл.hex\"",
                           temp.Path());
    ASSERT_NE(program.Window(), nullptr);
    EXPECT_EQ(TextOf(program.Window()), "Zelkor  programmer.     Working through port -- COM1");
    EXPECT_EQ(program.ControlText(IDC_READ), "Read");
    const std::string strHex = program.ControlText(IDC_HEX_EDIT);
    EXPECT_EQ(
        std::filesystem::equivalent(PathFromUtf8(strHex), PathFromUtf8(temp / strFolder + "\\файл.hex")),
        true)
        << strHex;
    EXPECT_EQ(strHex.find(".."), std::string::npos) << strHex;
    EXPECT_EQ(program.Close(), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(PathFromUtf8(temp / strFolder + "\\сим.hex")));
    std::ifstream settings(temp / "Zelkor.ini", std::ios::binary);
    const std::string strSettings((std::istreambuf_iterator<char>(settings)),
                                  std::istreambuf_iterator<char>());
    EXPECT_EQ(strSettings, "ptype=084\r\nhex_pass=" + strHex);
}

// What needs no window is answered without one.
TEST(Win32Program, AnswersHelpVersionAndUsageErrorsWithoutAWindow) {
    CTempDir temp{"zelkor-program"};
    ASSERT_TRUE(temp.IsValid());
    const struct {
        std::vector<std::string> args;
        int nExit;
        const char* pszOut; // the start of standard output
        const char* pszErr; // standard error
    } kCases[] = {
        {{"--version"}, 0, "zelkor " ZELKOR_VERSION "\n", ""},
        {{"--help"}, 0, "usage: zelkor [options] [FILE.hex]\n", ""},
        {{"--lang", "de"}, 2, "", "zelkor: --lang: 'de' is not en or ru (see zelkor --help)\n"},
        {{"--sim-state", "x.hex"}, 2, "", "zelkor: --sim-state needs --simulate (see zelkor --help)\n"},
        {{"a.hex", "b.hex"}, 2, "", "zelkor: one HEX file only: 'b.hex' after 'a.hex' (see zelkor --help)\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.args.front());
        const CCliResult r = RunProgram(ZELKOR_WIN_EXE, c.args, temp.Path(), {}, 60);
        EXPECT_EQ(r.nExit, c.nExit);
        EXPECT_EQ(r.strOut.rfind(c.pszOut, 0), 0u) << r.strOut;
        EXPECT_EQ(r.strErr, c.pszErr);
    }
}

} // namespace
