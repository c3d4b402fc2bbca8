// zelkor-cli batch: the host of one port's engine.
#pragma once

#include "app/ControlIds.h"
#include "app/SessionHost.h"
#include "app/SessionRecord.h"
#include "cli/BatchDisplay.h"
#include "cli/CellReports.h"
#include "platform/Sync.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

// The window of one port's engine: every box is answered with OK (the batch was told what to
// do), texts are kept for the unit's record, progress goes to the port's line.
class CBatchHost : public CSessionHost {
public:
    CBatchHost(CBatchDisplay& display, size_t nPort, std::string strLabel)
        : m_display(display), m_nPort(nPort), m_strLabel(std::move(strLabel)) {}

    void BeginUnit() {
        m_strLastStatus.clear();
        m_nPercent = -1;
        m_reports.Clear();
        m_nReports = 0;
        m_strFirstReport.clear();
        m_strLastReport.clear();
    }
    // The unit's cell reports (each box is answered OK, none is shown): counted, so that the
    // unit's line can name how many there were instead of the first or last of them.
    bool TakesCellReports() const override { return true; }
    void CellReport(ECellReport kind, ECellRegion region, DWORD nAddr) override {
        m_reports.Add(kind, region, nAddr);
        ++m_nReports;
        m_bReportPending = true;
    }
    // The count of the unit's reports when strText is one of many, else "".
    std::string ReportsFor(const std::string& strText) const {
        return m_nReports > 1 && (strText == m_strFirstReport || strText == m_strLastReport)
                   ? m_reports.Summary()
                   : std::string();
    }
    void ShowLine(const std::string& strState) { m_display.Update(m_nPort, m_strLabel + "  " + strState); }

    int ShowMessageBox(const std::string& strText, unsigned) override {
        if (m_bReportPending) {
            m_bReportPending = false;
            std::string strLine = strText;
            while (!strLine.empty() && (strLine.back() == '\n' || strLine.back() == '\r'))
                strLine.pop_back();
            if (m_strFirstReport.empty())
                m_strFirstReport = strLine;
            m_strLastReport = strLine;
        }
        return m_pInterrupt && m_pInterrupt->IsSet() ? kAnswerCancel : kAnswerOk;
    }
    void ShowStatusText(const std::string& strText) override {
        m_strLastStatus = strText;
        ShowLine(strText);
    }
    void ClearStatusText() override {}
    void SetProgressRange(int nMin, int nMax) override {
        m_nMin = nMin;
        m_nMax = nMax;
    }
    void SetProgressPos(int nPos) override {
        const int nSpan = m_nMax - m_nMin;
        int nPercent = nSpan > 0 ? static_cast<int>(static_cast<long long>(nPos - m_nMin) * 100 / nSpan) : 0;
        nPercent = std::clamp(nPercent, 0, 100);
        if (nPercent == m_nPercent)
            return;
        m_nPercent = nPercent;
        ShowLine(m_strLastStatus + " " + std::to_string(nPercent) + "%");
    }
    // The dialogs close with OK on what the options ticked (CSessionHost).
    void ExitApplication(int nCode) override { std::exit(nCode); }

    // The HEX text of each unit before it is streamed (its serial number, its digest).
    bool PatchesHexText() const override { return static_cast<bool>(m_fnPatchHexText); }
    void PatchHexText(std::string& strText) override { m_fnPatchHexText(strText); }

    // The unit's session (--record): every byte once the engine hears them (m_bRecords, set
    // before the settings are applied), into the recorder while one is open.
    bool m_bRecords = false;
    CSessionRecorder* m_pRecorder = nullptr;
    bool TracesBytes() const override { return m_bRecords; }
    void TraceByte(bool bSent, BYTE by) override {
        if (m_pRecorder)
            m_pRecorder->Byte(bSent ? '>' : '<', by);
    }
    bool TakesLeftOver() const override { return m_bRecords; }
    void LeftOverBytes(const BYTE* pBytes, int nCount) override {
        for (int i = 0; m_pRecorder && i < nCount; ++i)
            m_pRecorder->Byte('!', pBytes[i]);
    }

    std::string m_strLastStatus;
    CEvent* m_pInterrupt = nullptr;
    std::function<void(std::string&)> m_fnPatchHexText;

private:
    CCellReports m_reports;
    long long m_nReports = 0;
    bool m_bReportPending = false;
    std::string m_strFirstReport, m_strLastReport;
    CBatchDisplay& m_display;
    size_t m_nPort;
    std::string m_strLabel;
    int m_nMin = 0, m_nMax = 100, m_nPercent = -1;
};
