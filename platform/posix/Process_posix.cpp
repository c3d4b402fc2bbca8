#include "platform/Process.h"

#include "platform/Directory.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// How long the desktop's default-application query may take before we go on without it.
constexpr int kQueryTimeoutMs = 3000;

// How long a launcher (gio launch, gtk-launch, xdg-open) is watched: one that gives up (no
// application for the file, no desktop) says so within this time by its exit status; one that is
// still running then has started something.
constexpr int kLauncherWatchMs = 1500;

std::vector<char*> ArgvPointers(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const std::string& str : argv)
        pointers.push_back(const_cast<char*>(str.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Spawns argv with standard input from /dev/null, standard output to nStdout (or inherited when
// -1) and every other descriptor of ours closed. 0 when it could not be started.
pid_t Spawn(const std::vector<std::string>& argv, int nStdout) {
    if (argv.empty())
        return 0;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return 0;
    bool bOk = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0;
    if (nStdout >= 0)
        bOk = bOk && posix_spawn_file_actions_adddup2(&actions, nStdout, 1) == 0;
    // The serial port and the settings file must not live on in the child.
    bOk = bOk && posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;

    pid_t pid = 0;
    std::vector<char*> pointers = ArgvPointers(argv);
    if (bOk && posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ) != 0)
        pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void WaitForChild(pid_t pid) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Runs a short helper and returns what it wrote on standard output ("" on any failure).
std::string RunForOutput(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return "";
    pid_t pid = Spawn(argv, fds[1]);
    close(fds[1]);
    if (pid == 0) {
        close(fds[0]);
        return "";
    }

    // Read to the end of its output; a helper that hangs or talks too much is killed.
    std::string strOut;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kQueryTimeoutMs);
    bool bEof = false;
    while (!bEof && strOut.size() <= 4096) {
        auto nLeft = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                           std::chrono::steady_clock::now());
        if (nLeft.count() <= 0)
            break;
        pollfd pfd{fds[0], POLLIN, 0};
        int nReady = poll(&pfd, 1, static_cast<int>(nLeft.count()));
        if (nReady < 0 && errno == EINTR)
            continue;
        if (nReady <= 0)
            break;
        char buf[512];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            bEof = true;
        else
            strOut.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (!bEof) {
        kill(pid, SIGKILL);
        strOut.clear();
    }
    WaitForChild(pid);
    return strOut;
}

// A desktop id such as "org.gnome.TextEditor.desktop", or "" when the answer is not one.
std::string DefaultTextApplication() {
    std::string strOut = RunForOutput({"xdg-mime", "query", "default", "text/plain"});
    std::string strId = strOut.substr(0, strOut.find_first_of("\r\n"));
    const std::string strSuffix = ".desktop";
    if (strId.size() <= strSuffix.size() ||
        strId.compare(strId.size() - strSuffix.size(), strSuffix.size(), strSuffix))
        return "";
    if (strId[0] == '-' || strId[0] == '.')
        return "";
    for (char ch : strId) {
        bool bPlain = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                      ch == '.' || ch == '-' || ch == '_' || ch == '+';
        if (!bPlain)
            return "";
    }
    return strId;
}

// The .desktop file of an id in the XDG data directories, "" when none is there.
std::string FindDesktopFile(const std::string& strId) {
    std::vector<std::string> dirs;
    const char* pszDataHome = std::getenv("XDG_DATA_HOME");
    const char* pszHome = std::getenv("HOME");
    if (pszDataHome && *pszDataHome)
        dirs.push_back(pszDataHome);
    else if (pszHome && *pszHome)
        dirs.push_back(std::string(pszHome) + "/.local/share");
    const char* pszDataDirs = std::getenv("XDG_DATA_DIRS");
    std::string strDataDirs = (pszDataDirs && *pszDataDirs) ? pszDataDirs : "/usr/local/share:/usr/share";
    for (size_t nStart = 0; nStart <= strDataDirs.size();) {
        size_t nEnd = strDataDirs.find(':', nStart);
        if (nEnd == std::string::npos)
            nEnd = strDataDirs.size();
        if (nEnd > nStart)
            dirs.push_back(strDataDirs.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    for (const std::string& strDir : dirs) {
        std::string strFile = JoinPath(strDir, "applications/" + strId);
        if (access(strFile.c_str(), R_OK) == 0)
            return strFile;
    }
    return "";
}

std::string AbsolutePath(const std::string& strPath) {
    if (!strPath.empty() && strPath[0] == '/')
        return strPath;
    std::string strDir;
    if (GetCurrentDirectoryPath(strDir))
        return JoinPath(strDir, strPath);
    return "./" + strPath;
}

} // namespace

bool StartDetached(const std::vector<std::string>& argv) {
    pid_t pid = Spawn(argv, -1);
    if (pid == 0)
        return false;
    // Nobody waits for the program; this thread only keeps it from staying a zombie.
    std::thread([pid] { WaitForChild(pid); }).detach();
    return true;
}

// Starts a launcher and watches it for a moment: false when it could not be started or ended
// with a failure.
bool StartLauncher(const std::vector<std::string>& argv) {
    const pid_t pid = Spawn(argv, -1);
    if (pid == 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLauncherWatchMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int nStatus = 0;
        const pid_t nDone = waitpid(pid, &nStatus, WNOHANG);
        if (nDone == pid)
            return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
        if (nDone < 0 && errno != EINTR)
            return true; // not ours to watch any more
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still running (a launcher that waits for the editor): it has started it.
    std::thread([pid] { WaitForChild(pid); }).detach();
    return true;
}

bool StartTextEditor(const std::string& strPath) {
    const std::string strFile = AbsolutePath(strPath);
    const std::string strId = DefaultTextApplication();
    if (!strId.empty()) {
        std::string strDesktopFile = FindDesktopFile(strId);
        if (!strDesktopFile.empty() && StartLauncher({"gio", "launch", strDesktopFile, strFile}))
            return true;
        if (StartLauncher({"gtk-launch", strId, strFile}))
            return true;
    }
    return StartLauncher({"xdg-open", strFile});
}

bool IsProcessAlive(long nPid) {
    if (nPid <= 0 || nPid > std::numeric_limits<pid_t>::max())
        return false;
    // EPERM: it exists but belongs to somebody we may not signal.
    if (kill(static_cast<pid_t>(nPid), 0) != 0 && errno != EPERM)
        return false;
    // A process that has ended but is not yet reaped still answers the signal; it holds nothing
    // any more (its descriptors are closed), so it does not count.
    const std::string strStat = "/proc/" + std::to_string(nPid) + "/stat";
    int fd = open(strStat.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    char szStat[512];
    const ssize_t n = read(fd, szStat, sizeof szStat - 1);
    close(fd);
    if (n <= 0)
        return true;
    szStat[n] = '\0';
    // "pid (name) S ...": the state follows the last ')', as the name may hold one itself.
    const char* pClose = std::strrchr(szStat, ')');
    return !(pClose && pClose[1] == ' ' && (pClose[2] == 'Z' || pClose[2] == 'X'));
}
