/*
 * Prepares a dialog for HEX tests and makes the files and records it works on. UseText and
 * UseFixture only put a path into the HEX edit of the scripted host, so they must come before the
 * call that makes the dialog read the file.
 */
#include "support/HexTest.h"

#include "chips/Catalogue.h"
#include "support/TestChips.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

void CHexTest::SetUp() {
    ASSERT_TRUE(m_temp.IsValid());
    m_dlg.m_szAppDir = m_strDir;
    m_dlg.m_mapPortDevices["COM1"] = "/nonexistent/com1";
}

void CHexTest::TearDown() {
    m_dlg.ReleaseHexText();
}

std::string CHexTest::WriteFile(const std::string& strName, const std::string& strText) {
    std::string strPath = m_strDir + "/" + strName;
    std::ofstream file(strPath, std::ios::binary);
    file << strText;
    return strPath;
}

void CHexTest::UseText(const std::string& strText) {
    m_host.m_texts[IDC_HEX_EDIT] = WriteFile("test.hex", strText);
}

void CHexTest::UseFixture(const std::string& strName) {
    m_host.m_texts[IDC_HEX_EDIT] = std::string(ZELKOR_FIXTURES) + "/hex/" + strName;
}

void CHexTest::Choose(const char* pszChip) {
    const int nIndex = FindChipByName(pszChip);
    // A failed ASSERT leaves only this function; the calling test goes on without the chip chosen.
    ASSERT_GE(nIndex, 0) << pszChip;
    UseChip(m_dlg, nIndex);
}

std::string ReadHexFixture(const std::string& strName) {
    std::ifstream file(std::string(ZELKOR_FIXTURES) + "/hex/" + strName, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Meant for text with bare LF: a CR LF already there comes out as CR CR LF.
std::string ToCrLf(const std::string& strText) {
    std::string strOut;
    for (char ch : strText) {
        if (ch == '\n')
            strOut += '\r';
        strOut += ch;
    }
    return strOut;
}

std::string HexRecord(unsigned nAddr, unsigned nType, const std::vector<unsigned>& bytes) {
    std::vector<unsigned> all = {static_cast<unsigned>(bytes.size()), (nAddr >> 8) & 0xFF, nAddr & 0xFF,
                                 nType};
    all.insert(all.end(), bytes.begin(), bytes.end());
    unsigned nSum = 0;
    std::string strRecord = ":";
    char sz[4];
    for (unsigned n : all) {
        std::snprintf(sz, sizeof sz, "%02X", n & 0xFF);
        strRecord += sz;
        nSum += n;
    }
    // Two's complement of the sum's low byte: address 0, type 1 and no data add up to 1, which
    // gives FF and the record :00000001FF. The outer mask turns 0x100 into 00 when the low byte is
    // 0.
    std::snprintf(sz, sizeof sz, "%02X", (0x100 - (nSum & 0xFF)) & 0xFF);
    return strRecord + sz;
}
