// A fixture for tests of the host against the simulated programmer: a scripted host, a CZelkorDlg
// with a chip chosen, and a CSimulator with the same chip in its socket, served either straight on
// the dialog's link queues (fast, no port) or through a real pseudo-terminal and the link threads
// (on Windows, which has no pseudo-terminals: through an in-process port object and the link threads).
//
//   CSimHarness h(84);                      // PIC16F84A, served on the queues
//   h.WriteHexFile(CSimHarness::HexFromWords({{0x0000, 0x2805}}));
//   h.m_host.m_boxAnswers = {kAnswerOk};
//   EXPECT_EQ(h.Run(EOperation::kProgram).nOutcome, EOutcome::kDone);
//   EXPECT_EQ(h.m_sim.CellAt(0x0000), 0x2805);
//   EXPECT_TRUE(h.m_sim.m_protocolErrors.empty());
#pragma once

#include "app/ZelkorDlg.h"
#include "sim/SimRunners.h"
#include "sim/Simulator.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"

#include <map>
#include <memory>
#include <string>

class CSimHarness {
public:
    enum Transport {
        kQueues,  // CSimQueuePeer on m_dlg.m_link; m_bPortOpen set directly
        kPty,     // CSimPtyRunner; the dialog's link threads started on the slave side
        kPtyPort, // CSimPtyRunner; COM1 mapped to the slave and selected as a port click does
                  // (Zelkor.ini is saved and read in the temp directory)
    };

    // nChipIndex: the chip chosen in the dialog and put into the socket (erased).
    explicit CSimHarness(int nChipIndex, Transport transport = kQueues, bool bPaced = false);
    ~CSimHarness();
    CSimHarness(const CSimHarness&) = delete;
    CSimHarness& operator=(const CSimHarness&) = delete;

    // Chooses another chip in the engine through the session settings (the profile and the erase
    // buttons, as a close-up of the chip list does) without touching the socket.
    void ChooseChip(int nChipIndex);
    // Chooses the Vdd level (0 max, 1 +5V, 2 min) through the session settings.
    void ChooseLevel(int nVddIndex) {
        CSessionSettings settings;
        settings.nVddIndex = nVddIndex;
        m_dlg.ApplySettings(settings);
    }
    // Ends serving (the dialog's link threads first); the simulator may then be looked at freely.
    void Stop();
    // Runs an operation through the session API, as the console does; its outcome and cause are
    // kept in m_result as well.
    const COperationResult& Run(EOperation op) { return m_result = m_dlg.Run(op); }
    // True when the transport came up (a pty could be made, the link opened it).
    bool IsServing() const { return m_bServing; }

    // Writes a HEX text into the temp directory and names it to the engine as the HEX file.
    std::string WriteHexFile(const std::string& strText, const std::string& strName = "test.hex");
    // An Intel HEX text (CR LF, records of up to 16 bytes, type 04 where the upper address changes)
    // holding each word at its HEX byte address, low byte first.
    static std::string HexFromWords(const std::map<uint32_t, WORD>& words);
    // The path of a file in the temp directory.
    std::string PathOf(const std::string& strName) const { return m_strDir + "/" + strName; }

    CTempDir m_temp{"zelkor-sim"};              // removed after everything else has gone
    const std::string m_strDir = m_temp.Path(); // m_dlg.m_szAppDir
    CScriptedHost m_host;
    CZelkorDlg m_dlg{&m_host};
    CSimulator m_sim;
    std::string m_strSlavePath;
    COperationResult m_result; // of the last Run

private:
    std::unique_ptr<CSimQueuePeer> m_pPeer;
#ifdef _WIN32
    bool m_bPaced = false;
    static std::unique_ptr<CSerialPort> CreateDirectPort();
    static CSimHarness* s_pServing;
    bool m_bThreads = false;
#else
    std::unique_ptr<CSimPtyRunner> m_pRunner;
#endif
    bool m_bServing = false;
};
