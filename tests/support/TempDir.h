// A fresh directory for one test, under $TMPDIR or /tmp, removed with everything in it when the
// object goes. Tests and fixtures hold one instead of making and removing directories by hand.
//
//   CTempDir m_temp{"zelkor-port"};
//   ASSERT_TRUE(m_temp.IsValid());
//   std::ofstream(m_temp / "Zelkor.ini") << "ptype=084";
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

class CTempDir {
public:
    explicit CTempDir(const std::string& strTag = "zelkor") {
        const char* pszBase = std::getenv("TMPDIR");
        std::string strTemplate =
            std::string(pszBase && *pszBase ? pszBase : "/tmp") + "/" + strTag + "-XXXXXX";
        std::vector<char> buf(strTemplate.begin(), strTemplate.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()))
            m_strPath = buf.data();
    }
    ~CTempDir() {
        if (m_strPath.empty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(m_strPath, ec);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    bool IsValid() const { return !m_strPath.empty(); }
    // The directory's path, empty when it could not be made.
    const std::string& Path() const { return m_strPath; }
    // The path of a file in the directory.
    std::string operator/(const std::string& strName) const { return m_strPath + "/" + strName; }

private:
    std::string m_strPath;
};
