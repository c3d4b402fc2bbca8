// The serial link and zelkor-cli over a real COM port of Wine, which tests/support/wine-com-peer.sh
// points at a pseudo-terminal served by a Linux peer and names in ZELKOR_TEST_COM_PORT. Each suite
// needs its own peer (tests/CMakeLists.txt runs them so): ComPortEcho the echo peer,
// ComPortVanish the echo peer that vanishes after three bytes, ComPortSession zelkor-sim.
// A received break cannot be made this way; the fake port's tests show it.
#include "app/ZelkorDlg.h"
#include "platform/SerialPort.h"
#include "support/CliRun.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string PortName() {
    const char* psz = std::getenv("ZELKOR_TEST_COM_PORT");
    return psz ? psz : "";
}

std::string ReadFile(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Takes bytes from a queue the way the protocol layer does: one wait, one Get.
std::vector<BYTE> TakeBytes(CByteQueue& queue, size_t nCount, DWORD dwTimeoutMs) {
    std::vector<BYTE> bytes;
    CEvent* pEvent = &queue.m_evData;
    while (bytes.size() < nCount && WaitForAnyEvent(&pEvent, 1, dwTimeoutMs) == 0) {
        BYTE by;
        if (queue.Get(by))
            bytes.push_back(by);
    }
    return bytes;
}

class ComPortLink : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_strPort.empty()) << "ZELKOR_TEST_COM_PORT is not set: run through wine-com-peer.sh";
        ASSERT_TRUE(m_temp.IsValid());
        m_dlg.m_szAppDir = m_temp.Path();
    }
    void TearDown() override { m_dlg.StopThreads(); }
    void Send(const std::vector<BYTE>& bytes) {
        for (BYTE by : bytes)
            m_dlg.m_link.m_txQueue.Put(by);
    }

    const std::string m_strPort = PortName();
    CScriptedHost m_host;
    CZelkorDlg m_dlg{&m_host};
    CTempDir m_temp{"zelkor-comport"};
};

using ComPortEcho = ComPortLink;
using ComPortVanish = ComPortLink;

TEST_F(ComPortEcho, EveryByteValueGoesOutAndComesBackIntactAndInOrder) {
    ASSERT_TRUE(m_dlg.StartThreads(DefaultDeviceForPort(m_strPort)));
    std::vector<BYTE> bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<BYTE>(i));
    bytes.insert(bytes.end(), 64, 0xFF); // 0xFF must never read as anything but itself
    Send(bytes);
    EXPECT_EQ(TakeBytes(m_dlg.m_link.m_rxQueue, bytes.size(), 3000), bytes);
}

TEST_F(ComPortEcho, StopEndsBothThreadsAndTheClosedPortOpensAgain) {
    for (int nRound = 0; nRound < 3; ++nRound) {
        SCOPED_TRACE(nRound);
        ASSERT_TRUE(m_dlg.StartThreads(DefaultDeviceForPort(m_strPort)));
        // The reader waits for its first byte here; the stop must end that wait.
        Send({0x5A, static_cast<BYTE>(nRound)});
        EXPECT_EQ(TakeBytes(m_dlg.m_link.m_rxQueue, 2, 3000),
                  (std::vector<BYTE>{0x5A, static_cast<BYTE>(nRound)}));
        m_dlg.StopThreads();
        EXPECT_EQ(CWorkerThread::RunningCount(), 0);
        EXPECT_FALSE(m_dlg.m_link.IsOpen());
    }
}

// The access column of zelkor-cli ports, as checked by opening each port: this prefix's other COM
// ports lead nowhere (or to the covered terminals, which are no serial devices). (Wine does not
// keep a held serial port from a second opener, so a busy port cannot be shown here.)
TEST_F(ComPortEcho, PortsTellsWhichPortsOpen) {
    const CCliResult r = RunZelkorCli({"ports"}, m_temp.Path());
    EXPECT_EQ(r.nExit, 0) << r.strErr;
    const std::vector<std::string> lines = SplitLines(r.strOut);
    ASSERT_GE(lines.size(), 2u) << r.strOut;
    EXPECT_EQ(lines[0].rfind("device ", 0), 0u) << lines[0];
    int nOurs = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string strAccess = lines[i].substr(lines[i].find_last_of(' ') + 1);
        const bool bOurs = lines[i].rfind(m_strPort + " ", 0) == 0;
        nOurs += bOurs ? 1 : 0;
        EXPECT_EQ(strAccess, bOurs ? "yes" : "no") << lines[i];
    }
    EXPECT_EQ(nOurs, 1) << r.strOut;
}

TEST_F(ComPortVanish, DeviceGoneEndsInTimeOutsWithoutSpinningAndTheStopStillEnds) {
    ASSERT_TRUE(m_dlg.StartThreads(DefaultDeviceForPort(m_strPort)));
    Send({1, 2, 3});
    ASSERT_EQ(TakeBytes(m_dlg.m_link.m_rxQueue, 3, 3000), (std::vector<BYTE>{1, 2, 3}));
    Send({4}); // the peer removes its pseudo-terminal when this byte comes
    EXPECT_TRUE(TakeBytes(m_dlg.m_link.m_rxQueue, 1, 1000).empty());

    // Neither thread spins on the dead port: they sleep while bytes find no line. The writer wakes
    // once a byte at most; the reader has ended its waits with the device, and even a live line
    // that Wine must be looked at renews its waiting read only every 250 ms.
    CSerialLink& link = m_dlg.m_link;
    const unsigned long nWriterBefore = link.m_nWriterWakeups.load();
    const unsigned long nReaderBefore = link.m_pPort->WaitRounds();
    Send({5, 6, 7});
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_LE(link.m_nWriterWakeups.load() - nWriterBefore, 3u);
    EXPECT_LE(link.m_pPort->WaitRounds() - nReaderBefore, 10u);
    EXPECT_TRUE(TakeBytes(m_dlg.m_link.m_rxQueue, 1, 200).empty());

    m_dlg.StopThreads();
    EXPECT_EQ(CWorkerThread::RunningCount(), 0);
    EXPECT_FALSE(m_dlg.StartThreads(DefaultDeviceForPort(m_strPort))) << "the device is gone";
}

TEST(ComPortSession, CliProgramsVerifiesAndReadsAPic16f84a) {
    const std::string strPort = PortName();
    ASSERT_FALSE(strPort.empty()) << "ZELKOR_TEST_COM_PORT is not set: run through wine-com-peer.sh";
    CTempDir temp("zelkor-comsession");
    ASSERT_TRUE(temp.IsValid());
    std::filesystem::copy_file(std::string(ZELKOR_FIXTURES) + "/e2e/pic16f84a.hex", temp / "chip.hex");
    auto run = [&](const std::string& strCommand) {
        return RunZelkorCli(
            {"--port", strPort, "--no-settings", "-c", "PIC16F84A", "-f", "chip.hex", "-y", strCommand},
            temp.Path());
    };
    const CCliResult program = run("program");
    EXPECT_EQ(program.nExit, 0) << program.strOut << program.strErr;
    EXPECT_NE(program.strOut.find("HEX файл успешно загружен\n\nПроверка при Vddmin:      ОК\nПроверка при "
                                  "Vddmax:     ОК\n"),
              std::string::npos)
        << program.strOut;
    const CCliResult verify = run("verify");
    EXPECT_EQ(verify.nExit, 0) << verify.strOut << verify.strErr;
    EXPECT_NE(verify.strOut.find("Данные в HEX файле и памяти МК совпадают.\n"), std::string::npos)
        << verify.strOut;
    const CCliResult read = run("read");
    EXPECT_EQ(read.nExit, 0) << read.strOut << read.strErr;
    EXPECT_TRUE(ReadFile(temp / "Read.txt") ==
                ReadFile(std::string(ZELKOR_FIXTURES) + "/e2e/pic16f84a.read.txt"))
        << "Read.txt differs from the Linux build's";
}

} // namespace
