// A strict fake programmer for byte-exact tests. It serves a CSerialLink's queues directly (no
// port, no link threads): a thread takes every byte the host puts on m_txQueue, checks it against
// the script, and puts the scripted replies on m_rxQueue.
//
//     CScriptedPeer peer(dlg.m_link);
//     peer.ExpectSetup({0x00, 0x30, 0x00, 0x00, 0x00})   // 0x01, 0x00, the packet, its sum
//         .Expect({0x08, 0x89}).Reply({0x00});
//     peer.Start();
//     dlg.OnErsPM();
//     peer.Finish();                                       // fails the test on any difference
//
// A byte that differs from the script, or comes after its end, fails the test with its position
// in the host's output and both values; from then on the peer stays silent. An Expect without a
// Reply is a programmer that stays silent after those bytes.
#pragma once

#include "link/SerialLink.h"
#include "platform/Sync.h"
#include "platform/Types.h"

#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CScriptedPeer {
public:
    explicit CScriptedPeer(CSerialLink& link);
    // Finishes (and reports) if the test did not.
    ~CScriptedPeer();
    CScriptedPeer(const CScriptedPeer&) = delete;
    CScriptedPeer& operator=(const CScriptedPeer&) = delete;

    // Script steps, run in order. Build the script before Start().
    CScriptedPeer& Expect(std::vector<BYTE> bytes);
    CScriptedPeer& Reply(std::vector<BYTE> bytes);
    // Waits before the next step (a slow programmer).
    CScriptedPeer& Delay(unsigned nMs);
    // Takes every further byte without checking or answering it.
    CScriptedPeer& IgnoreRest();

    // The whole set-up exchange: 0x01 answered by 0x00, 0x00 answered by the status byte, then 0x02
    // and the five packet bytes answered by their sum (plus nSumDelta, to script a wrong sum).
    CScriptedPeer& ExpectSetup(std::vector<BYTE> packet, BYTE byStatus = 0x81, int nSumDelta = 0);
    // The set-parameter command: 0x0A and the slot answered by one byte, then the value.
    CScriptedPeer& ExpectParam(BYTE bySlot, BYTE byValue);

    void Start();
    // Takes what the host has sent so far, stops the thread and fails the current test when a byte
    // was wrong or the script was not played to its end (unless bAllowUnfinished).
    void Finish(bool bAllowUnfinished = false);

    // Every byte the host has sent, in order.
    std::vector<BYTE> Sent();
    // Empty when everything matched so far; else what went wrong.
    std::string Error();
    bool ScriptDone();

    // "0x01 0x02 ..." for messages.
    static std::string FormatBytes(const std::vector<BYTE>& bytes);

private:
    struct Step {
        enum Kind { kExpect, kReply, kDelay, kIgnoreRest } kind;
        std::vector<BYTE> bytes;
        unsigned nMs = 0;
    };

    void Run();
    void PlayNonExpectSteps();
    void TakeByte(BYTE by);

    CSerialLink& m_link;
    std::vector<Step> m_script;
    CEvent m_stopEvent{false, true};
    std::thread m_thread;
    bool m_bStarted = false;
    bool m_bFinished = false;

    std::mutex m_mutex; // guards everything below
    size_t m_nStep = 0;
    size_t m_nInStep = 0;
    std::vector<BYTE> m_sent;
    std::string m_strError;
    bool m_bIgnoring = false;
};
