#include "platform/posix/ParityMarks.h"

// The output never runs ahead of the input, so decoding in place is safe.
int CParityMarkDecoder::Decode(BYTE* pBuffer, int nRaw) {
    int nOut = 0;
    for (int i = 0; i < nRaw && !m_bBreak; ++i) {
        BYTE by = pBuffer[i];
        switch (m_state) {
        case kPlain:
            if (by == 0xFF)
                m_state = kGotFF;
            else
                pBuffer[nOut++] = by;
            break;
        case kGotFF:
            if (by == 0x00) {
                m_state = kGotFF00;
                break;
            }
            m_state = kPlain;
            pBuffer[nOut++] = 0xFF;
            // An FF that the driver did not double is still the data byte FF; x follows it.
            if (by != 0xFF)
                pBuffer[nOut++] = by;
            break;
        case kGotFF00:
            m_state = kPlain;
            if (by == 0x00)
                m_bBreak = true;
            else
                pBuffer[nOut++] = by; // line error on x: taken as received
            break;
        }
    }
    return nOut;
}
