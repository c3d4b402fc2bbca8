// The system serial port on a pseudo-terminal (opening, exclusivity, line set-up, waits, hang-up)
// and the decoder of parity-marked input that tells breaks from data.
#include "platform/SerialPort.h"
#include "platform/posix/ParityMarks.h"
#include "support/PtyPair.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// A mark cut by a read boundary is tested by giving it in two or more chunks. expected is the
// joined output of all chunks, and bBreak is the decoder's flag after the last one.
struct DecodeCase {
    const char* szName;
    std::vector<std::vector<BYTE>> chunks; // successive reads
    std::vector<BYTE> expected;
    bool bBreak;
};

class ParityMarks : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ParityMarks, DecodesDataAndBreaks) {
    // One decoder serves all chunks of a case, since it has to remember a mark begun in an earlier
    // read.
    CParityMarkDecoder decoder;
    std::vector<BYTE> out;
    // The chunk is a copy because Decode works in place: the first n bytes are the result, and
    // what lies behind them is left over from the input.
    for (std::vector<BYTE> chunk : GetParam().chunks) {
        int n = decoder.Decode(chunk.data(), static_cast<int>(chunk.size()));
        out.insert(out.end(), chunk.begin(), chunk.begin() + n);
    }
    EXPECT_EQ(out, GetParam().expected);
    EXPECT_EQ(decoder.BreakSeen(), GetParam().bBreak);
}

// The input follows the termios PARMRK scheme: FF FF is a data FF, FF 00 00 a break, FF 00 x a
// byte x received with a line error. So FF 00 55 FF FF gives 55 FF without a break, while 41 FF 00
// 00 42 gives 41 alone, as bytes after a break are dropped. The case names become test names, so
// they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParityMarks,
    ::testing::Values(DecodeCase{"Plain", {{0x00, 0x41, 0xFE}}, {0x00, 0x41, 0xFE}, false},
                      DecodeCase{"DoubledFF", {{0xFF, 0xFF, 0xFF, 0xFF, 0x00}}, {0xFF, 0xFF, 0x00}, false},
                      DecodeCase{"DoubledFFSplit", {{0x41, 0xFF}, {0xFF, 0x42}}, {0x41, 0xFF, 0x42}, false},
                      DecodeCase{"Break", {{0x41, 0xFF, 0x00, 0x00, 0x42}}, {0x41}, true},
                      DecodeCase{"BreakSplitTwice", {{0x41, 0xFF}, {0x00}, {0x00, 0x42}}, {0x41}, true},
                      DecodeCase{"DataAfterBreakDropped", {{0xFF, 0x00, 0x00}, {0x43}}, {}, true},
                      DecodeCase{"LineErrorByteKept", {{0xFF, 0x00, 0x55, 0xFF, 0xFF}}, {0x55, 0xFF}, false},
                      DecodeCase{"UndoubledFFKept", {{0xFF, 0x41}}, {0xFF, 0x41}, false}),
    [](const auto& p) { return std::string(p.param.szName); });

class SystemPort : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_pty.IsOpen()); }

    // Reads what the port delivers until nCount bytes came, nMax bytes per read.
    std::vector<BYTE> ReadPort(CSerialPort& port, size_t nCount, int nMax) {
        std::vector<BYTE> bytes;
        BYTE buffer[4096];
        // Any result but kReceived ends the loop with what came so far. A read of 0 bytes just
        // waits again. nMax must not exceed the 4096 bytes of the buffer.
        while (bytes.size() < nCount && port.WaitEvent(m_stop) == CSerialPort::kReceived) {
            int n = port.Read(buffer, nMax);
            if (n < 0)
                break;
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return bytes;
    }

    CPtyPair m_pty;
    CEvent m_stop{false, true};
    // Declared last, so it is destroyed first: the port goes before the terminal pair and the stop
    // event.
    std::unique_ptr<CSerialPort> m_pPort = CreateSystemSerialPort();
};

TEST_F(SystemPort, RefusesWhatIsNotAFreeTerminal) {
    CTempDir dir("zelkor-port");
    ASSERT_TRUE(dir.IsValid());
    const std::string strFile = dir / "com1";
    close(open(strFile.c_str(), O_CREAT | O_WRONLY, 0600));
    for (const std::string& strDevice :
         {std::string("/nonexistent/zelkor-tty"), strFile, std::string("/dev/null")}) {
        EXPECT_FALSE(m_pPort->Open(strDevice)) << strDevice;
        EXPECT_FALSE(m_pPort->IsOpen()) << strDevice;
    }
    // The refused open wrote nothing into the regular file.
    EXPECT_EQ(std::filesystem::file_size(strFile), 0u);
}

TEST_F(SystemPort, SecondOpenerFailsHereAndInAnotherProcess) {
    ASSERT_TRUE(m_pPort->Open(m_pty.m_strSlavePath));
    auto pSecond = CreateSystemSerialPort();
    EXPECT_FALSE(pSecond->Open(m_pty.m_strSlavePath));

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // _exit keeps the child from running the parent's test clean-up. Exit code 0 means the open
    // was refused, which is what the parent expects.
    if (pid == 0)
        _exit(CreateSystemSerialPort()->Open(m_pty.m_strSlavePath) ? 1 : 0);
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << "the other process opened the port";

    m_pPort->Close();
    // The object whose open failed before can be used again once the first port is closed.
    EXPECT_TRUE(pSecond->Open(m_pty.m_strSlavePath));
}

TEST_F(SystemPort, SetsUpARaw19200Line) {
    ASSERT_TRUE(m_pPort->Open(m_pty.m_strSlavePath));
    termios tio{};
    // Line settings belong to the terminal, not to a descriptor, so the test's own slave
    // descriptor shows what the port set.
    ASSERT_EQ(tcgetattr(m_pty.m_nSlaveFd, &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B19200));
    EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B19200));
    // Bits in the mask but not in the expected value must be off: no parity, one stop bit, no
    // hardware flow control.
    EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS | CREAD | CLOCAL),
              static_cast<tcflag_t>(CS8 | CREAD | CLOCAL));
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | BRKINT | IGNBRK), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
}

TEST_F(SystemPort, ReceivedFFStaysOneByteWhateverTheReadSize) {
    ASSERT_TRUE(m_pPort->Open(m_pty.m_strSlavePath));
    // FF 00 00 in the middle is data here, though it looks like a break mark. All seven bytes must
    // come back, also when reads of one byte split a doubled FF.
    const std::vector<BYTE> sent = {0xFF, 0xFF, 0x41, 0xFF, 0x00, 0x00, 0xFF};
    for (int nMax : {1, 2, 4096}) {
        ASSERT_TRUE(m_pty.WriteMaster(sent));
        EXPECT_EQ(ReadPort(*m_pPort, sent.size(), nMax), sent) << "reads of " << nMax;
    }
}

TEST_F(SystemPort, WaitPutsReceivedBytesBeforeTheStop) {
    ASSERT_TRUE(m_pPort->Open(m_pty.m_strSlavePath));
    // The stop stays signalled from here on, so ReadPort gets its byte only if the wait reports
    // input ahead of the stop.
    m_stop.SetEvent();
    EXPECT_EQ(m_pPort->WaitEvent(m_stop), CSerialPort::kStopped);
    ASSERT_TRUE(m_pty.WriteMaster({0x33}));
    EXPECT_EQ(ReadPort(*m_pPort, 1, 16), std::vector<BYTE>{0x33});
    EXPECT_EQ(m_pPort->WaitEvent(m_stop), CSerialPort::kStopped);
    EXPECT_TRUE(m_stop.TryAcquire()); // the wait left the stop signalled
}

TEST_F(SystemPort, PeerThatStopsReadingCostsOneWaitNotOnePerByte) {
    ASSERT_TRUE(m_pPort->Open(m_pty.m_strSlavePath));
    int nWritten = 0;
    // Nobody reads the master, so the loop ends at the first byte that finds no room. nWritten
    // counts the accepted bytes, each holding the low byte of its index.
    while (m_pPort->WriteByte(static_cast<BYTE>(nWritten)))
        ASSERT_LT(++nWritten, 10000000) << "the pty never filled";
    // Stalled: later bytes are dropped at once instead of waiting again.
    const unsigned long nWaits = m_pPort->RoomWaits();
    EXPECT_GE(nWaits, 1u) << "the full pty was not waited on";
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(m_pPort->WriteByte(0x00));
    // An unchanged count shows that the five refused bytes did not wait.
    EXPECT_EQ(m_pPort->RoomWaits(), nWaits);

    // Once the peer reads again, bytes go out again.
    std::vector<BYTE> drained = m_pty.ReadMaster(static_cast<size_t>(nWritten), 2000);
    ASSERT_EQ(drained.size(), static_cast<size_t>(nWritten));
    // Index 1000 holds 1000 - 3 * 256 = 232, which shows the accepted bytes kept their order.
    EXPECT_EQ(drained[1000], static_cast<BYTE>(1000));
    EXPECT_TRUE(m_pPort->WriteByte(0x42));
    EXPECT_EQ(m_pty.ReadMaster(1), std::vector<BYTE>{0x42});
}

// A batch larger than the driver's room: what fits goes at once, the rest as the peer reads, in
// order and whole.
TEST_F(SystemPort, BatchLargerThanTheDriversRoomGoesOutWholeInOrder) {
    ASSERT_TRUE(m_pPort->Open(m_pty.m_strSlavePath));
    std::vector<BYTE> batch(200000);
    // The i / 256 term makes each block of 256 differ from the one before: index 0 holds 0, index
    // 256 holds 1. A lost or repeated block therefore shows.
    for (size_t i = 0; i < batch.size(); ++i)
        batch[i] = static_cast<BYTE>(i * 13 + i / 256);
    std::vector<BYTE> drained;
    // The peer must read while Write runs, or the full terminal would stall it. drained is looked
    // at only after the join.
    std::thread peer([&] { drained = m_pty.ReadMaster(batch.size(), 2000); });
    EXPECT_EQ(m_pPort->Write(batch.data(), static_cast<int>(batch.size())), static_cast<int>(batch.size()));
    peer.join();
    EXPECT_EQ(drained, batch);
}

TEST_F(SystemPort, HangUpIsReportedAsAFailureEveryTime) {
    ASSERT_TRUE(m_pPort->Open(m_pty.m_strSlavePath));
    // A byte through the open line first, so that the later failures come from the hang-up.
    ASSERT_TRUE(m_pPort->WriteByte(0x10));
    EXPECT_EQ(m_pty.ReadMaster(1), std::vector<BYTE>{0x10});
    m_pty.CloseMaster();
    BYTE buffer[16];
    // Repeated, because a caller that asks again must get the failure again and not block.
    for (int i = 0; i < 3; ++i) {
        // Either the wait says so, or the read after it does; neither blocks.
        CSerialPort::WaitResult result = m_pPort->WaitEvent(m_stop);
        EXPECT_NE(result, CSerialPort::kStopped);
        EXPECT_NE(result, CSerialPort::kBreak);
        if (result == CSerialPort::kReceived) {
            EXPECT_EQ(m_pPort->Read(buffer, sizeof buffer), -1);
        }
    }
    EXPECT_FALSE(m_pPort->WriteByte(0x11));
    m_pPort->SetBreak();
    m_pPort->Close();
    EXPECT_FALSE(m_pPort->IsOpen());
}

} // namespace
