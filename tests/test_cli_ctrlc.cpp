// zelkor-cli.exe ended by Ctrl+C on the paced simulator: the usual end runs (the simulator's state
// and the settings are saved, no time-out is reported) and the exit status is 130, as for SIGINT on
// POSIX. The test takes a console of its own and shares it with the program, so that
// GenerateConsoleCtrlEvent reaches it; the test's own handler takes the event meant for itself.
#include "chips/Catalogue.h"
#include "platform/win32/Text.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadFile(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

BOOL WINAPI TakeCtrlC(DWORD dwType) {
    return dwType == CTRL_C_EVENT;
}

HANDLE OpenInherited(const std::string& strPath, bool bWrite) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(WideFromUtf8(strPath).c_str(), bWrite ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, bWrite ? CREATE_ALWAYS : OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(CliCtrlC, CtrlCDuringAPacedReadEndsItAsUsual) {
    CTempDir temp("zelkor-ctrlc");
    ASSERT_TRUE(temp.IsValid());
    // A console of the test's own: under Wine and ctest there is none to share.
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    ASSERT_TRUE(SetConsoleCtrlHandler(&TakeCtrlC, TRUE));

    // 8K words at the line rate: the read takes several seconds.
    std::wstring wstrCommand =
        L"\"" + WideFromUtf8(ZELKOR_CLI_PATH) +
        L"\" -p sim --sim-paced --save-settings --sim-state state.hex -c PIC16F877A read";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = OpenInherited("NUL", false);
    si.hStdOutput = OpenInherited(temp / "out.txt", true);
    si.hStdError = OpenInherited(temp / "err.txt", true);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, wstrCommand.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               WideFromUtf8(temp.Path()).c_str(), &si, &pi));
    for (HANDLE h : {si.hStdInput, si.hStdOutput, si.hStdError})
        CloseHandle(h);

    // Ctrl+C once the read runs.
    bool bReading = false;
    for (int i = 0; i < 300 && !bReading; ++i) {
        bReading = ReadFile(temp / "out.txt").find("Чтение.\n") != std::string::npos;
        if (!bReading && WaitForSingleObject(pi.hProcess, 100) == WAIT_OBJECT_0)
            break;
    }
    EXPECT_TRUE(bReading) << ReadFile(temp / "out.txt") << ReadFile(temp / "err.txt");
    EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    const bool bEnded = WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0;
    DWORD dwExit = 0;
    GetExitCodeProcess(pi.hProcess, &dwExit);
    if (!bEnded)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    EXPECT_TRUE(bEnded) << "the program did not end after Ctrl+C";
    EXPECT_EQ(dwExit, 130u) << ReadFile(temp / "out.txt") << ReadFile(temp / "err.txt");
    const std::string strOut = ReadFile(temp / "out.txt");
    EXPECT_EQ(strOut.find("Чтение завершено."), std::string::npos) << "the read was not interrupted";
    EXPECT_EQ(strOut.find("Программатор не отвечает."), std::string::npos) << strOut;
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(temp / "state.hex", ec), 0u);
    char szIni[16];
    std::snprintf(szIni, sizeof szIni, "ptype=%03d", FindChipByName("PIC16F877A"));
    EXPECT_EQ(ReadFile(temp / "Zelkor.ini"), szIni);
    SetConsoleCtrlHandler(&TakeCtrlC, FALSE);
}

} // namespace
