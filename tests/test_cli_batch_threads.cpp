// Several engines at once in one process: the batch's ports each run their own CZelkorDlg, link
// and simulator on their own threads, with nothing shared between them (ThreadSanitizer watches).
#include "cli/Batch.h"
#include "sim/Simulator.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

std::string ReadFile(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(BatchThreads, EnginesRunSideBySide) {
    CTempDir temp("zelkor-batch");
    ASSERT_TRUE(temp.IsValid());
    const std::string strDir = temp.Path();
    const std::string strHex = strDir + "/f877a.hex";
    std::filesystem::copy_file(std::string(ZELKOR_FIXTURES) + "/e2e/pic16f877a.hex", strHex);
    const int nExit = RunBatch({"-p", "sim,sim,sim,sim", "-c", "PIC16F877A", "-f", strHex, "--repeat", "2",
                                "--serial", "0x4200:7:1:be32", "--serial-file", strDir + "/serial.txt",
                                "--log", strDir + "/batch.log", "--sim-state", strDir + "/unit", "program"});
    ASSERT_EQ(nExit, 0);
    EXPECT_EQ(SplitLines(ReadFile(strDir + "/batch.log")).size(), 8u);
    EXPECT_EQ(ReadFile(strDir + "/serial.txt"), "15\n");
    // The second set: numbers 11 to 14, big-endian in the low halves of the EEPROM words.
    std::set<WORD> serials;
    for (int i = 1; i <= 4; ++i) {
        CSimulator sim;
        ASSERT_TRUE(sim.LoadState(strDir + "/unit" + std::to_string(i) + ".hex"));
        EXPECT_EQ(sim.CellAt(0x4200) | sim.CellAt(0x4202) | sim.CellAt(0x4204), 0) << "unit " << i;
        serials.insert(sim.CellAt(0x4206));
        EXPECT_TRUE(sim.m_protocolErrors.empty());
    }
    EXPECT_EQ(serials, (std::set<WORD>{11, 12, 13, 14}));
}

} // namespace
