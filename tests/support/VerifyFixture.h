// Fixture for the byte-exact verification tests: a hand-made HEX file named to the engine, and
// the chunk and set-up bytes the host is expected to send.
#pragma once

#include "support/HexFiles.h"
#include "support/ReadOpsFixture.h"

class CVerifyTest : public CReadOpsTest {
protected:
    void UseHex(const std::vector<CHexRecord>& records) {
        const std::string strPath = m_strTempDir + "/test.hex";
        WriteHexFile(strPath, records);
        dlg.SetHexPath(strPath);
    }

    // The set-up bytes after 0x02 at a Vdd index (0 max, 1 +5V, 2 min).
    std::vector<BYTE> PacketAt(BYTE byMode, int nVddIndex, BYTE byUpper = 0) const {
        std::vector<BYTE> packet = Packet(byMode, byUpper);
        if (Row().nAlgorithm <= 6)
            packet[3] = nVddIndex == 0 ? 3 : nVddIndex == 2 ? 1 : 0;
        return packet;
    }

    // A chunk as sent: count, address low, address high, data, plain sum.
    static std::vector<BYTE> Chunk(BYTE byAddrLow, BYTE byAddrHigh, const std::vector<BYTE>& data) {
        std::vector<BYTE> chunk = {static_cast<BYTE>(data.size()), byAddrLow, byAddrHigh};
        chunk.insert(chunk.end(), data.begin(), data.end());
        return WithSum(chunk);
    }
};
