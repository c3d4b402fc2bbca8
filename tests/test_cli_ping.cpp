// The console-only operation "ping" on the built-in simulator: the set-up exchange, the closing
// step, and a programmer that does not answer.
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(CliPing, SetsTheChipUpAndEnds) {
    const CTempDir dir("zelkor-ping");
    ASSERT_TRUE(dir.IsValid());
    const std::string strTrace = dir.Path() + "/t.txt";
    const CCliResult r = RunZelkorCli(
        {"--port", "sim", "--lang", "en", "-c", "PIC16F84A", "--trace", strTrace, "ping"}, dir.Path());
    EXPECT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    EXPECT_NE(r.strOut.find("The programmer answers."), std::string::npos) << r.strOut;
    std::ifstream in(strTrace, std::ios::binary);
    const std::string strBytes(std::istreambuf_iterator<char>(in), {});
    // Reset, status, the set-up packet and its sum, then the closing reset.
    EXPECT_EQ(strBytes, "> 01\n< 01\n> 00\n< 81\n> 02\n> 00\n> 30\n> 00\n> 00\n> 00\n< 30\n> 01\n< 01\n");

    const CCliResult noChip = RunZelkorCli({"--port", "sim", "ping"}, dir.Path());
    EXPECT_EQ(noChip.nExit, 2) << noChip.strErr;
    const CCliResult noPort =
        RunZelkorCli({"--no-settings", "-p", "/nonexistent/ttyX", "-c", "PIC16F84A", "ping"}, dir.Path());
    EXPECT_EQ(noPort.nExit, 3) << noPort.strOut << noPort.strErr;
}

} // namespace
