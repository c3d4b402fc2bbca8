/*
 * Shows an operation's status texts, boxes and progress on a terminal, and answers the boxes from
 * the settings, a replayed record or typed input. Finished lines go through Print, which first
 * wipes the progress bar and forgets the last status text. A cell report arrives in three steps
 * that share the pending and hidden flags: CellReport decides whether it is shown, ShowStatusText
 * then prints or swallows its text, and AnswerBox takes up the pending flag and answers its box.
 * Text that belongs to no report ends the run through FlushCellReports, which prints the summary
 * of the hidden ones.
 */
#include "cli/ConsoleHost.h"

#include "cli/BatchSerial.h"

#include "app/ControlIds.h"
#include "ops/EraseOptionsDlg.h"
#include "ops/SpiStatusDlg.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

CConsoleHost::CConsoleHost(std::FILE* pOut, std::FILE* pErr, std::FILE* pIn, bool bInteractive,
                           bool bProgressBar)
    : m_pOut(pOut), m_pErr(pErr), m_pIn(pIn), m_bInteractive(bInteractive), m_bProgressBar(bProgressBar) {}

// Replaces any policy set before the call; an answers value other than kYes or kNo becomes kAsk.
void CConsoleHost::UseSettings(const CSessionSettings& settings) {
    CSessionHost::UseSettings(settings);
    m_policy = settings.answers == EAnswers::kYes ? kYes : settings.answers == EAnswers::kNo ? kNo : kAsk;
}

void CConsoleHost::TraceByte(bool bSent, BYTE by) {
    // The write stands first in the condition, so later bytes are still written after a failure,
    // while m_nTraceError keeps the errno of the first one.
    if (m_pTrace && std::fprintf(m_pTrace, "%c %02X\n", bSent ? '>' : '<', by) < 0 && m_nTraceError == 0)
        m_nTraceError = errno;
    if (m_pRecorder)
        m_pRecorder->Byte(bSent ? '>' : '<', by);
}

// A line that doubles replies shows as bytes that no exchange took.
void CConsoleHost::LeftOverBytes(const BYTE* pBytes, int nCount) {
    if (m_pTrace)
        for (int i = 0; i < nCount; ++i)
            if (std::fprintf(m_pTrace, "! %02X\n", pBytes[i]) < 0 && m_nTraceError == 0)
                m_nTraceError = errno;
    if (m_pRecorder)
        for (int i = 0; i < nCount; ++i)
            m_pRecorder->Byte('!', pBytes[i]);
    if (!m_bNameLeftOver)
        return;
    std::string strBytes;
    for (int i = 0; i < nCount; ++i) {
        // Holds a space, two hex digits and the terminator, exactly four characters.
        char szByte[4];
        std::snprintf(szByte, sizeof szByte, " %02X", pBytes[i]);
        strBytes += szByte;
    }
    std::fprintf(stderr, "zelkor-cli: %d byte%s from the programmer left over, dropped unread:%s\n", nCount,
                 nCount == 1 ? "" : "s", strBytes.c_str());
}

// Even when quiet, the bar is ended and the remembered status text dropped, so ShowStatusText has
// to store its text after printing.
void CConsoleHost::Print(const std::string& strText) {
    EndProgress();
    m_strStatusJustShown.clear();
    if (m_nVerbosity < 0)
        return;
    std::fputs(strText.c_str(), m_pOut);
    if (strText.empty() || strText.back() != '\n')
        std::fputc('\n', m_pOut);
    std::fflush(m_pOut);
}

bool CConsoleHost::IsInterrupted() {
    return m_pInterrupt && m_pInterrupt->IsSet();
}

// The low four bits of nType hold the button set; flags such as kBoxDefButton2 lie above them and
// must be masked off before comparing.
bool CConsoleHost::Asks(unsigned nType) const {
    return (nType & 0xF) == kBoxOkCancel && m_policy == kAsk && m_bInteractive;
}

// With m_nMaxReports at 10, reports 1 to 10 are shown and the 11th is the first hidden, since
// m_nReportsShown is then 10. FlushCellReports does not reset that count, so the limit runs on
// across several runs of reports.
void CConsoleHost::CellReport(ECellReport kind, ECellRegion region, DWORD nAddr) {
    m_reports.Add(kind, region, nAddr);
    m_operationReports.Add(kind, region, nAddr);
    ++m_nOperationReports;
    m_bReportPending = true;
    // Every cell report asks with OK and Cancel; one the user answers is always shown.
    m_bReportHidden = !Asks(kBoxOkCancel) && m_nReportsShown >= m_nMaxReports;
    if (m_bReportHidden)
        m_bReportsHidden = true;
    else
        ++m_nReportsShown;
}

// The summary has to be printed before m_reports is cleared. m_operationReports is left alone,
// because OperationReports still needs the totals of all runs.
void CConsoleHost::FlushCellReports() {
    m_bReportPending = false;
    if (m_bReportsHidden && m_nVerbosity >= 0)
        Print(m_reports.Summary());
    m_bReportsHidden = false;
    m_reports.Clear();
}

int CConsoleHost::ShowMessageBox(const std::string& strText, unsigned nType) {
    m_bLastBoxAsked = false;
    if ((nType & 0xF) != kBoxOkCancel || m_nNextAnswer >= m_answers.size())
        return AnswerBox(strText, nType);
    // A replay answers as the record says the question was answered.
    const EAnswerPolicy policy = m_policy;
    // The recorded answer is played by switching the policy for this one box, so AnswerBox never
    // waits on the terminal. Boxes with OK alone use up no recorded answer, which keeps the
    // questions and the record in step.
    m_policy = m_answers[m_nNextAnswer++] ? kYes : kNo;
    const int nAnswer = AnswerBox(strText, nType);
    m_policy = policy;
    return nAnswer;
}

int CConsoleHost::AnswerBox(const std::string& strText, unsigned nType) {
    // Returns before the box is counted or printed, and gives Cancel even for a box that has only
    // an OK button.
    if (IsInterrupted())
        return kAnswerCancel;
    ++m_nBoxes;
    const bool bReport = m_bReportPending;
    m_bReportPending = false;
    if (bReport && m_strFirstReport.empty())
        m_strFirstReport = strText;
    if (bReport)
        m_strLastReport = strText;
    if (bReport && m_bReportHidden) {
        // Counted, not shown: the answer the options (or the default button) give.
        m_strStatusJustShown.clear();
        // Under kAsk a hidden report is answered as its default button says: Cancel when the
        // second button is the default, otherwise OK.
        const bool bDefaultCancel = (nType & 0xF) == kBoxOkCancel && (nType & kBoxDefButton2);
        return m_policy == kNo || (m_policy == kAsk && bDefaultCancel) ? kAnswerCancel : kAnswerOk;
    }
    const bool bOkCancel = (nType & 0xF) == kBoxOkCancel;
    const int nDefault = bOkCancel && (nType & kBoxDefButton2) ? kAnswerCancel : kAnswerOk;
    std::string strButtons = !bOkCancel              ? "[OK*]"
                             : nDefault == kAnswerOk ? "[OK*] [Cancel]"
                                                     : "[OK] [Cancel*]";
    // Quiet: a box that waits for the terminal is still shown, the others are not.
    const bool bAsks = bOkCancel && m_policy == kAsk && m_bInteractive;
    m_bLastBoxAsked = bAsks;
    // Saved because a box that waits for the user lifts the quiet level to 0 until it is answered;
    // otherwise neither the question nor the answer line would appear.
    const int nVerbosity = m_nVerbosity;
    if (bAsks && m_nVerbosity < 0)
        m_nVerbosity = 0;
    // The text is on the output once: a status text that said it just now is not repeated.
    if (strText != m_strStatusJustShown || m_nVerbosity < 0)
        Print(strText);
    else
        m_strStatusJustShown.clear();

    int nAnswer = nDefault;
    if (bOkCancel && m_policy == kYes)
        nAnswer = kAnswerOk;
    else if (bOkCancel && m_policy == kNo)
        nAnswer = kAnswerCancel;
    else if (bOkCancel && m_bInteractive) {
        // A box with OK alone needs no answer; the others wait for one.
        for (;;) {
            std::fprintf(m_pOut, "%s ok/cancel? ", strButtons.c_str());
            std::fflush(m_pOut);
            // Waits for input or the interrupt before fgets, which would block without noticing
            // the event. A result of 1 is taken as the interrupt.
            if (m_pInterrupt && WaitForInputOrEvent(fileno(m_pIn), *m_pInterrupt) == 1) {
                nAnswer = kAnswerCancel;
                break;
            }
            char szLine[64];
            if (!std::fgets(szLine, sizeof szLine, m_pIn))
                break; // end of input: the default button
            std::string strLine(szLine);
            while (!strLine.empty() &&
                   (strLine.back() == '\n' || strLine.back() == '\r' || strLine.back() == ' '))
                strLine.pop_back();
            // An empty line accepts the default button, the one marked with a star in strButtons.
            if (strLine.empty())
                break;
            // The comparison is exact: "ok" and "OK" match but "Ok" is in neither list, so the
            // loop prints the prompt again.
            if (strLine == "o" || strLine == "ok" || strLine == "OK" || strLine == "y" || strLine == "yes") {
                nAnswer = kAnswerOk;
                break;
            }
            if (strLine == "c" || strLine == "cancel" || strLine == "Cancel" || strLine == "n" ||
                strLine == "no") {
                nAnswer = kAnswerCancel;
                break;
            }
        }
    }
    if (m_nVerbosity >= 0)
        std::fprintf(m_pOut, "%s -> %s\n", strButtons.c_str(), nAnswer == kAnswerOk ? "OK" : "Cancel");
    std::fflush(m_pOut);
    m_nVerbosity = nVerbosity;
    return nAnswer;
}

// A hidden report's text is dropped with the pending flag left set, so its box is still
// recognised. A shown report's text continues the run; any other text flushes it first, which puts
// the summary above the new text.
void CConsoleHost::ShowStatusText(const std::string& strText) {
    if (m_bReportPending && m_bReportHidden)
        return;
    if (!m_bReportPending)
        FlushCellReports();
    ShowStatusLine(strText);
    // Stored without the time stamp that ShowStatusLine adds, so that AnswerBox can compare it
    // with the text of a box.
    if (m_nVerbosity >= 0)
        m_strStatusJustShown = strText;
}

void CConsoleHost::ShowStatusLine(const std::string& strText) {
    if (m_nVerbosity >= 1) {
        const auto now = std::chrono::system_clock::now();
        const std::time_t t = std::chrono::system_clock::to_time_t(now);
        // Keeps the part below a second: 1234567 ms since the epoch gives 567.
        const long nMillis = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
        // Copied at once, as localtime returns storage that later calls overwrite.
        const std::tm tmLocal = *std::localtime(&t);
        char sz[32];
        std::snprintf(sz, sizeof sz, "[%02d:%02d:%02d.%03ld] ", tmLocal.tm_hour, tmLocal.tm_min,
                      tmLocal.tm_sec, nMillis);
        Print(sz + strText);
        return;
    }
    Print(strText);
}

void CConsoleHost::ClearStatusText() {}

void CConsoleHost::SetProgressRange(int nMin, int nMax) {
    m_nProgressMin = nMin;
    m_nProgressMax = nMax;
}

void CConsoleHost::SetProgressPos(int nPos) {
    if (!m_bProgressBar)
        return;
    const int nSpan = m_nProgressMax - m_nProgressMin;
    // Widened to long long so that multiplying by 100 cannot overflow an int. With a range of 0 to
    // 8192, position 2048 gives 25 percent and 10 of the 40 bar cells; an empty range gives 0.
    int nPercent =
        nSpan > 0 ? static_cast<int>((static_cast<long long>(nPos - m_nProgressMin) * 100) / nSpan) : 0;
    nPercent = nPercent < 0 ? 0 : nPercent > 100 ? 100 : nPercent;
    // Redrawn only when the figure changes: one call per cell would flood the terminal.
    if (nPercent == m_nProgressShown || (nPercent == 0 && m_nProgressShown < 0))
        return;
    m_nProgressShown = nPercent;
    constexpr int kWidth = 40;
    char szBar[kWidth + 1];
    const int nFilled = nPercent * kWidth / 100;
    std::memset(szBar, '#', static_cast<size_t>(nFilled));
    std::memset(szBar + nFilled, '.', static_cast<size_t>(kWidth - nFilled));
    szBar[kWidth] = '\0';
    // The carriage return redraws the bar in place, and the fixed width of the line covers the
    // previous one completely.
    std::fprintf(m_pErr, "\r[%s] %3d%%", szBar, nPercent);
    std::fflush(m_pErr);
}

// Erases the line and sets the shown figure to -1, so the next position above 0 percent draws the
// bar afresh.
void CConsoleHost::EndProgress() {
    if (m_nProgressShown < 0)
        return;
    std::fputs("\r\033[K", m_pErr);
    std::fflush(m_pErr);
    m_nProgressShown = -1;
}

// The two small dialogs take what the options say and are closed with their OK button; the
// console shows what was ticked.
bool CConsoleHost::RunEraseOptions(CEraseOptionsDlg& dlg) {
    if (IsInterrupted())
        return false;
    // Has to run before the flags are read, as the printed line lists what the dialog holds
    // afterwards.
    CSessionHost::RunEraseOptions(dlg);
    std::string strLine = std::string(Tr(CEraseOptionsDlg::kTitle)) + ":";
    for (int i = 0; i < CEraseOptionsDlg::kFlagCount; ++i)
        if (dlg.Flag(i))
            strLine += std::string(" [") + CEraseOptionsDlg::kCheckTexts[i] + "]";
    Print(strLine + " -> OK");
    return true;
}

bool CConsoleHost::RunSpiStatus(CSpiStatusDlg& dlg) {
    if (IsInterrupted())
        return false;
    CSessionHost::RunSpiStatus(dlg);
    std::string strLine = std::string(Tr(CSpiStatusDlg::kTitle)) + ":";
    if (dlg.m_bWpen)
        strLine += std::string(" [") + Tr(CSpiStatusDlg::kWpenCaption) + "]";
    if (dlg.m_bBp1)
        strLine += std::string(" [") + Tr(CSpiStatusDlg::kBp1Caption) + "]";
    if (dlg.m_bBp0)
        strLine += std::string(" [") + Tr(CSpiStatusDlg::kBp0Caption) + "]";
    Print(strLine + " -> " + Tr(CSpiStatusDlg::kLoadButton));
    return true;
}

// std::exit does not unwind the stack, so destructors of the callers' local objects do not run.
void CConsoleHost::ExitApplication(int nCode) {
    EndProgress();
    std::fflush(m_pOut);
    std::exit(nCode);
}

void CConsoleHost::PatchHexText(std::string& strText) {
    ::PatchHexText(strText, m_hexBytes);
}
