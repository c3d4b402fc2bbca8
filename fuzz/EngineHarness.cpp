#include "fuzz/EngineHarness.h"

#include "app/AnsweringHost.h"
#include "app/ZelkorDlg.h"
#include "chips/Catalogue.h"
#include "chips/Family.h"
#include "link/ReplySourcePort.h"
#include "sim/Simulator.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace {

// A wait on silence more often than this in one operation is a wait that does not end.
constexpr int kMaxSilentWaits = 64;

// The texts of a success; none may appear once the replies have left what the simulator says.
const char* const kSuccessWords[] = {"совпадают", "успешно", "завершено"};

// Whether a text says success: one of the words, not negated ("Не совпадают").
bool SaysSuccess(const std::string& strText) {
    for (const char* pszWord : kSuccessWords) {
        for (size_t nPos = strText.find(pszWord); nPos != std::string::npos;
             nPos = strText.find(pszWord, nPos + 1)) {
            static const std::string kNot = "Не ", kNotLower = "не ";
            const bool bNegated =
                nPos >= kNot.size() && (strText.compare(nPos - kNot.size(), kNot.size(), kNot) == 0 ||
                                        strText.compare(nPos - kNot.size(), kNot.size(), kNotLower) == 0);
            if (!bNegated)
                return true;
        }
    }
    return false;
}

std::string Record(BYTE byType, WORD wAddr, const std::vector<BYTE>& data) {
    BYTE bySum = static_cast<BYTE>(data.size() + (wAddr >> 8) + (wAddr & 0xFF) + byType);
    char sz[16];
    std::snprintf(sz, sizeof sz, ":%02X%04X%02X", static_cast<unsigned>(data.size()), wAddr, byType);
    std::string strLine = sz;
    for (BYTE by : data) {
        std::snprintf(sz, sizeof sz, "%02X", by);
        strLine += sz;
        bySum = static_cast<BYTE>(bySum + by);
    }
    std::snprintf(sz, sizeof sz, "%02X\r\n", static_cast<BYTE>(0x100 - bySum));
    return strLine + sz;
}

// A small image for each family: two program words, the configuration and, where the chip has
// one, a data EEPROM cell or two.
std::string FamilyImage(DWORD nFamily) {
    std::string strText = Record(0, 0x0000, {0x11, 0x00, 0x22, 0x00});
    switch (nFamily) {
    case kFamilyPic16C5x:
    case kFamilyPic12C5xx:
        strText += Record(0, 0x1FFE, {0xF2, 0x0F});
        break;
    case kFamilyPic14Bit:
        strText += Record(0, 0x400E, {0xF2, 0x3F});
        break;
    case kFamilyPic14Flash:
        strText += Record(0, 0x400E, {0xF2, 0x3F});
        strText += Record(0, 0x4200, {0xAB, 0x00, 0xCD, 0x00});
        break;
    case kFamilyPic18F:
        strText += Record(4, 0x0000, {0x00, 0xF0}) + Record(0, 0x0000, {0xAB, 0x00});
        strText += Record(4, 0x0000, {0x00, 0x30}) + Record(0, 0x0001, {0x22});
        break;
    case kFamilyPic18C:
        strText += Record(4, 0x0000, {0x00, 0x30}) + Record(0, 0x0001, {0x21});
        break;
    default:
        break;
    }
    return strText + Record(1, 0x0000, {});
}

struct CFiles {
    std::filesystem::path dir;
    std::map<DWORD, std::string> hexByFamily;
    std::string strReport;
};

void RemoveFiles();

CFiles& Files() {
    static CFiles* pFiles = [] {
        auto* p = new CFiles;
        std::error_code ec;
        p->dir = std::filesystem::temp_directory_path(ec) / ("zelkor-engine-" + std::to_string(getpid()));
        std::filesystem::create_directories(p->dir, ec);
        p->strReport = (p->dir / "Read.txt").string();
        std::atexit(&RemoveFiles);
        return p;
    }();
    return *pFiles;
}

void RemoveFiles() {
    std::error_code ec;
    std::filesystem::remove_all(Files().dir, ec);
}

const std::string& HexFile(DWORD nFamily) {
    CFiles& files = Files();
    auto it = files.hexByFamily.find(nFamily);
    if (it != files.hexByFamily.end())
        return it->second;
    const std::string strPath = (files.dir / ("family" + std::to_string(nFamily) + ".hex")).string();
    std::ofstream(strPath, std::ios::binary) << FamilyImage(nFamily);
    return files.hexByFamily[nFamily] = strPath;
}

// ZELKOR_ENGINE_TRACE set: every byte of a run on standard error, for a look at a finding.
bool TraceOn() {
    static const bool bOn = std::getenv("ZELKOR_ENGINE_TRACE") != nullptr;
    return bOn;
}

// The engine's programmer: the input's replies, with the simulator alongside as the oracle, or
// (for seeds) the simulator's own replies.
class CHarnessSource : public CReplySource {
public:
    CHarnessSource(CSimulator& oracle, const CAnsweringHost& host) : m_oracle(oracle), m_host(host) {}

    void HostSent(BYTE by) override {
        if (TraceOn())
            std::fprintf(stderr, "> %02X\n", by);
        m_burst.push_back(by);
        if (!m_bOracle)
            return;
        std::vector<BYTE> out;
        m_oracle.Receive(by, out);
        m_expected.insert(m_expected.end(), out.begin(), out.end());
    }

    bool NextReply(DWORD, BYTE* pby) override {
        // A failure report of the programming stream that the host answers with go on: the
        // verification that follows judges the chip; the simulator, which made no report, is
        // out of step from here.
        if (m_bProgram && m_bDeviated && m_replies.size() <= m_nRepliesAtDeviation + 3 &&
            m_burst.size() == 1 && m_burst[0] == kDecisionGoOn)
            m_bGoneOn = true;
        const bool bJudged = Judged();
        m_burst.clear();
        bool bHave = false;
        BYTE by = 0;
        if (m_pReplies) {
            if (m_nNext < m_nReplies) {
                by = m_pReplies[m_nNext++];
                bHave = true;
            }
        } else if (!m_expected.empty()) {
            by = m_expected.front();
            bHave = true;
        }
        if (!bHave) {
            ++m_nSilentWaits;
            return false;
        }
        if (!m_bOracle) {
        } else if (m_expected.empty()) {
            Deviate(by, -1); // the simulator would have said nothing
        } else {
            if (by != m_expected.front() && bJudged && !IsStatusOfEndMarker())
                Deviate(by, m_expected.front());
            m_expected.pop_front();
        }
        m_replies.push_back(by);
        if (m_bScan) {
            m_nScanFF = by == 0xFF ? m_nScanFF + 1 : 0;
            if (m_nScanFF == 2)
                m_bReadStream = true; // the scan's end marker: what follows is what the chip holds
        }
        if (TraceOn())
            std::fprintf(stderr, "< %02X%s%s\n", by, bJudged ? "" : " (not judged)",
                         m_bDeviated ? " deviated" : "");
        *pby = by;
        return true;
    }

    void DropArrived(std::vector<BYTE>&) override {
        // What the simulator still owed is dropped by the host, as the box's extra bytes are.
        m_expected.clear();
    }

    bool m_bOracle = true;            // the simulator runs alongside
    bool m_bSpiBlank = false;         // an SPI blank check: its end marker carries the STATUS register
    const BYTE* m_pReplies = nullptr; // null: the simulator's replies
    size_t m_nReplies = 0;
    size_t m_nNext = 0;
    bool m_bDeviated = false;
    size_t m_nShownAtDeviation = 0;
    int m_nAskedOkAtDeviation = 0;
    // Once the user has been asked and said go on, the rest of the run is the user's choice: a
    // programmer's failure report answered so may still end in success when the checks that
    // follow find the chip right. The simulator, which had no such report, is out of step then.
    bool Forgiven() const { return m_bDeviated && (m_bGoneOn || m_host.m_nAskedOk > m_nAskedOkAtDeviation); }
    bool m_bProgram = false;
    bool m_bGoneOn = false;
    size_t m_nRepliesAtDeviation = 0;
    int m_nSilentWaits = 0;
    std::vector<BYTE> m_replies;
    std::string m_strDeviation;

private:
    // Whether the engine judges the value of the reply to the bytes sent since the last one: not
    // the replies to the reset (0x01), to the status request that follows it, to a parameter
    // slot (0x0A n) or to an erase command (0x08 [code]), which no programmer is held to.
    bool Judged() {
        // The reset comes alone, or right after the end of a stream (the closing step).
        const size_t n = m_burst.size();
        // A read stream (command 3 after a set-up without the blank-scan bit) carries what the
        // chip holds: any memory is one a chip could hold, and its checksum the engine checks.
        if (n == 6 && m_burst[0] == kCmdSetup)
            m_bySetupMode = m_burst[3];
        // In a blank scan the same holds after its end marker (FF FF): the ID words, the
        // configuration and their checksum follow.
        if (n > 0) {
            m_bScan = n >= 3 && m_burst[n - 3] == kCmdRead;
            m_bReadStream = m_bScan && (m_bySetupMode & kModeBlank) == 0;
            m_nScanFF = 0;
        }
        if (m_bReadStream)
            return false;
        const bool bReset =
            n >= 1 && m_burst[n - 1] == kCmdReset && (n == 1 || m_burst[n - 2] == kCmdEndStream);
        const bool bStatus = m_bAfterReset && m_burst.size() == 1 && m_burst[0] == kCmdStatus;
        m_bAfterReset = bReset;
        if (bReset || bStatus)
            return false;
        if (m_burst.size() >= 2 && m_burst[m_burst.size() - 2] == kCmdSetParam)
            return false;
        if (!m_burst.empty() && m_burst.size() <= 2 && m_burst[0] == kCmdChip)
            return false;
        return true;
    }
    // The first byte of an SPI blank scan's end marker (x FF FF) is the chip's STATUS register:
    // what the chip holds, not what the programmer says.
    bool IsStatusOfEndMarker() const {
        return m_bSpiBlank && m_nNext + 1 < m_nReplies && m_pReplies[m_nNext] == 0xFF &&
               m_pReplies[m_nNext + 1] == 0xFF;
    }
    void Deviate(BYTE by, int nExpected) {
        if (m_bDeviated)
            return;
        char sz[96];
        std::snprintf(sz, sizeof sz, "reply %zu is %02X where the simulator %s%02X", m_replies.size(), by,
                      nExpected < 0 ? "is silent, not " : "says ", nExpected < 0 ? by : nExpected);
        m_strDeviation = sz;
        m_bDeviated = true;
        m_nShownAtDeviation = m_host.m_shown.size();
        m_nAskedOkAtDeviation = m_host.m_nAskedOk;
        m_nRepliesAtDeviation = m_replies.size();
    }

    CSimulator& m_oracle;
    const CAnsweringHost& m_host;
    std::deque<BYTE> m_expected;
    std::vector<BYTE> m_burst;
    bool m_bAfterReset = false;
    BYTE m_bySetupMode = 0;
    bool m_bReadStream = false;
    bool m_bScan = false; // in the stream of command 3
    int m_nScanFF = 0;    // FF replies in a row in it
};

// The bytes a program operation sends for a chip's image, to give a simulator that image.
const std::vector<BYTE>& ProgramBytes(int nChip);

// A simulator's chip of the harness, erased or holding the image, made once.
const CSimChip& SocketChip(int nChip, bool bProgrammed) {
    static std::map<std::pair<int, bool>, CSimChip> cache;
    auto it = cache.find({nChip, bProgrammed});
    if (it != cache.end())
        return it->second;
    CSimulator sim;
    sim.SetSocketChip(FindChipByName(EngineChipNames()[static_cast<size_t>(nChip)].c_str()));
    if (bProgrammed)
        sim.ReceiveAll(ProgramBytes(nChip));
    return cache[{nChip, bProgrammed}] = sim.Chip();
}

// The operation on a simulator holding what the case needs for a run to succeed: the image for
// a verify and a read, an erased chip for the rest.
CEngineRun Run(CEngineCase c, const uint8_t* pReplies, size_t nReplies) {
    CEngineRun run;
    // The second PIC18F of the list takes no erase options.
    if (EngineChipNames()[static_cast<size_t>(c.nChip)] == "PIC18F242")
        c.wEraseFlags = 0;
    const int nIndex = FindChipByName(EngineChipNames()[static_cast<size_t>(c.nChip)].c_str());
    CSimulator oracle;
    // A read may return any memory: the oracle judges the other operations. A read's seed
    // still needs the simulator's replies.
    const bool bOracle = c.op != EOperation::kRead || !pReplies;
    if (bOracle) {
        // The chip as the simulator holds it, copied from a chip erased (or programmed) once.
        oracle.SetSocketRow(ChipRow(FindChipByName("MKW 64x16")));
        oracle.Chip() = SocketChip(c.nChip, c.op == EOperation::kVerify || c.op == EOperation::kRead);
    }

    CAnsweringHost host;
    for (int i = 0; i < 8; ++i)
        host.m_answers.push_back(((c.byAnswers >> i) & 1) != 0);
    CHarnessSource source(oracle, host);
    source.m_bOracle = bOracle;
    source.m_bProgram = c.op == EOperation::kProgram;
    source.m_bSpiBlank = c.op == EOperation::kBlank && ChipRow(nIndex).nAlgorithm == kFamilySpi;
    source.m_pReplies = pReplies;
    source.m_nReplies = nReplies;
    CReplySourcePort* pPort = nullptr;

    CZelkorDlg dlg(&host);
    CSessionSettings settings;
    settings.nChip = nIndex;
    settings.strHexPath = HexFile(ChipRow(nIndex).nAlgorithm);
    settings.nVddIndex = c.nVddIndex;
    for (int i = 0; i < 9; ++i)
        settings.eraseFlags[i] = (c.wEraseFlags >> i) & 1;
    settings.bWpen = c.bySpiStatus & 1;
    settings.bBp1 = (c.bySpiStatus >> 1) & 1;
    settings.bBp0 = (c.bySpiStatus >> 2) & 1;
    settings.answers = EAnswers::kAsk;
    settings.bNoSettingsFile = true;
    settings.strReportTarget = Files().strReport;
    settings.bNoEditor = true;
    settings.portDevices["COM1"] = "engine";
    settings.fnPortFactory = [&source, &pPort]() -> std::unique_ptr<CSerialPort> {
        auto p = std::make_unique<CReplySourcePort>(source);
        pPort = p.get();
        return p;
    };
    dlg.ApplySettings(settings);
    CReplyTimeouts timeouts;
    timeouts.nReplyMs = 30;
    timeouts.nScanMinMs = 600;
    timeouts.nScanPerSecondMs = 15;
    dlg.SetReplyTimeouts(timeouts);
    dlg.SelectPort("COM1");
    if (!dlg.m_bPortOpen || !pPort) {
        run.strFinding = "the port did not open";
        return run;
    }
    // The port selection takes the chip from the (absent) settings file: choose it again.
    dlg.ApplySettings(settings);
    if (!dlg.IsAvailable(c.op))
        return run;

    run.bRan = true;
    const COperationResult result = dlg.Run(c.op);
    run.nOutcome = result.nOutcome;
    run.strText = result.strText;
    run.bDeviated = source.m_bDeviated;
    run.strDeviation = source.m_strDeviation;
    run.replies = source.m_replies;
    run.nSilentWaits = source.m_nSilentWaits;

    if (pPort->m_nOpens != 1 || pPort->m_nCloses != 0 || !dlg.m_bPortOpen)
        run.strFinding = "the operation stopped or restarted the link";
    else if (source.m_nSilentWaits > kMaxSilentWaits)
        run.strFinding = "the engine kept waiting on a silent programmer";
    else if (source.m_bDeviated && !source.Forgiven() && c.op != EOperation::kRead) {
        if (result.nOutcome == EOutcome::kDone)
            run.strFinding = "\"done\" after replies the simulator would not give";
        for (size_t i = source.m_nShownAtDeviation; i < host.m_shown.size() && run.strFinding.empty(); ++i)
            if (SaysSuccess(host.m_shown[i]))
                run.strFinding =
                    "a success text after replies the simulator would not give: " + host.m_shown[i];
    }
    dlg.StopLink();
    if (run.strFinding.empty() && (pPort->m_nOpens != 1 || pPort->m_nCloses != 1))
        run.strFinding = "the link's start and stop are not balanced";
    return run;
}

// The host's side of a program operation with the simulator's replies, recorded once per chip.
const std::vector<BYTE>& ProgramBytes(int nChip) {
    static std::map<int, std::vector<BYTE>> cache;
    auto it = cache.find(nChip);
    if (it != cache.end())
        return it->second;
    // The simulator programs itself through the engine; what the engine sent is what it took.
    const int nIndex = FindChipByName(EngineChipNames()[static_cast<size_t>(nChip)].c_str());
    CSimulator sim;
    sim.SetSocketChip(nIndex);
    struct CTap : public CReplySource {
        CSimulator* pSim;
        std::vector<BYTE> sent;
        std::deque<BYTE> replies;
        void HostSent(BYTE by) override {
            sent.push_back(by);
            std::vector<BYTE> out;
            pSim->Receive(by, out);
            replies.insert(replies.end(), out.begin(), out.end());
        }
        bool NextReply(DWORD, BYTE* pby) override {
            if (replies.empty())
                return false;
            *pby = replies.front();
            replies.pop_front();
            return true;
        }
        void DropArrived(std::vector<BYTE>&) override { replies.clear(); }
    } tap;
    tap.pSim = &sim;
    CAnsweringHost host;
    host.m_answers.assign(8, true);
    CZelkorDlg dlg(&host);
    CSessionSettings settings;
    settings.nChip = nIndex;
    settings.strHexPath = HexFile(ChipRow(nIndex).nAlgorithm);
    settings.bNoSettingsFile = true;
    settings.bNoEditor = true;
    settings.portDevices["COM1"] = "engine";
    settings.fnPortFactory = [&tap]() -> std::unique_ptr<CSerialPort> {
        return std::make_unique<CReplySourcePort>(tap);
    };
    dlg.ApplySettings(settings);
    dlg.SelectPort("COM1");
    dlg.ApplySettings(settings);
    dlg.Run(EOperation::kProgram);
    dlg.StopLink();
    return cache[nChip] = tap.sent;
}

} // namespace

const std::vector<std::string>& EngineChipNames() {
    static const std::vector<std::string> names = {
        "PIC16C54C", "PIC12C508A", "PIC16F74", "PIC16F84A", "PIC18F442", "PIC18F242",
        "PIC18C252", "24C01A",     "I2C 2Kx8", "MKW 64x16", "SPI 256x8",
    };
    return names;
}

std::vector<BYTE> EngineHeader(const CEngineCase& c) {
    return {static_cast<BYTE>(c.op),
            static_cast<BYTE>(c.nChip),
            c.byAnswers,
            static_cast<BYTE>(c.wEraseFlags & 0xFF),
            static_cast<BYTE>(((c.wEraseFlags >> 8) & 1) | (c.bySpiStatus << 1)),
            static_cast<BYTE>(c.nVddIndex)};
}

bool ParseEngineCase(const uint8_t* pData, size_t nSize, CEngineCase& c) {
    if (nSize < kEngineHeaderSize)
        return false;
    c.op = static_cast<EOperation>(pData[0] % 7);
    c.nChip = static_cast<int>(pData[1] % EngineChipNames().size());
    c.byAnswers = pData[2];
    c.wEraseFlags = static_cast<WORD>(pData[3] | ((pData[4] & 1) << 8));
    c.bySpiStatus = static_cast<BYTE>((pData[4] >> 1) & 7);
    c.nVddIndex = pData[5] % 3;
    return true;
}

CEngineRun RunEngineInput(const uint8_t* pData, size_t nSize) {
    CEngineCase c;
    if (!ParseEngineCase(pData, nSize, c))
        return {};
    static const uint8_t kNone = 0;
    const size_t nReplies = nSize - kEngineHeaderSize;
    return Run(c, nReplies ? pData + kEngineHeaderSize : &kNone, nReplies);
}

CEngineRun RunEngineOnSimulator(const CEngineCase& c) {
    return Run(c, nullptr, 0);
}
