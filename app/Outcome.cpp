#include "app/ZelkorDlg.h"

void CZelkorDlg::BeginOutcome() {
    m_nOutcome = EOutcome::kNone;
    m_nProgrammerError = 0;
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
}
