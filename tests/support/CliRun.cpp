/*
 * Starts a built program for a test, waits for it to end and hands back its exit status with what
 * it printed. RunZelkorCli goes through RunProgram, which works out the language settings, sends
 * the child's output to two files in strDir, then reads and deletes them. Windows starts the child
 * in RunAndWait and changes this process's own environment for the time of the run; elsewhere fork
 * and execve give the child a separate one. The file names are fixed, so two runs must not use one
 * directory at the same time.
 */
#include "support/CliRun.h"

#include "platform/Path.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#ifdef _WIN32
#include "platform/win32/Text.h"

#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& strPath) {
    std::ifstream in(PathFromUtf8(strPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

#ifdef _WIN32
HANDLE OpenInherited(const std::string& strPath, bool bWrite) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(WideFromUtf8(strPath).c_str(), bWrite ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, bWrite ? CREATE_ALWAYS : OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts the program with its output in the two files and waits for it; its exit code or -1.
int RunAndWait(const std::vector<std::string>& argv, const std::string& strDir, const std::string& strOutPath,
               const std::string& strErrPath, unsigned nTimeLimitSeconds) {
    std::wstring wstrCommand;
    for (const std::string& strArg : argv)
        wstrCommand += (wstrCommand.empty() ? L"" : L" ") + QuoteCommandLineArgument(WideFromUtf8(strArg));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = OpenInherited("NUL", false);
    si.hStdOutput = OpenInherited(strOutPath, true);
    si.hStdError = OpenInherited(strErrPath, true);
    PROCESS_INFORMATION pi{};
    int nExit = -1;
    const std::wstring wstrProgram = WideFromUtf8(argv[0]);
    if (si.hStdInput != INVALID_HANDLE_VALUE && si.hStdOutput != INVALID_HANDLE_VALUE &&
        si.hStdError != INVALID_HANDLE_VALUE &&
        CreateProcessW(wstrProgram.c_str(), wstrCommand.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       WideFromUtf8(strDir).c_str(), &si, &pi)) {
        const DWORD dwLimit = nTimeLimitSeconds ? nTimeLimitSeconds * 1000 : INFINITE;
        DWORD dwCode = 0;
        if (WaitForSingleObject(pi.hProcess, dwLimit) != WAIT_OBJECT_0) {
            TerminateProcess(pi.hProcess, 1);
            // TerminateProcess does not wait for the process to be gone. The second wait makes
            // sure that it no longer holds the output files when RunProgram reads and removes
            // them; nExit stays -1.
            WaitForSingleObject(pi.hProcess, INFINITE);
        } else if (GetExitCodeProcess(pi.hProcess, &dwCode)) {
            nExit = static_cast<int>(dwCode);
        }
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    for (HANDLE h : {si.hStdInput, si.hStdOutput, si.hStdError})
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    return nExit;
}
#endif

// The variables that choose the language, as the child gets them: nullptr for unset.
std::vector<std::pair<std::string, const char*>>
LanguageVariables(const std::vector<std::string>& languageEnv, std::vector<std::string>& values) {
    std::vector<std::pair<std::string, const char*>> vars = {
        {"LANGUAGE", nullptr}, {"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr}, {"LANG", "C.UTF-8"}};
    // The settings are copied because the loop cuts them in place. The pointers put into vars
    // point into values, so the caller must keep values alive and unchanged while it uses vars.
    values = languageEnv;
    for (std::string& strSetting : values) {
        const size_t nEq = strSetting.find('=');
        // Ends the name where '=' stood: "LANG=de_DE.UTF-8" compares as "LANG", and its value
        // starts at nEq + 1. The setting must contain '='. A name outside the four is ignored, and
        // of two settings for one name the later wins.
        strSetting[nEq] = '\0';
        for (auto& var : vars)
            if (var.first == strSetting.c_str())
                var.second = strSetting.c_str() + nEq + 1;
    }
    return vars;
}

} // namespace

CCliResult RunZelkorCli(const std::vector<std::string>& args, const std::string& strDir,
                        const std::vector<std::string>& languageEnv, unsigned nTimeLimitSeconds) {
    return RunProgram(ZELKOR_CLI_PATH, args, strDir, languageEnv, nTimeLimitSeconds);
}

CCliResult RunProgram(const std::string& strProgram, const std::vector<std::string>& args,
                      const std::string& strDir, const std::vector<std::string>& languageEnv,
                      unsigned nTimeLimitSeconds) {
    std::vector<std::string> values;
    const auto vars = LanguageVariables(languageEnv, values);
    CCliResult result;
    const std::string strOutPath = strDir + "/.cli-stdout";
    const std::string strErrPath = strDir + "/.cli-stderr";
#ifdef _WIN32
    std::vector<std::string> argv = {strProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    // The child takes this process's environment: set for it, then put back.
    std::vector<std::pair<std::wstring, std::wstring>> saved;
    for (const auto& var : vars) {
        const std::wstring wstrName = WideFromUtf8(var.first);
        wchar_t sz[512];
        const DWORD dwLen = GetEnvironmentVariableW(wstrName.c_str(), sz, 512);
        // An unset variable is saved as an empty string, which the loop after the run turns back
        // into unset.
        saved.emplace_back(wstrName, dwLen > 0 && dwLen < 512 ? std::wstring(sz, dwLen) : std::wstring());
        SetEnvironmentVariableW(wstrName.c_str(), var.second ? WideFromUtf8(var.second).c_str() : nullptr);
    }
    result.nExit = RunAndWait(argv, strDir, strOutPath, strErrPath, nTimeLimitSeconds);
    for (const auto& var : saved)
        SetEnvironmentVariableW(var.first.c_str(), var.second.empty() ? nullptr : var.second.c_str());
#else
    std::vector<std::string> argv = {strProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& str : argv)
        pointers.push_back(str.data());
    pointers.push_back(nullptr);
    // The environment is built before the fork: the child only calls what is safe after one.
    std::vector<std::string> env;
    for (char** ppsz = environ; *ppsz; ++ppsz) {
        const std::string strEntry = *ppsz;
        bool bLanguageVariable = false;
        // The '=' belongs to the comparison: without it the name LANG would also match an entry
        // such as LANGUAGE=de.
        for (const auto& var : vars)
            bLanguageVariable = bLanguageVariable || strEntry.rfind(var.first + "=", 0) == 0;
        if (!bLanguageVariable)
            env.push_back(strEntry);
    }
    // A variable with nullptr is left out and so is unset for the child, while the setting
    // "LC_ALL=" is passed on as an empty value.
    for (const auto& var : vars)
        if (var.second)
            env.push_back(var.first + "=" + var.second);
    std::vector<char*> envPointers;
    for (std::string& str : env)
        envPointers.push_back(str.data());
    envPointers.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        // The output files are opened before chdir, so that a relative strDir means the same place
        // here as when the parent reads them.
        const int fdIn = open("/dev/null", O_RDONLY);
        const int fdOut = open(strOutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int fdErr = open(strErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fdIn < 0 || fdOut < 0 || fdErr < 0 || chdir(strDir.c_str()) != 0)
            _exit(127);
        dup2(fdIn, 0);
        dup2(fdOut, 1);
        dup2(fdErr, 2);
        // The alarm outlives execve; the program does not catch SIGALRM, so it ends it.
        if (nTimeLimitSeconds > 0)
            alarm(nTimeLimitSeconds);
        execve(pointers[0], pointers.data(), envPointers.data());
        // Reached only when execve fails. The caller then sees status 127, as for a failed set-up
        // above; _exit does not flush the stdio buffers copied from the parent.
        _exit(127);
    }
    int nStatus = 0;
    // A program ended by a signal, SIGALRM included, fails WIFEXITED and leaves nExit at -1, as a
    // failed fork does.
    if (pid > 0 && waitpid(pid, &nStatus, 0) == pid && WIFEXITED(nStatus))
        result.nExit = WEXITSTATUS(nStatus);
#endif
    result.strOut = ReadFile(strOutPath);
    result.strErr = ReadFile(strErrPath);
    std::error_code ec;
    std::filesystem::remove(PathFromUtf8(strOutPath), ec);
    std::filesystem::remove(PathFromUtf8(strErrPath), ec);
    return result;
}

// A final line end adds no empty line: a text of two ended lines gives two entries, and an empty
// text gives none. A CR before the LF stays in the line.
std::vector<std::string> SplitLines(const std::string& strText) {
    std::vector<std::string> lines;
    std::istringstream in(strText);
    std::string strLine;
    while (std::getline(in, strLine))
        lines.push_back(strLine);
    return lines;
}
