// Test fixture for the HEX check and reader: a scripted host, a dialog, a fresh temp directory,
// and helpers that write HEX texts into it and point the HEX edit at them.
#pragma once

#include "app/ZelkorDlg.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class CHexTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the text to a file in the temp directory and returns its path.
    std::string WriteFile(const std::string& strName, const std::string& strText);
    // Writes the text and points the HEX edit at it.
    void UseText(const std::string& strText);
    // Points the HEX edit at a fixture below tests/fixtures/hex.
    void UseFixture(const std::string& strName);
    BOOL CheckText(const std::string& strText) {
        UseText(strText);
        return m_dlg.CheckHexFile();
    }
    // Chooses the catalogue chip of that name (the check's limits follow its profile).
    void Choose(const char* pszChip);

    CTempDir m_temp{"zelkor-hex"};
    const std::string m_strDir = m_temp.Path();
    CScriptedHost m_host;
    CZelkorDlg m_dlg{&m_host};
};

// Contents of tests/fixtures/hex/<name>.
std::string ReadHexFixture(const std::string& strName);
// LF line ends made CR LF.
std::string ToCrLf(const std::string& strText);
// One record with its checksum, upper-case, without a line end.
std::string HexRecord(unsigned nAddr, unsigned nType, const std::vector<unsigned>& bytes);
