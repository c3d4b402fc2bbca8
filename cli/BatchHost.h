// zelkor-cli batch: the host of one port's engine.
#pragma once

#include "app/ControlIds.h"
#include "app/SessionHost.h"
#include "app/SessionRecord.h"
#include "cli/BatchDisplay.h"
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
    }
    void ShowLine(const std::string& strState) { m_display.Update(m_nPort, m_strLabel + "  " + strState); }

    int ShowMessageBox(const std::string&, unsigned) override {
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
    CBatchDisplay& m_display;
    size_t m_nPort;
    std::string m_strLabel;
    int m_nMin = 0, m_nMax = 100, m_nPercent = -1;
};
