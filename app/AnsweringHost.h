// A host without widgets whose boxes are answered from a script: the controls keep their state as
// in CSessionHost, each box that asks takes the next answer (then its default button), and every
// text shown is kept. Fuzz harnesses and the replay of recorded sessions drive the engine on it.
#pragma once

#include "app/ControlIds.h"
#include "app/SessionHost.h"

#include <cstdlib>
#include <string>
#include <vector>

class CAnsweringHost : public CSessionHost {
public:
    int ShowMessageBox(const std::string& strText, unsigned nType) override {
        m_shown.push_back(strText);
        ++m_nBoxes;
        if ((nType & 0xF) != kBoxOkCancel)
            return kAnswerOk;
        int nAnswer = (nType & kBoxDefButton2) ? kAnswerCancel : kAnswerOk;
        if (m_nNextAnswer < m_answers.size())
            nAnswer = m_answers[m_nNextAnswer++] ? kAnswerOk : kAnswerCancel;
        if (nAnswer == kAnswerOk)
            ++m_nAskedOk;
        return nAnswer;
    }
    void ShowStatusText(const std::string& strText) override {
        m_shown.push_back(strText);
        m_strStatus = strText;
    }
    void ClearStatusText() override { m_strStatus.clear(); }
    void SetProgressRange(int nMin, int nMax) override {
        m_nProgressMin = nMin;
        m_nProgressMax = nMax;
    }
    void SetProgressPos(int nPos) override { m_nProgressPos = nPos; }
    // Nothing here ends the application on purpose.
    void ExitApplication(int) override { std::abort(); }

    // The answers of the boxes that ask (true: OK), in order.
    std::vector<bool> m_answers;
    size_t m_nNextAnswer = 0;
    // Every status text and box text, in order.
    std::vector<std::string> m_shown;
    std::string m_strStatus;
    int m_nBoxes = 0;
    int m_nAskedOk = 0; // boxes that asked and were answered OK
    int m_nProgressMin = 0, m_nProgressMax = 0, m_nProgressPos = 0;
};
