// The settings routine on arbitrary file contents, followed by reads and writes of keys. Besides
// the sanitizers it checks that nothing is lost or corrupted: a read leaves the file as it was, a
// write changes its size by exactly what the replaced or appended entry accounts for (and an LF
// alone after a replaced value becomes CR LF), and reading a key back after writing it gives the
// value written, up to its first line end.
#include "app/SilentHost.h"
#include "app/ZelkorDlg.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

using CNullHost = CSilentHost;

// One directory for the whole run, on a RAM disk where there is one: every write is synced.
const std::string& WorkDir() {
    static const std::string s_strDir = [] {
        std::string strTemplate =
            (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/zelkor-fuzz-XXXXXX");
        if (!mkdtemp(strTemplate.data()))
            std::abort();
        return strTemplate;
    }();
    return s_strDir;
}

std::string IniPath() {
    return WorkDir() + "/Zelkor.ini";
}

std::string ReadIni() {
    std::ifstream in(IniPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Check(bool bOk) {
    if (!bOk)
        std::abort();
}

std::string KeyFrom(FuzzedDataProvider& fdp) {
    static const char* const kKeys[] = {"ptype", "hex_pass", "com1", "p", "pptype", "=", ""};
    if (fdp.ConsumeBool())
        return kKeys[fdp.ConsumeIntegralInRange<size_t>(0, std::size(kKeys) - 1)];
    // Keys of the application hold no line ends; a key with one could miss its own entry.
    std::string strKey = fdp.ConsumeRandomLengthString(12);
    std::erase(strKey, '\r');
    std::erase(strKey, '\n');
    return strKey;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    FuzzedDataProvider fdp(pData, nSize);
    {
        std::ofstream out(IniPath(), std::ios::binary | std::ios::trunc);
        out << fdp.ConsumeRandomLengthString(4096);
    }

    CNullHost host;
    CZelkorDlg dlg(&host);
    dlg.m_szAppDir = WorkDir();

    for (int nOp = 0; nOp < 8 && fdp.remaining_bytes() > 0; ++nOp) {
        const std::string strKey = KeyFrom(fdp);
        const std::string strBefore = ReadIni();
        std::string strOld = "\x01untouched";
        const int bFound = dlg.SettingsValue(strKey, strOld, 0);
        Check(ReadIni() == strBefore);
        Check(bFound || strOld == "\x01untouched");
        Check(!bFound || strOld.find_first_of("\r\n") == std::string::npos);

        if (fdp.ConsumeBool()) {
            // SaveSettings with an arbitrary chip index and path.
            dlg.m_nChipIndex = fdp.ConsumeIntegral<WORD>();
            host.m_strEdit = fdp.ConsumeRandomLengthString(64);
            dlg.SaveSettings();
            continue;
        }
        if (!fdp.ConsumeBool())
            continue;

        std::string strValue = fdp.ConsumeRandomLengthString(64);
        std::string strWritten = strValue;
        Check(dlg.SettingsValue(strKey, strValue, 1) == 1);
        Check(strValue == strWritten);
        const std::string strAfter = ReadIni();
        if (bFound) {
            // An LF alone after the old value becomes CR LF: one byte more, and that byte a CR.
            const size_t nReplaced = strBefore.size() - strOld.size() + strValue.size();
            Check(strAfter.size() == nReplaced || strAfter.size() == nReplaced + 1);
            if (strAfter.size() == nReplaced + 1)
                Check(std::count(strAfter.begin(), strAfter.end(), '\r') ==
                      std::count(strBefore.begin(), strBefore.end(), '\r') +
                          std::count(strValue.begin(), strValue.end(), '\r') + 1);
        } else {
            Check(strAfter.size() ==
                  strBefore.size() + (strBefore.empty() ? 0 : 2) + strKey.size() + 1 + strValue.size());
            Check(strAfter.compare(0, strBefore.size(), strBefore) == 0);
        }
        std::string strBack;
        Check(dlg.SettingsValue(strKey, strBack, 0) == 1);
        Check(strBack == strValue.substr(0, strValue.find_first_of("\r\n")));
        if (strValue.find_first_of("\r\n") == std::string::npos) {
            // Writing the same value again changes nothing.
            Check(dlg.SettingsValue(strKey, strValue, 1) == 1);
            Check(ReadIni() == strAfter);
        }
    }
    Check(host.m_nBoxes == 0);
    return 0;
}
