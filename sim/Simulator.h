// The programmer simulator: a stand-in for the Zelkor box's firmware. It speaks the host's serial
// protocol byte for byte, keeps the memory of the chip in its socket, and injects faults.
//
// CSimulator is a pure state machine (bytes in, bytes out, no threads, no I/O); CSimPtyRunner serves
// it on the master side of a pseudo-terminal, CSimQueuePeer serves it directly on a CSerialLink's
// queues (tests that are not about the serial path).
#pragma once

#include "platform/Types.h"
#include "protocol/BlankScanTime.h"
#include "protocol/ProtocolBytes.h"
#include "sim/SimChip.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

// Faults the simulator can inject. Every counter is 1-based; 0 (or empty) switches the fault off.
// Bytes, chunks and set-up packets count from the simulator's start (m_nBytesReceived, m_nChunks,
// m_nSetups); cells count
// within each read stream.
struct CSimFaults {
    bool bNotSeated = false;         // status reply without bit 7 (chip not seated)
    BYTE byFirmwareCode = 1;         // bits 0-6 of the status reply; 2 = old firmware
    bool bWrongSetupSum = false;     // answer the set-up packet with a wrong sum
    uint64_t nDoubleSumAt = 0;       // send the sum in reply to the n-th set-up packet twice
    uint64_t nDoubleDoneAt = 0;      // send the reply 0x85 to the n-th chunk twice
    uint64_t nSilentFromByte = 0;    // stop answering from the n-th byte received on
    uint64_t nErrorOnChunk = 0;      // answer the n-th chunk of program/verify streams with 0xAA + code
    uint64_t nErrorInReadAt = 0;     // in a read stream, instead of cell n: 0xAA, code, one byte, silence
    BYTE byErrorCode = 3;            // the code sent by the two faults above
    std::set<uint32_t> stuckCells;   // HEX byte addresses of cells that do not program
    std::set<uint32_t> weakAtVddMin; // HEX byte addresses of cells that read back wrong only at Vddmin
    std::set<uint32_t> weakAtVddMax; // ... only at Vddmax
    bool bBadReadChecksum = false;   // corrupt the checksum byte of read streams
    double dGarbageRate = 0.0;       // probability of replacing a reply byte by a random one
    uint32_t nGarbageSeed = 1;
};

// A plausible programming time per word for a paced simulator (µs).
constexpr unsigned kDefaultProgramMicrosPerWord = 2000;
// Blank-scan time per cell for a paced simulator (µs): the host's own reckoning, so that a large
// chip's scan takes the time the host announces for it.
constexpr unsigned kDefaultScanMicrosPerCell = kBlankScanMicrosPerCell;
// Longest scan of a chip the host announces no time for (µs): it waits only its ordinary 3 s.
constexpr unsigned kUnannouncedScanMicros = 2000000;
// Time a paced simulator takes for one erase command (µs).
constexpr unsigned kEraseMicros = 10000;

class CSimulator {
public:
    CSimulator();
    CSimulator(const CSimulator&) = delete;
    CSimulator& operator=(const CSimulator&) = delete;

    // Puts a chip of the catalogue into the socket (erased). -1: the socket follows whatever chip the
    // host's set-up packets describe, with erased memory.
    void SetSocketChip(int nChipIndex);
    // Puts a chip described by a row into the socket (erased); tests use rows of their own.
    void SetSocketRow(const CChipRow& row);
    int SocketChip() const { return m_nSocketChip; }
    const CSimChip& Chip() const { return m_chip; }
    CSimChip& Chip() { return m_chip; }

    // Feeds one byte from the host; appends the reply bytes, if any, to out.
    void Receive(BYTE by, std::vector<BYTE>& out);
    // Feeds several bytes; returns every reply.
    std::vector<BYTE> ReceiveAll(const std::vector<BYTE>& bytes);
    // No host has the line open any more (a host that was killed never finished its command): a
    // command under way is dropped, and the next byte starts a new one. The set-up stays.
    void LineClosed();

    // Programming time per word (µs) that a paced runner adds after each programmed word, and
    // scanning time per cell of a blank scan (the host allows 5 s per 8192 cells).
    unsigned m_nProgramMicrosPerWord = 0;
    unsigned m_nScanMicrosPerCell = 0;
    // Busy time (µs) the last bytes have cost (programming, erase); a paced runner takes it and
    // waits that long before it sends the replies.
    uint64_t TakeBusyMicros();

    CSimFaults m_faults;

    // State file: an Intel HEX image of the chip's memories in the host's HEX address map; segment
    // 0xFE holds the simulator's own words (socket chip, chip of the image, STATUS register).
    // false when the file cannot be read or written, or is not a valid image.
    bool LoadState(const std::string& strPath);
    bool SaveState(const std::string& strPath) const;

    // Direct access to the chip's memories for tests, by HEX byte address of the family's address map.
    // Returns 0xFFFF for addresses that hold no cell.
    WORD CellAt(uint32_t nHexAddr) const;
    void SetCellAt(uint32_t nHexAddr, WORD wValue);
    BYTE StatusRegister() const { return m_chip.m_byStatus; }

    // Bytes the host sent that this firmware did not expect (one line each); tests check it is empty.
    std::vector<std::string> m_protocolErrors;
    uint64_t m_nBytesReceived = 0;
    uint64_t m_nChunks = 0;
    uint64_t m_nSetups = 0;

    // State of the last set-up exchange.
    BYTE m_bySetupSub = 0, m_bySetupCode = 0, m_bySetupMode = 0, m_bySetupFifth = 0, m_bySetupSixth = 0;
    bool m_bSetUp = false;
    BYTE m_bySupply = kSupply5V;
    BYTE m_byUpper = 0;     // memory segment: set-up byte 6 (PIC18) or slot 25
    BYTE m_byI2CBlock = 0;  // slot 29
    BYTE m_byCountHigh = 0; // slot 80
    BYTE m_slots[256] = {}; // every slot value last set

    // Serialises a runner's thread and a test that looks at the simulator while it is served.
    std::mutex m_mutex;

private:
    enum State {
        kIdle,
        kSetupPacket,
        kSlotNumber,
        kSlotValue,
        kReadCount,
        kEraseCode,
        kStatusValue,
        kChunkCount,
        kChunkHeader,
        kChunkData,
        kChunkChecksum,
        kChunkDecision,
        kBlankDecision,
    };
    struct Report {
        BYTE byDistance;
        WORD wReadBack;
    };

    void Step(BYTE by, std::vector<BYTE>& out);
    void Idle(BYTE by, std::vector<BYTE>& out);
    void TakeSetupByte(BYTE by, std::vector<BYTE>& out);
    void SetParameterSlot(BYTE by);
    void TakeDecision(BYTE by, std::vector<BYTE>& out);
    void Protocol(const std::string& strWhat);
    void ApplySetup();
    void FollowHost();
    bool DataMode() const;
    bool BlankMode() const { return (m_bySetupMode & kModeBlank) != 0; }
    bool WordByWordChip() const { return m_chip.Traits().bI2C && m_chip.ProgSize() <= 128; }
    bool EraseCodeFollows() const;
    void Erase(int nCode, std::vector<BYTE>& out);
    WORD ReadBack(CSimChip::Cell cell) const;
    CSimChip::Cell ChunkCell(uint32_t nAddr, uint32_t nPair) const;
    void EndChunk(std::vector<BYTE>& out);
    void SendNextReport(std::vector<BYTE>& out);
    void StartRead(uint32_t nCount, std::vector<BYTE>& out);
    void StartBlankScan(uint32_t nCount, std::vector<BYTE>& out);
    void ContinueBlankScan(std::vector<BYTE>& out);
    unsigned ScanMicrosPerCell() const;
    void Garble(std::vector<BYTE>& out, size_t nFrom);

    int m_nSocketChip = -1;
    CSimChip m_chip;
    State m_state = kIdle;
    std::vector<BYTE> m_collected;
    BYTE m_byStreamCmd = 0; // 4 program, 5 verify
    BYTE m_bySlot = 0;
    // The chunk being received.
    BYTE m_byChunkCount = 0;
    std::vector<BYTE> m_chunk;
    std::deque<Report> m_reports;
    // The blank scan in progress.
    uint32_t m_nScanNext = 0, m_nScanCells = 0, m_nScanSpan = 0;
    bool m_bScanData = false;
    uint64_t m_nBusyMicros = 0;
    std::mt19937 m_rng;
    uint32_t m_nSeedUsed = 0;
};
