// zelkor-sim as a program: it prints its pty, serves until SIGTERM, and keeps the chip in a state file.
#include "support/SimProcess.h"
#include "support/SimRows.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Runs the simulator as a separate process and talks to it through the pty whose path it prints on
// its first line. The process object starts it, keeps that path and stops it, and an exchange
// opens the pty afresh each time. The first test runs two processes one after the other on the
// same state file; the second only looks at exit codes.
std::string SimPath() {
    return ZELKOR_SIM_PATH;
}

TEST(SimProgram, ServesAPtyAndKeepsTheChipInItsStateFile) {
    CTempDir dir("zelkor-simprog");
    ASSERT_TRUE(dir.IsValid());
    const std::string strState = dir / "chip.hex";
    const Bytes setup = {0x01, 0x00, 0x02, 0x00, 0x30, 0x00, 0x00, 0x00}; // PIC16F84A
    {
        CSimProcess sim({"--chip", "PIC16F84A", "--state", strState});
        ASSERT_NE(sim.m_strSlave.find("/dev/pts/"), std::string::npos) << sim.m_strSlave;
        EXPECT_EQ(sim.Exchange(setup, 3), (Bytes{0x01, 0x81, 0x30}));
        EXPECT_EQ(sim.Exchange({0x04, 0x02, 0x00, 0x00, 0x05, 0x28, 0x2F, 0xFF}, 1), Bytes{0x85});
        EXPECT_EQ(sim.Stop(), 0);
    }
    {
        // No chip is named this time, so it has to come from the state file. An unseated chip
        // answers 0x01 where a seated one gives 0x81, and it can still be read.
        CSimProcess sim({"--state", strState, "--not-seated"});
        EXPECT_EQ(sim.Exchange(setup, 3), (Bytes{0x01, 0x01, 0x30}));
        // One program word, the four ID words and the configuration word, then the checksum.
        Bytes read = sim.Exchange({0x03, 0x02, 0x00}, 13);
        ASSERT_EQ(read.size(), 13u);
        EXPECT_EQ(read[0], 0x05);
        EXPECT_EQ(read[1], 0x28);
        EXPECT_EQ(sim.Stop(), 0);
    }
}

TEST(SimProgram, UsageErrorsNameTheProblem) {
    const std::string cmds[] = {" --chip NOSUCHCHIP", " --garbage 2", " --frobnicate"};
    for (const std::string& strArgs : cmds) {
        int nStatus = std::system((SimPath() + strArgs + " 2>/dev/null").c_str());
        EXPECT_EQ(WEXITSTATUS(nStatus), 2) << strArgs;
    }
    // A state file that cannot serve (a folder, a FIFO that would hang the load) ends it at once.
    CTempDir dir("zelkor-simprog");
    ASSERT_TRUE(dir.IsValid());
    const std::string strFifo = dir / "fifo.hex";
    ASSERT_EQ(mkfifo(strFifo.c_str(), 0644), 0);
    for (const std::string& strState : {dir.Path(), strFifo}) {
        int nStatus = std::system((SimPath() + " --state '" + strState + "' 2>/dev/null").c_str());
        EXPECT_EQ(WEXITSTATUS(nStatus), 1) << strState;
    }
}

// The completion offers the options --help lists and, after --chip, the catalogue's names.
TEST(SimProgram, CompletionOffersItsOptionsAndTheChips) {
    const std::filesystem::path root = std::filesystem::path(ZELKOR_FIXTURES).parent_path().parent_path();
    const std::string strBin = std::filesystem::path(SimPath()).parent_path().string();
    auto complete = [&](const std::string& strWords, int nWord) {
        const std::string strCommand =
            "PATH='" + strBin + "':\"$PATH\" bash -c 'source \"" +
            (root / "resources/completion/zelkor-sim.bash").string() + "\"; COMP_WORDS=(" + strWords +
            "); COMP_CWORD=" + std::to_string(nWord) + "; _zelkor_sim; printf \"%s \" \"${COMPREPLY[@]}\"'";
        std::string strOut;
        if (std::FILE* pPipe = popen(strCommand.c_str(), "r")) {
            char szBuf[512];
            while (std::fgets(szBuf, sizeof szBuf, pPipe))
                strOut += szBuf;
            pclose(pPipe);
        }
        return strOut;
    };
    EXPECT_EQ(complete("zelkor-sim --pa", 1), "--paced ");
    const std::string strAll = complete("zelkor-sim --", 1);
    for (const char* pszOption : {"--chip ", "--state ", "--silent-from ", "--garbage ", "--version "})
        EXPECT_NE(strAll.find(pszOption), std::string::npos) << pszOption << " in " << strAll;
    EXPECT_EQ(complete("zelkor-sim -c PIC16F84", 2), "PIC16F84 PIC16F84A ");
}

} // namespace
