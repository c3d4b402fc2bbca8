// Decoder for terminal input read with parity marking (PARMRK) on: the line discipline sends a
// data byte FF as FF FF, a break as FF 00 00, and a byte x received with a line error as FF 00 x.
#pragma once

#include "platform/Types.h"

class CParityMarkDecoder {
public:
    // Decodes nRaw bytes in place and returns the number of data bytes now at the start of
    // pBuffer. A mark split across calls is finished by the next call. Stops at a break: the
    // bytes after it are dropped (the link's reader ends there) and BreakSeen() turns true.
    int Decode(BYTE* pBuffer, int nRaw);
    bool BreakSeen() const { return m_bBreak; }
    void Reset() { *this = CParityMarkDecoder(); }

private:
    enum { kPlain, kGotFF, kGotFF00 } m_state = kPlain;
    bool m_bBreak = false;
};
