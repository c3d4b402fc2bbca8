// A fresh temporary directory per test and a CZelkorDlg on a scripted host that uses it as its
// start-up directory, with COM1..COM4 mapped to paths that do not exist.
#pragma once

#include "app/ZelkorDlg.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class CAppDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.IsValid());
        m_dlg.m_szAppDir = m_dir.string();
        for (const char* pszPort : {"COM1", "COM2", "COM3", "COM4"})
            m_dlg.m_mapPortDevices[pszPort] = "/nonexistent/zelkor-" + std::string(pszPort);
    }
    std::filesystem::path IniPath() const { return m_dir / "Zelkor.ini"; }
    void WriteIni(const std::string& strData) const { std::ofstream(IniPath(), std::ios::binary) << strData; }
    std::string ReadIni() const {
        std::ifstream in(IniPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    CTempDir m_temp{"zelkor-app"};
    const std::filesystem::path m_dir = m_temp.Path();
    CScriptedHost m_host;
    CZelkorDlg m_dlg{&m_host};
};
