// The session API: settings in, Run(operation) out with the outcome and the text of its cause,
// IsAvailable from the table of operations; and zelkor-cli's outcome line built from it.
#include "app/Operations.h"
#include "app/SessionHost.h"
#include "app/ZelkorDlg.h"
#include "chips/Catalogue.h"
#include "platform/Process.h"
#include "support/CliRun.h"
#include "support/SimHarness.h"
#include "support/TestChips.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

namespace {

const char kTooLarge[] = "Адрес в HEX файле превышает максимальный для заданного МК. См. строку с адресом 0x";
const char kConfirm[] = "При выполнении этой операции содержимое памяти МК будет изменено!";

// Twice the program memory of a PIC16F84A.
std::string TooLargeFor84A() {
    std::map<uint32_t, WORD> words;
    for (uint32_t nAddr = 0; nAddr < 0x1000; nAddr += 2)
        words[nAddr] = 0x3FFF;
    return CSimHarness::HexFromWords(words);
}

struct CRunCase {
    const char* pszName;
    int nAnswer;            // the answer to the confirmation
    bool bTooLarge;         // the file does not fit the chip
    uint64_t nErrorOnChunk; // the programmer answers that chunk with an error code
    EOutcome nOutcome;
    const char* pszTextStart;
    int nProgrammerError;
};

TEST(Session, RunNamesTheCauseOfTheOutcome) {
    const CRunCase cases[] = {
        {"programmed", kAnswerOk, false, 0, EOutcome::kDone, "", 0},
        {"file too large", kAnswerOk, true, 0, EOutcome::kFailed, kTooLarge, 0},
        {"confirmation cancelled", kAnswerCancel, false, 0, EOutcome::kCancelled, kConfirm, 0},
        {"programmer error", kAnswerOk, false, 2, EOutcome::kFailed, "Проверка: Ошибка 5.", 5},
    };
    for (const CRunCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CSimHarness h(kPIC16F84A);
        h.m_sim.m_faults.nErrorOnChunk = c.nErrorOnChunk;
        h.m_sim.m_faults.byErrorCode = 5;
        CSessionSettings settings;
        settings.nChip = kPIC16F84A;
        settings.strHexPath = h.WriteHexFile(
            c.bTooLarge ? TooLargeFor84A() : CSimHarness::HexFromWords({{0, 0x2805}, {2, 0x0008}}));
        h.m_dlg.ApplySettings(settings);
        h.m_host.m_boxAnswers = {c.nAnswer};
        const COperationResult result = h.m_dlg.Run(EOperation::kProgram);
        EXPECT_EQ(result.nOutcome, c.nOutcome);
        EXPECT_EQ(result.strText.rfind(c.pszTextStart, 0), 0u) << result.strText;
        EXPECT_EQ(result.nProgrammerError, c.nProgrammerError);
        if (c.nOutcome == EOutcome::kDone) {
            EXPECT_EQ(result.strText, result.strLastStatus);
            EXPECT_FALSE(result.strText.empty());
        }
    }
}

// A host without widgets that shows nothing.
class CQuietSessionHost : public CSessionHost {
public:
    int ShowMessageBox(const std::string&, unsigned nType) override {
        const int nAnswer = PolicyAnswer(nType);
        return nAnswer ? nAnswer : kAnswerCancel;
    }
    void ShowStatusText(const std::string&) override {}
    void ClearStatusText() override {}
    void SetProgressRange(int, int) override {}
    void SetProgressPos(int) override {}
    void ExitApplication(int) override { std::abort(); }
};

// What the chip has: the engine's answer and the button state a window gets agree with the table.
TEST(Session, IsAvailableFollowsTheChipAndTheButtons) {
    const struct {
        int nChip;
        bool bErasePM, bEraseDM, bEraseCFG;
    } cases[] = {
        {kPIC16F84A, true, true, true},  {kPIC16C54C, false, false, false}, {kPIC18F452, true, true, true},
        {kMKW1Kx16, false, true, false}, {kI2C2Kx8, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ChipRow(c.nChip).pszName);
        CQuietSessionHost host;
        CZelkorDlg dlg(&host);
        dlg.m_bSettingsOff = true;
        CSessionSettings settings;
        settings.nChip = c.nChip;
        dlg.ApplySettings(settings);
        // The erases follow the chip; every other operation is there for every chip.
        const std::map<EOperation, bool> erases = {{EOperation::kErasePM, c.bErasePM},
                                                   {EOperation::kEraseDM, c.bEraseDM},
                                                   {EOperation::kEraseCFG, c.bEraseCFG}};
        for (const COperation& row : Operations()) {
            const auto it = erases.find(row.op);
            EXPECT_EQ(dlg.IsAvailable(row.op), it == erases.end() || it->second) << row.pszName;
            if (row.nControlId != 0) {
                EXPECT_EQ(host.IsControlEnabled(row.nControlId), dlg.IsAvailable(row.op)) << row.pszName;
            }
        }
    }
    // Settings in: the HEX path and the Vdd level reach the engine as the user's picks would.
    CQuietSessionHost host;
    CZelkorDlg dlg(&host);
    CSessionSettings settings;
    settings.strHexPath = "a.hex";
    settings.nVddIndex = 2;
    settings.eraseFlags[3] = 1;
    settings.answers = EAnswers::kYes;
    dlg.ApplySettings(settings);
    EXPECT_EQ(host.GetControlText(IDC_HEX_EDIT), "a.hex");
    EXPECT_EQ(dlg.m_nVddIndex, 2);
    EXPECT_EQ(host.PolicyAnswer(kBoxOkCancel | kBoxDefButton2), kAnswerOk);
    dlg.AskEraseOptions();
    EXPECT_EQ(dlg.m_bErasePanel3, 1);
    EXPECT_EQ(dlg.m_bEraseBoot, 0);
}

// From outside: the outcome line names the failure's own text, not the confirmation before it.
// The memory a reported cell lies in, by the chip's HEX address map, for the console's count.
TEST(Session, CellReportsAreCountedByTheMemoryTheyLieIn) {
    const struct {
        const char* pszChip;
        DWORD nAddr;
        ECellRegion region;
    } cases[] = {
        {"PIC16F877A", 0x3FFE, ECellRegion::kProgram}, {"PIC16F877A", 0x4002, ECellRegion::kId},
        {"PIC16F877A", 0x400E, ECellRegion::kConfig},  {"PIC16F877A", 0x4210, ECellRegion::kData},
        {"PIC12C508A", 0x03FE, ECellRegion::kProgram}, {"PIC12C508A", 0x0402, ECellRegion::kId},
        {"PIC12C508A", 0x1FFE, ECellRegion::kConfig},  {"PIC18F452", 0x7FFE, ECellRegion::kProgram},
        {"PIC18F452", 0x200002, ECellRegion::kId},     {"PIC18F452", 0x300001, ECellRegion::kConfig},
        {"PIC18F452", 0xF00010, ECellRegion::kData},   {"I2C 2Kx8", 0x0010, ECellRegion::kMemory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pszChip) + " " + std::to_string(c.nAddr));
        CQuietSessionHost host;
        CZelkorDlg dlg(&host);
        dlg.m_bSettingsOff = true;
        CSessionSettings settings;
        settings.nChip = FindChipByName(c.pszChip);
        ASSERT_GE(settings.nChip, 0);
        dlg.ApplySettings(settings);
        EXPECT_EQ(dlg.CellRegionOf(c.nAddr), c.region);
    }
}

TEST(Session, TheOutcomeLineNamesTheFailureNotTheConfirmation) {
    const CTempDir dir("zelkor-session");
    ASSERT_TRUE(dir.IsValid());
    const std::string strHex = dir.Path() + "/big.hex";
    std::ofstream(strHex, std::ios::binary) << TooLargeFor84A();
    const CCliResult r = RunZelkorCli(
        {"-p", "sim", "-c", "PIC16F84A", "-f", strHex, "-y", "--no-settings", "program"}, dir.Path());
    EXPECT_EQ(r.nExit, 1);
    EXPECT_EQ(r.strErr, std::string("zelkor-cli: program failed: ") + kTooLarge + "810\n");
    EXPECT_NE(r.strOut.find(kConfirm), std::string::npos) << r.strOut;
}

// The seating probe that batch runs between units: reset and status, read from the status bit,
// with its own reply time-out; the operations' time-out stays as it was.
TEST(Session, ProbeSeatedReadsTheStatusBit) {
    CSimHarness h(kPIC16F84A);
    const DWORD nTimeout = h.m_dlg.m_nReplyTimeoutMs;
    EXPECT_EQ(h.m_dlg.ProbeSeated(50), 1);
    h.m_sim.m_faults.bNotSeated = true;
    EXPECT_EQ(h.m_dlg.ProbeSeated(50), 0);
    h.m_sim.m_faults.nSilentFromByte = 5; // the two probes above took four bytes
    EXPECT_EQ(h.m_dlg.ProbeSeated(50), -1);
    EXPECT_EQ(h.m_dlg.m_nReplyTimeoutMs, nTimeout);
    EXPECT_TRUE(h.m_sim.m_protocolErrors.empty());
}

// A host that hears the bytes on the line and patches the HEX text.
class CObservingHost : public CQuietSessionHost {
public:
    bool TracesBytes() const override { return true; }
    void TraceByte(bool bSent, BYTE by) override { m_trace.push_back({bSent, by}); }
    bool PatchesHexText() const override { return true; }
    void PatchHexText(std::string& strText) override { strText += "patched"; }
    std::vector<std::pair<bool, BYTE>> m_trace;
};

// The files, the port map and the editor reach the engine as settings, each only when given; the
// observer's hooks only for a host that wants them.
TEST(Session, FilesPortsAndObserverComeWithTheSettings) {
    CObservingHost host;
    CZelkorDlg dlg(&host);
    const std::string strDefaultSettings = dlg.SettingsPath();
    dlg.ApplySettings(CSessionSettings());
    EXPECT_EQ(dlg.SettingsPath(), strDefaultSettings);
    EXPECT_FALSE(dlg.m_bSettingsOff);
    EXPECT_EQ(dlg.m_pfnStartEditor, nullptr); // no window, no editor

    CSessionSettings opening;
    opening.bOpenEditor = true;
    dlg.ApplySettings(opening);
    EXPECT_EQ(dlg.m_pfnStartEditor, &StartTextEditor);

    CSessionSettings settings;
    settings.strSettingsPath = "/nonexistent/zelkor-test.ini";
    settings.bNoSettingsFile = true;
    settings.strReportTarget = "/nonexistent/report.part";
    settings.bNoEditor = true;
    settings.portDevices["COM3"] = "/nonexistent/tty-zelkor";
    dlg.ApplySettings(settings);
    EXPECT_EQ(dlg.SettingsPath(), "/nonexistent/zelkor-test.ini");
    EXPECT_TRUE(dlg.m_bSettingsOff);
    EXPECT_EQ(dlg.m_strReportTarget, "/nonexistent/report.part");
    EXPECT_NE(dlg.m_pfnStartEditor, &StartTextEditor);
    EXPECT_FALSE(dlg.m_pfnStartEditor("/nonexistent/report.part"));
    EXPECT_EQ(dlg.ResolvePortDevice("COM3"), "/nonexistent/tty-zelkor");
    // Later settings without them leave them as they are.
    dlg.ApplySettings(CSessionSettings());
    EXPECT_TRUE(dlg.m_bSettingsOff);
    EXPECT_EQ(dlg.ResolvePortDevice("COM3"), "/nonexistent/tty-zelkor");

    dlg.SendByte(0x42);
    ASSERT_EQ(host.m_trace.size(), 1u);
    EXPECT_EQ(host.m_trace[0], std::make_pair(true, BYTE{0x42}));
    ASSERT_NE(dlg.m_pfnPatchHexText, nullptr);
    std::string strText = "text ";
    dlg.m_pfnPatchHexText(dlg.m_pPatchHexContext, strText);
    EXPECT_EQ(strText, "text patched");
    // A host that wants nothing gets no hooks.
    EXPECT_EQ(dlg.m_pfnLeftOver, nullptr);
    EXPECT_EQ(dlg.m_pfnReadByte, nullptr);
}

} // namespace
