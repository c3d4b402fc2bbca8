// zelkor-cli batch: the engines of the ports and the loop that runs their units.
#pragma once

#include "cli/BatchHost.h"
#include "cli/BatchLog.h"
#include "cli/BatchOptions.h"
#include "cli/BatchSerial.h"
#include "cli/SimPort.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CZelkorDlg;

struct CBatchPort {
    size_t nIndex = 0;
    CBatchPortEntry entry;
    std::string strLabel; // as in the log: the name, "sim#N" for simulators
    std::unique_ptr<CCliSimPort> pSim;
    std::unique_ptr<CBatchHost> pHost;
    std::unique_ptr<CZelkorDlg> pDlg;
    bool bOpen = false;
    int nUnits = 0, nPassed = 0, nFailed = 0;
    // The unit in work: its serial number and the bytes that carry it, the file's digest.
    bool bHasSerial = false;
    uint64_t nSerial = 0;
    std::map<uint32_t, BYTE> serialBytes;
    std::string strSerialError; // why the number cannot be written (it does not fit the format)
    std::string strHexSha256;
};

class CBatchRun {
public:
    CBatchRun(const CBatchOptions& options, CBatchDisplay& display) : m_o(options), m_display(display) {}

    const CBatchOptions& m_o;
    CBatchDisplay& m_display;
    std::vector<std::unique_ptr<CBatchPort>> m_ports;
    CSerialCounter m_counter;
    std::string m_strSerialFile; // absolute, as the log names it
    CEvent m_evStop{false, true};
    std::atomic<bool> m_bBroken{false}; // the log or the counter could not be written
    std::mutex m_recordMutex;

    // The engine hands the HEX text it read to this before streaming it.
    static void PatchText(void* pContext, std::string& strText);

    bool OpenPort(CBatchPort& port, std::string& strError);

    // The set-up exchange's first replies: whether the programmer sees a chip in the socket.
    // -1 when it does not answer.
    int ProbeSeated(CBatchPort& port);

    // Waits until the socket is (bSeated) or is not seated; false when the batch is to end.
    bool WaitForSocket(CBatchPort& port, bool bSeated);

    // Takes the next serial number for the port's unit and the bytes that carry it.
    void PrepareSerial(CBatchPort& port);

    void RunUnit(CBatchPort& port, bool bSerialTaken);

    // The unit's line goes to the log first; only then is its number kept. A batch killed in
    // between has the line, and the next batch keeps the number from it (see KeptSerials).
    void Record(CBatchPort& port, const CBatchRecord& record);

    // Ports one after the other in their own thread for each set of chips.
    void RunRounds(bool bPrompt);

    // Each port on its own: a chip seated starts a unit, and the next one waits until it is out.
    void RunContinuous();

    bool WaitForEnter();
};
