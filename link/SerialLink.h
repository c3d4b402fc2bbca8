// The link to the programmer: the serial port and the two byte queues between it and the
// protocol layer, plus the two worker threads' procedures.
#pragma once

#include "link/ByteQueue.h"
#include "link/ReaderDrain.h"
#include "platform/SerialPort.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class CSerialLink {
public:
    CSerialLink();
    virtual ~CSerialLink();
    CSerialLink(const CSerialLink&) = delete;
    CSerialLink& operator=(const CSerialLink&) = delete;

    // Opens the device (a path; the caller maps port names) and configures it. FALSE: not open.
    BOOL Open(const std::string& strDevice);
    // Puts the line into the break state and closes the port; nothing when no port is open.
    void Close();
    bool IsOpen() const { return m_pPort && m_pPort->IsOpen(); }
    // Why the last Open failed; kNone after one that succeeded.
    EPortFailure LastFailure() const { return m_lastFailure; }
    // After a kBusy failure: what holds the port, as far as the port could tell.
    const CPortBusyCause& LastBusyCause() const { return m_lastBusyCause; }
    // After a failed Open of a network port: the address it tried.
    const std::string& LastFailureAddress() const { return m_strLastFailureAddress; }
    // Asks the port's far end, where it has one, to drop received bytes it still holds; the
    // caller clears the receive queue.
    void PurgeInput() {
        if (IsOpen())
            m_pPort->PurgeInput();
    }

    // Replaces the port implementation used by the next Open (tests use fakes). A factory may
    // carry its own context, so that each link reaches its own in-process simulator.
    using PortFactory = std::function<std::unique_ptr<CSerialPort>()>;
    void SetPortFactory(PortFactory fnFactory);

    CByteQueue m_txQueue{100, 10};
    CByteQueue m_rxQueue{100, 10};
    // The engine's question to the reader thread before it declares a reply time-out.
    CReaderDrain m_drain;
    std::unique_ptr<CSerialPort> m_pPort;
    PortFactory m_fnPortFactory = [] { return CreateSystemSerialPort(); };
    EPortFailure m_lastFailure = EPortFailure::kNone;
    // Wake-ups of the writer thread: one per byte batch it takes, none while the queue is idle.
    // Tests read it (with the port's WaitRounds for the reader) to see that the link sleeps.
    std::atomic<unsigned long> m_nWriterWakeups{0};
    CPortBusyCause m_lastBusyCause;
    std::string m_strLastFailureAddress;
};

// Worker threads; the argument is the CZelkorDlg that owns the link and the stop event.
unsigned WriterThreadProc(void* pParam);
unsigned ReaderThreadProc(void* pParam);
