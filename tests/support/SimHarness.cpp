#include "support/SimHarness.h"

#include "hex/HexRecord.h"
#include "sim/SimDirectPort.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

bool NoEditor(const std::string&) {
    return true;
}

} // namespace

CSimHarness::CSimHarness(int nChipIndex, Transport transport, bool bPaced) {
    m_dlg.m_szAppDir = m_strDir;
    m_dlg.m_pfnStartEditor = &NoEditor;
    m_sim.SetSocketChip(nChipIndex);
    ChooseChip(nChipIndex);
    if (transport == kQueues) {
        m_pPeer = std::make_unique<CSimQueuePeer>(m_sim, m_dlg.m_link);
        m_pPeer->Start();
        m_dlg.m_bPortOpen = 1;
        m_bServing = true;
    } else {
#ifdef _WIN32
        // The link's threads over a port object with the simulator behind it.
        m_bPaced = bPaced;
        // The port factory takes no arguments and finds its harness through this pointer, so it
        // must be set before SelectPort or StartThreads can ask for a port.
        s_pServing = this;
        m_dlg.m_link.SetPortFactory(&CreateDirectPort);
        m_strSlavePath = CSimDirectPort::kDeviceName;
        m_dlg.m_mapPortDevices["COM1"] = m_strSlavePath;
        if (transport == kPtyPort)
            m_dlg.SelectPort("COM1");
        else if (m_dlg.StartThreads(m_strSlavePath))
            m_dlg.m_bPortOpen = 1;
        m_bServing = m_dlg.m_bPortOpen != 0;
        // Set even when the port did not open, so that Stop still calls StopThreads and clears
        // s_pServing.
        m_bThreads = true;
#else
        m_pRunner = std::make_unique<CSimPtyRunner>(m_sim);
        if (m_pRunner->Start(bPaced)) {
            m_strSlavePath = m_pRunner->SlavePath();
            m_dlg.m_mapPortDevices["COM1"] = m_strSlavePath;
            // kPtyPort goes through the dialog's own port selection; the other choice starts the
            // threads directly and must set the flag itself.
            if (transport == kPtyPort) {
                m_dlg.SelectPort("COM1");
            } else if (m_dlg.StartThreads(m_strSlavePath)) {
                m_dlg.m_bPortOpen = 1;
            }
            m_bServing = m_dlg.m_bPortOpen != 0;
        }
#endif
    }
}

CSimHarness::~CSimHarness() {
    Stop();
}

#ifdef _WIN32
CSimHarness* CSimHarness::s_pServing = nullptr;

std::unique_ptr<CSerialPort> CSimHarness::CreateDirectPort() {
    if (!s_pServing)
        return nullptr;
    return std::make_unique<CSimDirectPort>(s_pServing->m_sim, s_pServing->m_bPaced);
}
#endif

void CSimHarness::Stop() {
#ifdef _WIN32
    if (m_bThreads) {
        m_dlg.StopThreads();
        m_dlg.m_bPortOpen = 0;
        m_bThreads = false;
        if (s_pServing == this)
            s_pServing = nullptr;
    }
#else
    if (m_pRunner) {
        m_dlg.StopThreads();
        m_dlg.m_bPortOpen = 0;
        m_pRunner->Stop();
    }
#endif
    if (m_pPeer) {
        m_pPeer->Stop();
        m_dlg.m_bPortOpen = 0;
    }
    m_bServing = false;
}

void CSimHarness::ChooseChip(int nChipIndex) {
    CSessionSettings settings;
    settings.nChip = nChipIndex;
    m_dlg.ApplySettings(settings);
}

std::string CSimHarness::WriteHexFile(const std::string& strText, const std::string& strName) {
    std::string strPath = PathOf(strName);
    std::ofstream file(strPath, std::ios::binary | std::ios::trunc);
    file << strText;
    file.close();
    m_dlg.SetHexPath(strPath);
    return strPath;
}

std::string CSimHarness::HexFromWords(const std::map<uint32_t, WORD>& words) {
    std::string strOut;
    uint32_t nUpper = 0;
    auto it = words.begin();
    while (it != words.end()) {
        uint32_t nStart = it->first, nNext = nStart;
        std::vector<BYTE> data;
        // A record ends at a gap or at a multiple of 16: words at 0x0E and 0x10 go into two
        // records. The nNext == nStart test lets a record begin on such a multiple; without it no
        // word would be taken and the outer loop would never advance.
        while (it != words.end() && it->first == nNext && data.size() < 16 &&
               (nNext == nStart || nNext % 16)) {
            data.push_back(static_cast<BYTE>(it->second & 0xFF));
            data.push_back(static_cast<BYTE>(it->second >> 8));
            nNext += 2;
            ++it;
        }
        // An extended address record is needed only when the upper 16 bits change: 0x300000 gives
        // the data bytes 00 30, and addresses below 0x10000 need none. Since records break at
        // multiples of 16, none crosses a 64 KB boundary.
        if ((nStart >> 16) != nUpper) {
            nUpper = nStart >> 16;
            strOut += FormatHexRecord(4, 0, {static_cast<BYTE>(nUpper >> 8), static_cast<BYTE>(nUpper)});
        }
        strOut += FormatHexRecord(0, nStart, data);
    }
    return strOut + FormatHexRecord(1, 0, {});
}
