#include "app/ZelkorDlg.h"

namespace {

const struct {
    EOutcome nOutcome;
    const char* pszName;
    const char* pszWords;
} kOutcomeNames[] = {
    {EOutcome::kNone, "none", "failed"},
    {EOutcome::kDone, "done", "failed"}, // a done operation has no outcome line
    {EOutcome::kDoneWithExceptions, "done_with_exceptions", "done with exceptions"},
    {EOutcome::kFailed, "failed", "failed"},
    {EOutcome::kNoResponse, "no_response", "failed"},
    {EOutcome::kPortUnavailable, "port_unavailable", "failed"},
    {EOutcome::kCancelled, "cancelled", "cancelled"},
    {EOutcome::kRefused, "refused", "refused"},
};

} // namespace

const char* OutcomeName(EOutcome nOutcome) {
    for (const auto& row : kOutcomeNames)
        if (row.nOutcome == nOutcome)
            return row.pszName;
    return "none";
}

const char* OutcomeWords(EOutcome nOutcome) {
    for (const auto& row : kOutcomeNames)
        if (row.nOutcome == nOutcome)
            return row.pszWords;
    return "failed";
}

void CZelkorDlg::BeginOutcome() {
    m_nOutcome = EOutcome::kNone;
    m_nProgrammerError = 0;
    m_strRunBox.clear();
    m_strRunStatus.clear();
    m_strFailureText.clear();
    m_bFailureTextFixed = false;
}

void CZelkorDlg::RecordOutcome(EOutcome nOutcome) {
    // The first reason an operation stopped stays: a handler's closing "failed" never hides the
    // time-out or the refusal that caused it. Exceptions overrule a plain success, any failure both.
    auto Rank = [](EOutcome n) {
        switch (n) {
        case EOutcome::kNone:
            return 0;
        case EOutcome::kDone:
            return 1;
        case EOutcome::kDoneWithExceptions:
            return 2;
        default:
            return 3;
        }
    };
    if (Rank(nOutcome) > Rank(m_nOutcome))
        m_nOutcome = nOutcome;
    // The cause's own text is what had been said when the operation first failed; what the
    // handler shows while it ends (its final text, a time-out of the closing step) is not.
    if (Rank(m_nOutcome) == 3 && !m_bFailureTextFixed) {
        m_strFailureText = m_strRunBox.empty() ? m_strRunStatus : m_strRunBox;
        m_bFailureTextFixed = true;
    }
}
