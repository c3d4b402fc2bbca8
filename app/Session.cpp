// The session API: the engine driven by settings instead of widgets, and the texts it notes for
// the outcome of an operation.
#include "app/Operations.h"
#include "app/ZelkorDlg.h"
#include "platform/Process.h"

namespace {

// Only line ends at the very end go: "a\nb\r\n" becomes "a\nb".
std::string WithoutLineEnds(std::string strText) {
    while (!strText.empty() && (strText.back() == '\n' || strText.back() == '\r'))
        strText.pop_back();
    return strText;
}

// The engine's hooks that pass on to the host's session observer (the context).
void ObserveTrace(void* pContext, int bSent, BYTE by) {
    // The context must have been stored as a CSessionObserver pointer, as ApplySettings does; a
    // cast from void* back to another type than the stored one would be undefined. The same holds
    // for the hooks below.
    static_cast<CSessionObserver*>(pContext)->TraceByte(bSent != 0, by);
}

void ObserveLeftOver(void* pContext, const BYTE* pBytes, int nCount) {
    static_cast<CSessionObserver*>(pContext)->LeftOverBytes(pBytes, nCount);
}

void ObserveReadByte(void* pContext, DWORD nHexAddr, BYTE by) {
    static_cast<CSessionObserver*>(pContext)->ReadByte(nHexAddr, by);
}

void ObservePatch(void* pContext, std::string& strText) {
    static_cast<CSessionObserver*>(pContext)->PatchHexText(strText);
}

void ObserveCellReport(void* pContext, ECellReport kind, ECellRegion region, DWORD nAddr) {
    static_cast<CSessionObserver*>(pContext)->CellReport(kind, region, nAddr);
}

// Stands in for the editor when none is wanted: StartEditor then returns false without asking the
// host.
bool StartNoEditor(const std::string&) {
    return false;
}

} // namespace

int CZelkorDlg::ShowBox(const std::string& strText, unsigned nType) {
    // Noted before the stop is checked, so that Run can still report the text of a box that was
    // never shown.
    m_strRunBox = strText;
    // Once a stop is asked for, nobody is asked anything more: a question takes Cancel.
    if (IsInterrupted())
        return (nType & 0xF) == kBoxOkCancel ? kAnswerCancel : kAnswerOk;
    return AskHost(strText, nType);
}

int CZelkorDlg::AskHost(const std::string& strText, unsigned nType) {
    const int nAnswer = m_pHost->ShowMessageBox(strText, nType);
    // The low four bits hold the set of buttons and the default-button flag lies above them: 0x101
    // & 0xF is 1, an OK/Cancel box. Plain OK boxes are not reported to the observer.
    if (m_pBoxAnswerObserver && (nType & 0xF) == kBoxOkCancel)
        m_pBoxAnswerObserver->BoxAnswered(nAnswer == kAnswerOk);
    return nAnswer;
}

bool CZelkorDlg::Confirm(const std::string& strText) {
    // Unlike ShowBox, this notes the text only when the answer is not OK. A confirmed question
    // therefore leaves m_strRunBox alone and cannot turn up later as the reason for a failure.
    // After a stop the host is not asked and the result is false.
    if (!IsInterrupted() && AskHost(strText, kBoxOkCancel | kBoxDefButton2) == kAnswerOk)
        return true;
    m_strRunBox = strText;
    return false;
}

// Applies only what the settings name: an empty string, a false flag or a negative index leaves
// the present state as it is, so a second call adds to the first and does not reset it.
void CZelkorDlg::ApplySettings(const CSessionSettings& settings) {
    m_pHost->UseSettings(settings);
    if (!settings.strSettingsPath.empty())
        m_strSettingsPath = settings.strSettingsPath;
    if (settings.bNoSettingsFile)
        m_bSettingsOff = true;
    if (settings.bSettingsReadOnly)
        m_bSettingsReadOnly = true;
    if (!settings.strReportTarget.empty())
        m_strReportTarget = settings.strReportTarget;
    if (settings.bOpenEditor)
        m_pfnStartEditor = &StartTextEditor;
    // Tested after bOpenEditor, so bNoEditor wins when both are set.
    if (settings.bNoEditor) {
        m_pfnStartEditor = &StartNoEditor;
        m_bEditorOff = true;
    }
    // ResolvePortDevice looks in this map first, so these devices take precedence over the keys
    // com1 to com4.
    for (const auto& [strPort, strDevice] : settings.portDevices)
        m_mapPortDevices[strPort] = strDevice;
    if (settings.fnPortFactory)
        m_link.SetPortFactory(settings.fnPortFactory);
    // A hook is installed only for what the observer says it takes. The engine keeps the bare
    // pointer, so the observer must live as long as the hooks can be called.
    if (CSessionObserver* pObserver = m_pHost->SessionObserver()) {
        if (pObserver->TracesBytes()) {
            m_pfnTraceByte = &ObserveTrace;
            m_pTraceContext = pObserver;
        }
        if (pObserver->TakesLeftOver()) {
            m_pfnLeftOver = &ObserveLeftOver;
            m_pLeftOverContext = pObserver;
        }
        if (pObserver->TakesReadBytes()) {
            m_pfnReadByte = &ObserveReadByte;
            m_pReadByteContext = pObserver;
        }
        if (pObserver->TakesCellReports()) {
            m_pfnCellReport = &ObserveCellReport;
            m_pCellReportContext = pObserver;
        }
        if (pObserver->PatchesHexText()) {
            m_pfnPatchHexText = &ObservePatch;
            m_pPatchHexContext = pObserver;
        }
        if (pObserver->TakesOperationArgs())
            m_pOperationArgsObserver = pObserver;
        if (pObserver->TakesBoxAnswers())
            m_pBoxAnswerObserver = pObserver;
    }
    if (settings.nChip >= 0)
        ChooseChip(static_cast<WORD>(settings.nChip));
    if (!settings.strHexPath.empty())
        SetHexPath(settings.strHexPath);
    // The combo is set first because OnVddSelChange reads the level back from it into m_nVddIndex.
    // A successful SelectPort puts the level back to 1, so a level meant to last has to be applied
    // after the port is selected.
    if (settings.nVddIndex >= 0) {
        m_pHost->SetComboSel(IDC_VDD_COMBO, settings.nVddIndex);
        OnVddSelChange();
    }
}

void CZelkorDlg::NoteCellReport(ECellReport kind, ECellRegion region, DWORD nAddr) {
    if (m_pfnCellReport)
        m_pfnCellReport(m_pCellReportContext, kind, region, nAddr);
}

ECellRegion CZelkorDlg::CellRegionOf(DWORD nHexAddr) const {
    const CFamilyTraits& traits = m_chip.Traits();
    if (!traits.bPic)
        return ECellRegion::kMemory;
    // The PIC18 areas are told apart by the segment of the address; segments below the one of the
    // ID count as program memory.
    if (traits.nCommandSet == ECommandSet::kPic18) {
        const BYTE bySegment = HexSegment(nHexAddr);
        if (bySegment == HexSegment(traits.nHexId))
            return ECellRegion::kId;
        if (bySegment == HexSegment(traits.nHexCfg))
            return ECellRegion::kConfig;
        if (InDataEepromRegion(traits, nHexAddr))
            return ECellRegion::kData;
        return bySegment < HexSegment(traits.nHexId) ? ECellRegion::kProgram : ECellRegion::kMemory;
    }
    // The other PICs are compared by the low 16 bits, as byte addresses with two bytes to a
    // program word. With nProgSize 0x400, address 0x7FF is word 0x3FF and still program memory,
    // while 0x800 is the first address after it.
    const DWORD nAddr = nHexAddr & 0xFFFF;
    const DWORD nIdStart = traits.bIdAfterProgram ? 2 * m_chip.nProgSize : traits.nHexId;
    // Without an area end in the traits, the configuration is a single word, the two bytes at
    // nHexCfg.
    const DWORD nCfgEnd = traits.nHexCfgAreaEnd ? traits.nHexCfgAreaEnd : traits.nHexCfg + 2;
    if (nAddr / 2 < m_chip.nProgSize)
        return ECellRegion::kProgram;
    if (InDataEepromRegion(traits, nAddr))
        return ECellRegion::kData;
    if (nAddr >= traits.nHexCfg && nAddr < nCfgEnd)
        return ECellRegion::kConfig;
    // What lies between the start of the ID and the configuration is ID; an address that fits no
    // area is plain memory.
    return nAddr >= nIdStart && nAddr < traits.nHexCfg ? ECellRegion::kId : ECellRegion::kMemory;
}

bool CZelkorDlg::IsAvailable(EOperation op) const {
    const COperation& row = OperationRow(op);
    return !row.pfnAllows || row.pfnAllows(*this);
}

// Runs the handler to its end, then gathers the result from the members it filled on the way. Read
// the result before another handler starts, since BeginOutcome clears them.
COperationResult CZelkorDlg::Run(EOperation op) {
    (this->*OperationRow(op).pfnHandler)();
    COperationResult result;
    result.nOutcome = m_nOutcome;
    result.nProgrammerError = m_nProgrammerError;
    result.strLastStatus = WithoutLineEnds(m_strRunStatus);
    // A success reports its last status. Otherwise the text fixed at the first failure comes
    // first, then the last box, then the status. An operation done with exceptions ranks below a
    // failure in RecordOutcome and fixes no text, so it normally reports its last box.
    if (m_nOutcome == EOutcome::kDone)
        result.strText = result.strLastStatus;
    else
        result.strText = WithoutLineEnds(m_bFailureTextFixed   ? m_strFailureText
                                         : m_strRunBox.empty() ? m_strRunStatus
                                                               : m_strRunBox);
    return result;
}

// Returns 1 for a seated chip, 0 for one that is not, and -1 when either reply fails to arrive.
int CZelkorDlg::ProbeSeated(DWORD nTimeoutMs) {
    const DWORD nTimeout = m_nReplyTimeoutMs;
    // The shorter or longer wait holds for this probe only; every path must reach the line that
    // puts the old value back.
    m_nReplyTimeoutMs = nTimeoutMs;
    ResetReceive();
    BYTE byReply = 0;
    int nSeated = -1;
    SendByte(kCmdReset);
    // Only the arrival of this reply counts; its value is overwritten by the status byte.
    if (ReceiveByte(&byReply) == EReceive::kReceived) {
        SendByte(kCmdStatus);
        if (ReceiveByte(&byReply) == EReceive::kReceived)
            nSeated = (byReply & kStatusSeated) ? 1 : 0;
    }
    m_nReplyTimeoutMs = nTimeout;
    return nSeated;
}

std::string CZelkorDlg::HexPath() const {
    // The path is read from the control each time, so text typed by the user and a path set by
    // SetHexPath are both seen.
    return m_pHost->GetControlText(IDC_HEX_EDIT);
}

void CZelkorDlg::SetHexPath(const std::string& strPath) {
    m_pHost->SetControlText(IDC_HEX_EDIT, strPath);
}
