// Recorded sessions: both directions of the line with time stamps, in a text a person can read
// and diff, and the programmer's side of such a record played back to the engine.
//
// The format, one line each:
//   # ...                 a comment; "# arg: X" lines give the command line, one argument each
//   # operation           a record of many operations (the window's): each starts so, with the
//                         command line that runs it again; replay plays each in turn
//   # answer: OK          how a question (a box with OK and Cancel) was answered, in order
//   > 12ms 02 00 30 00    a burst the host sent: the time from the first byte in ms, then its bytes
//   < 13ms 30             a burst the programmer sent
//   ! 20ms 85             bytes that arrived and were dropped unread (set-up, closing step)
// The time is optional: --trace writes the same lines without it, one byte a line ("> 02"), and
// such a trace plays back as well, at full speed. Bytes are two hex digits, separated by blanks.
// A burst is the run of bytes in one direction; the line is written as its bytes come and flushed
// byte by byte, so that a session that ends by a crash or a signal leaves all it exchanged.
#pragma once

#include "app/Session.h"
#include "platform/ReplySource.h"
#include "platform/Types.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

class CSessionRecorder {
public:
    ~CSessionRecorder() { Close(); }
    // Creates the file with its header; false when it cannot be written.
    bool Open(const std::string& strPath, const std::vector<std::string>& args);
    void Byte(char chDirection, BYTE by);
    // A new operation of a session that runs many (the window's): "# operation" and its command
    // line; its times count from its own first byte.
    void Operation(const std::vector<std::string>& args);
    // "# answer: OK" or "# answer: Cancel": how a question was answered.
    void Answer(bool bOk);
    void Close();
    bool IsOpen() const { return m_pFile != nullptr; }

private:
    using Clock = std::chrono::steady_clock;
    std::FILE* m_pFile = nullptr;
    char m_chBurst = 0; // direction of the line being written; 0 none
    bool m_bStarted = false;
    Clock::time_point m_start;
};

// A host's observer that records every byte of its sessions (the window's --record).
class CRecordingObserver : public CSessionObserver {
public:
    CSessionRecorder m_recorder;
    bool TracesBytes() const override { return true; }
    void TraceByte(bool bSent, BYTE by) override { m_recorder.Byte(bSent ? '>' : '<', by); }
    bool TakesOperationArgs() const override { return true; }
    void OperationArgs(const std::vector<std::string>& args) override { m_recorder.Operation(args); }
    bool TakesBoxAnswers() const override { return true; }
    void BoxAnswered(bool bOk) override { m_recorder.Answer(bOk); }
    bool TakesLeftOver() const override { return true; }
    void LeftOverBytes(const BYTE* pBytes, int nCount) override {
        for (int i = 0; i < nCount; ++i)
            m_recorder.Byte('!', pBytes[i]);
    }
};

struct CRecordedBurst {
    char chDirection = '>';
    long long nMs = -1; // -1: no time given
    std::vector<BYTE> bytes;
};

struct CSessionRecord {
    std::vector<std::string> args; // the command line recorded
    std::vector<CRecordedBurst> bursts;
    std::vector<bool> answers; // the questions' answers, OK true, in order
    int nOperations = 0;       // "# operation" sections in the file; the one asked for is read
};

// Reads a record or a trace; false with the line and what is wrong with it. In a record of many
// operations, nOperation (0 the first) chooses the section read; nOperations counts them all.
bool ReadSessionRecord(const std::string& strPath, CSessionRecord& record, std::string& strError,
                       int nOperation = 0);

// The programmer's side of a record, played to the engine: its replies as the engine waits (after
// the recorded pause, unless at full speed), and every byte the engine sends compared with the
// record. The first difference is kept.
class CReplaySource : public CReplySource {
public:
    CReplaySource(const CSessionRecord& record, bool bPaced);

    void HostSent(BYTE by) override;
    bool NextReply(DWORD nTimeoutMs, BYTE* pby) override;
    void DropArrived(std::vector<BYTE>& dropped) override;
    // For a peer on a line, which sends without being asked: the next byte the programmer sent
    // (a reply, or one the host dropped) once the host has sent every byte before it, after the
    // recorded pause; false while the host has more to send, or at the end.
    bool NextToSend(BYTE* pby);

    // After the session: the first difference, or the bytes the record has that were never sent;
    // empty when the host sent exactly what the record holds.
    std::string Difference() const;

private:
    struct CByte {
        char chDirection;
        long long nMs;
        BYTE by;
    };
    void Differ(const std::string& strText);
    void Pause(long long nMs);

    std::vector<CByte> m_bytes;
    size_t m_nNext = 0;
    size_t m_nSent = 0; // host bytes sent so far (the offset of a difference)
    bool m_bPaced;
    bool m_bStarted = false;
    std::chrono::steady_clock::time_point m_start;
    std::string m_strDifference;
};
