// SIGTERM to the window program `zelkor` in its states: it ends within 2 s, as from the close box,
// with the settings file complete. Runs on the virtual X server of its test; skips without one.
// The window is driven from outside with xdotool, as a user would: clicks on its buttons.
#include "app/SessionRecord.h"
#include "support/TempDir.h"
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

class GuiSignals : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(m_temp.IsValid());
    }
    void TearDown() override {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    void WriteSettings(const std::string& strText) {
        std::ofstream(m_dir / "Zelkor.ini", std::ios::binary) << strText;
    }
    std::string Settings() const {
        std::ifstream in(m_dir / "Zelkor.ini", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Start(std::vector<std::string> args) {
        args.insert(args.begin(), ZELKOR_GUI_PATH);
        std::vector<char*> argv;
        for (std::string& str : args)
            argv.push_back(str.data());
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            const int fdNull = open("/dev/null", O_RDWR);
            if (fdNull < 0 || chdir(m_dir.c_str()) != 0)
                _exit(127);
            dup2(fdNull, 0);
            dup2(fdNull, 1);
            execv(argv[0], argv.data());
            _exit(127);
        }
        ASSERT_GT(m_pid, 0);
    }
    // Lets the program settle in its state, sends SIGTERM and waits at most 2 s: the exit
    // status, -1 when it did not end by itself.
    int TerminateAfterStart() {
        std::this_thread::sleep_for(2s);
        return Terminate();
    }
    // Sends SIGTERM now and waits at most 2 s: the exit status, -1 when it did not end by itself.
    int Terminate() {
        int nStatus = 0;
        if (waitpid(m_pid, &nStatus, WNOHANG) == m_pid) {
            m_pid = -1;
            ADD_FAILURE() << "zelkor ended on its own";
            return -1;
        }
        kill(m_pid, SIGTERM);
        for (auto until = std::chrono::steady_clock::now() + 2s; std::chrono::steady_clock::now() < until;) {
            if (waitpid(m_pid, &nStatus, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

    // The program's visible top-level windows: id and title.
    std::vector<std::pair<std::string, std::string>> Windows() const {
        std::vector<std::pair<std::string, std::string>> windows;
        std::istringstream ids(Xdo("search --onlyvisible --pid " + std::to_string(m_pid)));
        for (std::string strId; ids >> strId;) {
            std::string strName = Xdo("getwindowname " + strId);
            if (!strName.empty() && strName.back() == '\n')
                strName.pop_back();
            windows.emplace_back(strId, strName);
        }
        return windows;
    }
    // Waits (generously, for a loaded machine) for a visible window whose title begins with
    // strTitle; its id, empty when none came.
    std::string WaitForWindow(const std::string& strTitle) const {
        for (auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;) {
            for (const auto& [strId, strName] : Windows())
                if (strName.rfind(strTitle, 0) == 0)
                    return strId;
            std::this_thread::sleep_for(100ms);
        }
        return {};
    }
    // Clicks the main window's picture button whose top-left corner is at (x, y) dialog units.
    // The window's client area is 346 x 182 dialog units; the pictures are 64 x 32 pixels.
    static void ClickButton(const std::string& strWindow, int x, int y) {
        std::istringstream geometry(Xdo("getwindowgeometry --shell " + strWindow));
        int nWidth = 0, nHeight = 0;
        for (std::string strLine; std::getline(geometry, strLine);) {
            if (strLine.rfind("WIDTH=", 0) == 0)
                nWidth = std::stoi(strLine.substr(6));
            else if (strLine.rfind("HEIGHT=", 0) == 0)
                nHeight = std::stoi(strLine.substr(7));
        }
        ASSERT_GT(nWidth, 0);
        ASSERT_GT(nHeight, 0);
        Xdo("mousemove --window " + strWindow + " " + std::to_string(x * nWidth / 346 + 24) + " " +
            std::to_string(y * nHeight / 182 + 12) + " click 1");
    }
    // Clicks the main window at (x, y) dialog units.
    static void ClickAt(const std::string& strWindow, int x, int y) {
        std::istringstream geometry(Xdo("getwindowgeometry --shell " + strWindow));
        int nWidth = 0, nHeight = 0;
        for (std::string strLine; std::getline(geometry, strLine);) {
            if (strLine.rfind("WIDTH=", 0) == 0)
                nWidth = std::stoi(strLine.substr(6));
            else if (strLine.rfind("HEIGHT=", 0) == 0)
                nHeight = std::stoi(strLine.substr(7));
        }
        ASSERT_GT(nWidth, 0);
        ASSERT_GT(nHeight, 0);
        Xdo("mousemove --window " + strWindow + " " + std::to_string(x * nWidth / 346) + " " +
            std::to_string(y * nHeight / 182) + " click 1");
    }
    static std::string Xdo(const std::string& strArgs) {
        std::string strOut;
        if (FILE* pipe = popen((std::string(ZELKOR_XDOTOOL) + " " + strArgs + " 2>/dev/null").c_str(), "r")) {
            char buf[256];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
                strOut.append(buf, n);
            pclose(pipe);
        }
        return strOut;
    }

    CTempDir m_temp{"zelkor-guisig"};
    const std::filesystem::path m_dir = m_temp.Path();
    pid_t m_pid = -1;
};

const char kMainTitle[] = "Программатор  Зелкор.";
// Message boxes are captioned with the program's name.
const char kBoxTitle[] = "Zelkor";

TEST_F(GuiSignals, FirstStartBoxUp) {
    // The simulator's port opens and no chip is saved: the start-up asks for the chip type.
    WriteSettings("hex_pass=/x/blink.hex");
    Start({"--simulate", "--sim-state", (m_dir / "state.hex").string()});
    EXPECT_EQ(TerminateAfterStart(), 0);
    EXPECT_EQ(Settings(), "hex_pass=/x/blink.hex");
    EXPECT_TRUE(std::filesystem::exists(m_dir / "state.hex"));
}

TEST_F(GuiSignals, NoPort) {
    WriteSettings("ptype=084\r\ncom1=/nonexistent/zelkor-COM1");
    Start({});
    EXPECT_EQ(TerminateAfterStart(), 0);
    EXPECT_EQ(Settings(), "ptype=084\r\ncom1=/nonexistent/zelkor-COM1");
}

TEST_F(GuiSignals, MessageBoxUp) {
    // PIC16F84A: the erase buttons are on.
    WriteSettings("ptype=084\r\nhex_pass=/x/blink.hex");
    Start({"--simulate", "--sim-state", (m_dir / "state.hex").string()});
    const std::string strMain = WaitForWindow(kMainTitle);
    ASSERT_FALSE(strMain.empty()) << "no main window";
    // ErsPM: the confirmation box waits for an answer.
    ClickButton(strMain, 7, 115);
    ASSERT_FALSE(WaitForWindow(kBoxTitle).empty()) << "no confirmation box";
    EXPECT_EQ(Terminate(), 0);
    EXPECT_EQ(Settings(), "ptype=084\r\nhex_pass=/x/blink.hex");
    EXPECT_TRUE(std::filesystem::exists(m_dir / "state.hex"));
}

TEST_F(GuiSignals, DuringRead) {
    // PIC18F452: the paced simulator takes many seconds to send its memory.
    WriteSettings("ptype=112\r\nhex_pass=/x/blink.hex");
    Start({"--simulate", "--sim-state", (m_dir / "state.hex").string()});
    const std::string strMain = WaitForWindow(kMainTitle);
    ASSERT_FALSE(strMain.empty()) << "no main window";
    ClickButton(strMain, 7, 35);
    // The read is under way once the report has its first dump line.
    const std::filesystem::path report = m_dir / "Read.txt";
    auto ReportText = [&] {
        std::ifstream in(report, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (auto until = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < until && ReportText().rfind("00000   ", 0) != 0;)
        std::this_thread::sleep_for(50ms);
    ASSERT_EQ(ReportText().rfind("00000   ", 0), 0u) << "the read did not start";
    for (const auto& window : Windows())
        ASSERT_NE(window.second, kBoxTitle) << "a box is up during the read";
    EXPECT_EQ(Terminate(), 0);
    EXPECT_EQ(Settings(), "ptype=112\r\nhex_pass=/x/blink.hex");
    EXPECT_TRUE(std::filesystem::exists(m_dir / "state.hex"));
    // The read was cut short: its last entry was never written.
    const std::string strReport = ReportText();
    ASSERT_EQ(strReport.size(), 102033u);
    EXPECT_EQ(strReport.back(), '\0');
}

// zelkor --record: the window's bytes on the line, as far as the read got before SIGTERM.
TEST_F(GuiSignals, RecordOfAReadEndedBySignal) {
    WriteSettings("ptype=112\r\nhex_pass=/x/blink.hex");
    Start({"--simulate", "--record", (m_dir / "window.rec").string()});
    const std::string strMain = WaitForWindow(kMainTitle);
    ASSERT_FALSE(strMain.empty()) << "no main window";
    ClickButton(strMain, 7, 35);
    CSessionRecord record;
    std::string strError;
    auto ReadBytes = [&] {
        size_t nBytes = 0;
        if (ReadSessionRecord((m_dir / "window.rec").string(), record, strError))
            for (const CRecordedBurst& burst : record.bursts)
                nBytes += burst.chDirection == '<' ? burst.bytes.size() : 0;
        return nBytes;
    };
    for (auto until = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < until && ReadBytes() < 64;)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(Terminate(), 0);
    ASSERT_TRUE(ReadSessionRecord((m_dir / "window.rec").string(), record, strError)) << strError;
    ASSERT_GE(record.bursts.size(), 4u);
    // The read starts a section with the command line that runs it again.
    EXPECT_EQ(record.nOperations, 1);
    ASSERT_GE(record.args.size(), 2u);
    EXPECT_EQ(record.args.back(), "read");
    EXPECT_EQ(record.bursts[0].chDirection, '>');
    EXPECT_EQ(record.bursts[0].nMs, 0);
    EXPECT_EQ(record.bursts[0].bytes, std::vector<BYTE>{0x01});
    EXPECT_GE(ReadBytes(), 64u);
}

TEST_F(GuiSignals, ChipListOpen) {
    WriteSettings("ptype=084\r\nhex_pass=/x/blink.hex");
    Start({"--simulate", "--sim-state", (m_dir / "state.hex").string()});
    const std::string strMain = WaitForWindow(kMainTitle);
    ASSERT_FALSE(strMain.empty()) << "no main window";
    const std::size_t nWindows = Windows().size();
    // The arrow at the right end of the chip combo (12, 12, 70 wide) drops the list: one more
    // window of the program shows.
    ClickAt(strMain, 78, 18);
    for (auto until = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < until && Windows().size() == nWindows;)
        std::this_thread::sleep_for(50ms);
    ASSERT_GT(Windows().size(), nWindows) << "the chip list did not drop";
    EXPECT_EQ(Terminate(), 0);
    EXPECT_EQ(Settings(), "ptype=084\r\nhex_pass=/x/blink.hex");
    EXPECT_TRUE(std::filesystem::exists(m_dir / "state.hex"));
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
