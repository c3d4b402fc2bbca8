// Console host of CZelkorDlg: texts on standard output, boxes answered by options or the terminal.
#pragma once

#include "app/SessionHost.h"
#include "app/SessionRecord.h"
#include "cli/CellReports.h"
#include "cli/HexImage.h"
#include "platform/Sync.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class CConsoleHost : public CSessionHost {
public:
    enum EAnswerPolicy {
        kAsk, // ask on the terminal when bInteractive, else take the default button
        kYes, // OK to every box
        kNo,  // Cancel to every box
    };

    // pOut: status texts and boxes; pErr: the progress bar (drawn only when bProgressBar);
    // pIn: answers to boxes when the policy is kAsk and bInteractive.
    CConsoleHost(std::FILE* pOut, std::FILE* pErr, std::FILE* pIn, bool bInteractive, bool bProgressBar);

    // The settings' answers; set apart by the hosts of a single box (tests, check).
    EAnswerPolicy m_policy = kAsk;
    // -1: nothing on the output (errors go to standard error elsewhere); 1 and up: status texts
    // with a time stamp.
    int m_nVerbosity = 0;
    // Once signalled (the program is asked to end), boxes are no longer shown and a box waiting
    // for an answer on the terminal takes Cancel.
    CEvent* m_pInterrupt = nullptr;

    int m_nBoxes = 0;

    // The bytes on the line (--trace, -vv): "> XX" sent, "< XX" received, and "! XX" for each
    // byte from the programmer that no exchange took; with m_bNameLeftOver (-v) those are also
    // named on one line on standard error.
    std::FILE* m_pTrace = nullptr;
    // errno of the trace's first write that failed, 0 while every one went out.
    int m_nTraceError = 0;
    bool m_bNameLeftOver = false;
    // The read's bytes go into this image (read --format hex, --decode).
    CHexImage* m_pReadImage = nullptr;

    // The session recorded (--record), both directions with time stamps (app/SessionRecord.h).
    CSessionRecorder* m_pRecorder = nullptr;

    bool TracesBytes() const override { return m_pTrace != nullptr || m_pRecorder != nullptr; }
    void TraceByte(bool bSent, BYTE by) override;
    bool TakesLeftOver() const override {
        return m_pTrace != nullptr || m_pRecorder != nullptr || m_bNameLeftOver;
    }
    void LeftOverBytes(const BYTE* pBytes, int nCount) override;
    bool TakesReadBytes() const override { return m_pReadImage != nullptr; }
    void ReadByte(DWORD nHexAddr, BYTE by) override { m_pReadImage->PutByte(nHexAddr, by); }

    void UseSettings(const CSessionSettings& settings) override;

    // Bytes put into the HEX text as it is sent (--image-bytes); none: the file as it is.
    std::map<uint32_t, BYTE> m_hexBytes;
    bool PatchesHexText() const override { return !m_hexBytes.empty(); }
    // The questions' answers of a record played again, in order, ahead of the answer policy.
    std::vector<bool> m_answers;
    bool TakesBoxAnswers() const override { return m_pRecorder != nullptr; }
    // Only an answer typed on the terminal: the others the command line gives again.
    void BoxAnswered(bool bOk) override {
        if (m_bLastBoxAsked)
            m_pRecorder->Answer(bOk);
    }
    void PatchHexText(std::string& strText) override;

    // Cell reports answered without asking (--yes, no terminal): the first m_nMaxReports of an
    // operation are shown, the rest only counted, and one line stands for the run of them once it
    // ends (FlushCellReports, also when the next other text comes).
    int m_nMaxReports = 10;
    bool TakesCellReports() const override { return true; }
    void CellReport(ECellReport kind, ECellRegion region, DWORD nAddr) override;
    void FlushCellReports();
    // After an operation with more than one cell report: the line that counts them all, else "".
    std::string OperationReports() const {
        return m_nOperationReports > 1 ? m_operationReports.Summary() : "";
    }
    // The texts of the operation's first and last cell report.
    std::string m_strFirstReport, m_strLastReport;

    int ShowMessageBox(const std::string& strText, unsigned nType) override;
    void ShowStatusText(const std::string& strText) override;
    void ClearStatusText() override;
    void SetProgressRange(int nMin, int nMax) override;
    void SetProgressPos(int nPos) override;
    bool RunEraseOptions(CEraseOptionsDlg& dlg) override;
    bool RunSpiStatus(CSpiStatusDlg& dlg) override;
    void ExitApplication(int nCode) override;

    // Ends a progress bar line on the terminal, if one is drawn.
    void EndProgress();

private:
    void Print(const std::string& strText);
    int AnswerBox(const std::string& strText, unsigned nType);
    size_t m_nNextAnswer = 0;
    bool m_bLastBoxAsked = false; // the last box waited for an answer on the terminal
    void ShowStatusLine(const std::string& strText);
    bool IsInterrupted();
    // A box that waits for an answer on the terminal.
    bool Asks(unsigned nType) const;

    CCellReports m_reports; // the run of reports since the last other text
    CCellReports m_operationReports;
    long long m_nOperationReports = 0;
    bool m_bReportPending = false; // a report's status text and box are on their way
    bool m_bReportHidden = false;  // ... and are not shown
    int m_nReportsShown = 0;
    bool m_bReportsHidden = false; // some of the run were not shown
    // The status text just printed: a box with the same text does not print it again.
    std::string m_strStatusJustShown;

    std::FILE* m_pOut;
    std::FILE* m_pErr;
    std::FILE* m_pIn;
    bool m_bInteractive;
    bool m_bProgressBar;
    int m_nProgressMin = 0, m_nProgressMax = 100;
    int m_nProgressShown = -1; // percentage on the terminal, -1 none
};
