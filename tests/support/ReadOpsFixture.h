// Fixture and script helpers for the byte-exact tests of the read, the verification and the blank
// check: a CPeerTest whose editor starter only records its calls, with the level "+5V" chosen.
#pragma once

#include "chips/Catalogue.h"
#include "support/PeerFixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class CReadOpsTest : public CPeerTest {
protected:
    CReadOpsTest() {
        EditorCalls().clear();
        dlg.m_pfnStartEditor = &RecordEditor;
        CSessionSettings settings;
        settings.nVddIndex = 1;
        dlg.ApplySettings(settings);
    }

    static std::vector<std::string>& EditorCalls() {
        static std::vector<std::string> calls;
        return calls;
    }
    static bool RecordEditor(const std::string& strPath) {
        EditorCalls().push_back(strPath);
        return true;
    }

    // Chooses a chip as the console does, through the session settings.
    void Choose(int nChip) {
        CSessionSettings settings;
        settings.nChip = nChip;
        dlg.ApplySettings(settings);
    }

    // The catalogue row of the chosen chip: what the scripts expect comes from it, not from the
    // profile the engine filled, so that a field the fill loses shows on the line.
    const CChipRow& Row() const { return ChipRow(dlg.m_nChipIndex); }

    // The five set-up bytes after 0x02 for the chosen chip at "+5V".
    std::vector<BYTE> Packet(BYTE byMode, BYTE byUpper = 0) const {
        const CChipRow& row = Row();
        const bool bEeprom = row.nAlgorithm >= 7 && row.nAlgorithm <= 9;
        const bool bPic18 = row.nAlgorithm == 5 || row.nAlgorithm == 6;
        return {row.byChipSub, row.byChipCode, byMode, static_cast<BYTE>(bEeprom ? row.byBusCode : 0),
                static_cast<BYTE>(bPic18 ? byUpper : (row.nProgSize >> 15) & 0xFF)};
    }

    // The closing step: 0x01 answered by one byte.
    void ExpectEnd() { peer.Expect({0x01}).Reply({0x00}); }

    static BYTE Sum(const std::vector<BYTE>& bytes) {
        BYTE by = 0;
        for (BYTE b : bytes)
            by = static_cast<BYTE>(by + b);
        return by;
    }
    static std::vector<BYTE> WithSum(std::vector<BYTE> bytes) {
        const BYTE by = Sum(bytes);
        bytes.push_back(by);
        return bytes;
    }

    std::string ReportPath() const { return (std::filesystem::path(m_strTempDir) / "Read.txt").string(); }
    static std::string ReadFile(const std::string& strPath) {
        std::ifstream in(strPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> BoxTexts() const { return host.BoxTexts(); }
};
