#include "hex/HexCursor.h"

void CHexCursor::Start(const CHexText& text) {
    *this = CHexCursor();
    m_text = text;
}

void CHexCursor::Forget() {
    m_text = CHexText();
    m_record.ForgetText();
    m_nBytesLeft = 0; // nothing is delivered from a text that has gone
}

void CHexCursor::Seek(int nPos) {
    m_nPos = nPos;
    m_nBytesLeft = 0;
    m_bEof = false;
}

void CHexCursor::Skip() {
    if (m_nBytesLeft != 0)
        m_nPos = m_record.NextPos();
    m_nBytesLeft = 0;
}

void CHexCursor::StartSegment(BYTE byUpper) {
    m_byUpper = byUpper;
    m_nBase = static_cast<DWORD>(byUpper) << 16;
}

CHexCursor::EStep CHexCursor::StartRecord() {
    for (;;) {
        const int nStart = m_nPos;
        if (m_text.CharAt(nStart) != ':')
            return EStep::kNoColon;
        const int nLentPos = m_record.LentPos();
        m_record.Reset(m_text, nStart);
        const WORD wField = m_record.AddrField();
        m_wAddr = wField;
        if (m_record.Type() == 1) {
            if (m_record.Count() != 0 || wField != 0)
                return EStep::kBadEnd;
            m_bEof = true;
            return EStep::kEof;
        }
        if (!m_record.IsData()) {
            // Extended linear address: only bits 16-23, the second data byte, are used.
            // Extended segment address: the value times 16. Start addresses: nothing to keep.
            if (m_record.Type() == 2 || m_record.Type() == 4) {
                m_nBase = m_record.BaseValue();
                m_byUpper = static_cast<BYTE>(m_nBase >> 16);
            }
            m_nPos = m_record.NextPos();
            continue;
        }
        WORD wRecordAddr = wField;
        if ((m_nBase & 0xFFFF) != 0) {
            const DWORD nFull = m_nBase + wField;
            m_byUpper = static_cast<BYTE>(nFull >> 16);
            wRecordAddr = static_cast<WORD>(nFull);
        }
        m_record.StartWords(wRecordAddr, nLentPos, m_nBase, m_byUpper);
        m_wAddr = m_record.WordsAddr();
        m_nBytesLeft = static_cast<WORD>(m_record.WordsCount());
        m_nPos = m_record.DataPos(m_record.Skip());
        if (m_nBytesLeft != 0)
            return EStep::kWord;
        // Nothing (left) to deliver.
        m_nPos = m_record.NextPos();
    }
}

bool CHexCursor::WordBack(int nBytesFromEnd, WORD& wOut) const {
    const int nOffset = m_record.WordsCount() - nBytesFromEnd;
    if (nBytesFromEnd < 2 || nOffset < 0) {
        wOut = 0xFFFF;
        return false;
    }
    wOut = m_record.WordAt(nOffset);
    return true;
}
