// A fresh temporary directory per test and a CZelkorDlg on a scripted host that uses it as its
// start-up directory, with COM1..COM4 mapped to paths that do not exist.
#pragma once

#include "app/ZelkorDlg.h"
#include "support/ScriptedHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class CAppDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string strTemplate = (std::filesystem::temp_directory_path() / "zelkor-app-XXXXXX").string();
        ASSERT_NE(mkdtemp(strTemplate.data()), nullptr);
        m_dir = strTemplate;
        m_dlg.m_szAppDir = m_dir.string();
        for (const char* pszPort : {"COM1", "COM2", "COM3", "COM4"})
            m_dlg.m_mapPortDevices[pszPort] = "/nonexistent/zelkor-" + std::string(pszPort);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::filesystem::path IniPath() const { return m_dir / "Zelkor.ini"; }
    void WriteIni(const std::string& strData) const { std::ofstream(IniPath(), std::ios::binary) << strData; }
    std::string ReadIni() const {
        std::ifstream in(IniPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path m_dir;
    CScriptedHost m_host;
    CZelkorDlg m_dlg{&m_host};
};
