// SIGTERM to the window program `zelkor` in its states: it ends within 2 s, as from the close box,
// with the settings file complete. Runs on the virtual X server of its test; skips without one.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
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
        std::string strTemplate = (std::filesystem::temp_directory_path() / "zelkor-guisig-XXXXXX").string();
        ASSERT_NE(mkdtemp(strTemplate.data()), nullptr);
        m_dir = strTemplate;
    }
    void TearDown() override {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        std::error_code ec;
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir, ec);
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

    std::filesystem::path m_dir;
    pid_t m_pid = -1;
};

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

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
