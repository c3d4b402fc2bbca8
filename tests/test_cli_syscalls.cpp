// zelkor-cli on the built-in simulator served on a pseudo-terminal, seen through strace: how many
// write() calls the bytes to the programmer cost, and that no flush to the disk (fsync, fdatasync,
// msync) falls inside the conversation with the programmer. Skipped where strace cannot trace.
#include "support/HexFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// One system call of the trace, in the order the trace lists their ends.
struct CCall {
    std::string strName;
    int nFd = -1;
    long nResult = -1;
};

// The calls of an strace -f log. A call split by another thread's ("<unfinished ...>", later
// "<... name resumed>") counts where it ends; its descriptor comes from where it began.
// nPortFd: the host's port, open from call nPortOpen to call nPortClose (other calls may use the
// same descriptor number before and after).
std::vector<CCall> ParseTrace(const std::string& strPath, int& nPortFd, size_t& nPortOpen,
                              size_t& nPortClose) {
    std::vector<CCall> calls;
    std::map<std::string, CCall> unfinished;
    std::ifstream in(strPath);
    std::string strLine;
    nPortFd = -1;
    while (std::getline(in, strLine)) {
        std::istringstream line(strLine);
        std::string strPid;
        line >> strPid;
        std::string strRest;
        std::getline(line, strRest);
        strRest.erase(0, strRest.find_first_not_of(' '));
        CCall call;
        if (strRest.compare(0, 5, "<... ") == 0) {
            call = unfinished[strPid];
        } else {
            const size_t nParen = strRest.find('(');
            if (nParen == std::string::npos)
                continue;
            call.strName = strRest.substr(0, nParen);
            call.nFd = std::atoi(strRest.c_str() + nParen + 1);
            if (strRest.find("<unfinished ...>") != std::string::npos) {
                unfinished[strPid] = call;
                continue;
            }
        }
        const size_t nEquals = strRest.rfind("= ");
        if (nEquals != std::string::npos)
            call.nResult = std::atol(strRest.c_str() + nEquals + 2);
        // The host opens its port without blocking; the simulator's own end of the pty does not.
        if (call.strName == "openat" && strRest.find("/dev/pts/") != std::string::npos &&
            strRest.find("O_NONBLOCK") != std::string::npos) {
            nPortFd = static_cast<int>(call.nResult);
            nPortOpen = calls.size();
            nPortClose = std::string::npos;
        }
        if (call.strName == "close" && call.nFd == nPortFd && nPortClose == std::string::npos)
            nPortClose = calls.size();
        calls.push_back(call);
    }
    return calls;
}

bool IsFlush(const CCall& call) {
    return call.strName == "fsync" || call.strName == "fdatasync" || call.strName == "msync";
}

class CliSyscalls : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.IsValid());
        if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "strace is not there or may not trace here";
    }
    // Runs zelkor-cli on the simulator's pseudo-terminal under strace, so that every byte to the
    // programmer passes a system call; returns its exit status.
    int RunTraced(const std::string& strArgs) {
        // The leak checker of a sanitizer build cannot run under ptrace and would fail the run.
        const std::string strCommand =
            "cd '" + m_strDir + "' && ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" " +
            "strace -f -qq -o trace.txt " + "-e trace=openat,close,read,write,fsync,fdatasync,msync '" +
            ZELKOR_CLI_PATH + "' -p sim --sim-pty -y -q " + strArgs + " </dev/null >out.txt 2>&1";
        const int nStatus = std::system(strCommand.c_str());
        return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    }

    CTempDir m_temp{"zelkor-syscalls"};
    const std::string m_strDir = m_temp.Path();
};

// The first 1024 words of a PIC16F877A's program memory, in records of 16 bytes.
void WriteFullPic16F877AImage(const std::string& strPath) {
    std::vector<CHexRecord> records;
    for (unsigned nWord = 0; nWord < 0x400; nWord += 8) {
        CHexRecord rec{static_cast<WORD>(nWord * 2), 0, {}};
        for (unsigned i = 0; i < 8; ++i) {
            const unsigned nValue = ((nWord + i) * 37) & 0x3FFF;
            rec.data.push_back(static_cast<BYTE>(nValue & 0xFF));
            rec.data.push_back(static_cast<BYTE>(nValue >> 8));
        }
        records.push_back(rec);
    }
    WriteHexFile(strPath, records);
}

// Program (settings written in a new directory at the start and the end) and read (the report
// flushed): the port writes carry several bytes each, and the flushes stay outside the span from
// the first byte sent to the last reply taken.
TEST_F(CliSyscalls, PortWritesCarrySeveralBytesAndNoFlushFallsInsideTheExchanges) {
    WriteFullPic16F877AImage(m_strDir + "/full.hex");
    for (const char* pszCommand : {"-f full.hex program", "read"}) {
        SCOPED_TRACE(pszCommand);
        ASSERT_EQ(RunTraced(std::string("--save-settings -c PIC16F877A ") + pszCommand), 0);
        int nPortFd = -1;
        size_t nPortOpen = 0, nPortClose = 0;
        const std::vector<CCall> calls = ParseTrace(m_strDir + "/trace.txt", nPortFd, nPortOpen, nPortClose);
        ASSERT_GE(nPortFd, 0) << "the port's open is not in the trace";

        long nWrites = 0, nBytesSent = 0;
        size_t nFirstSent = calls.size(), nLastReceived = 0, nFlushes = 0;
        for (size_t i = 0; i < calls.size(); ++i) {
            const CCall& call = calls[i];
            const bool bPort = i > nPortOpen && i < nPortClose && call.nFd == nPortFd;
            if (bPort && call.strName == "write") {
                ++nWrites;
                nBytesSent += call.nResult > 0 ? call.nResult : 0;
                nFirstSent = std::min(nFirstSent, i);
            }
            if (bPort && call.strName == "read" && call.nResult > 0)
                nLastReceived = i;
            nFlushes += IsFlush(call) ? 1 : 0;
        }
        ASSERT_GT(nWrites, 0);
        // A read sends a few requests of a byte or three; programming sends the whole image.
        if (nBytesSent > 1000) {
            EXPECT_LE(nWrites * 4, nBytesSent) << nWrites << " writes for " << nBytesSent << " bytes";
        }
        EXPECT_GT(nFlushes, 0u) << "the settings and the report are flushed somewhere";
        for (size_t i = nFirstSent; i < nLastReceived; ++i)
            EXPECT_FALSE(IsFlush(calls[i]))
                << calls[i].strName << " between the first byte sent (call " << nFirstSent
                << ") and the last reply (call " << nLastReceived << "), at call " << i;
    }
}

} // namespace
