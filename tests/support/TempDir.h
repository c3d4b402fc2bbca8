// A fresh directory for one test, under $TMPDIR or /tmp (Windows: the user's temp folder), removed with
// everything in it when the object goes. Tests and fixtures hold one instead of making and removing
// directories by hand.
//
//   CTempDir m_temp{"zelkor-port"};
//   ASSERT_TRUE(m_temp.IsValid());
//   std::ofstream(m_temp / "Zelkor.ini") << "ptype=084";
#pragma once

#include "platform/Path.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>
#ifdef _WIN32
#include <windows.h>

#include <atomic>
#endif

class CTempDir {
public:
    explicit CTempDir(const std::string& strTag = "zelkor") {
#ifdef _WIN32
        static std::atomic<unsigned> s_nCounter{0};
        char szBase[MAX_PATH + 1];
        DWORD dwLen = GetTempPathA(sizeof szBase, szBase);
        if (dwLen == 0 || dwLen > MAX_PATH)
            return;
        std::string strBase(szBase, dwLen);
        while (!strBase.empty() && (strBase.back() == '\\' || strBase.back() == '/'))
            strBase.pop_back();
        for (int nTry = 0; nTry < 1000 && m_strPath.empty(); ++nTry) {
            std::string strTry = strBase + "\\" + strTag + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                                 std::to_string(s_nCounter++);
            if (CreateDirectoryA(strTry.c_str(), nullptr))
                m_strPath = strTry;
            else if (GetLastError() != ERROR_ALREADY_EXISTS)
                return;
        }
#else
        const char* pszBase = std::getenv("TMPDIR");
        std::string strTemplate =
            std::string(pszBase && *pszBase ? pszBase : "/tmp") + "/" + strTag + "-XXXXXX";
        std::vector<char> buf(strTemplate.begin(), strTemplate.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()))
            m_strPath = buf.data();
#endif
    }
    ~CTempDir() {
        if (m_strPath.empty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(m_strPath, ec);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    bool IsValid() const {
        return !m_strPath.empty();
    }
    // The directory's path, empty when it could not be made.
    const std::string& Path() const {
        return m_strPath;
    }
    // The path of a file in the directory.
    std::string operator/(const std::string& strName) const {
        return m_strPath + kSeparator + strName;
    }

private:
#ifdef _WIN32
    static constexpr const char* kSeparator = "\\";
#else
    static constexpr const char* kSeparator = "/";
#endif
    std::string m_strPath;
};
