#include "platform/SerialDevices.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char kByIdDir[] = "/dev/serial/by-id";

// The first line of a sysfs attribute, "" when there is none.
std::string ReadAttribute(const fs::path& path) {
    std::ifstream in(path);
    std::string strLine;
    if (!in || !std::getline(in, strLine))
        return "";
    while (!strLine.empty() && std::isspace(static_cast<unsigned char>(strLine.back())))
        strLine.pop_back();
    return strLine;
}

// "ttyUSB10" sorts after "ttyUSB9".
bool NaturalLess(const std::string& strA, const std::string& strB) {
    size_t i = 0, j = 0;
    while (i < strA.size() && j < strB.size()) {
        if (std::isdigit(static_cast<unsigned char>(strA[i])) &&
            std::isdigit(static_cast<unsigned char>(strB[j]))) {
            size_t iEnd = i, jEnd = j;
            while (iEnd < strA.size() && std::isdigit(static_cast<unsigned char>(strA[iEnd])))
                ++iEnd;
            while (jEnd < strB.size() && std::isdigit(static_cast<unsigned char>(strB[jEnd])))
                ++jEnd;
            const std::string strNumA = strA.substr(i, iEnd - i), strNumB = strB.substr(j, jEnd - j);
            if (strNumA.size() != strNumB.size())
                return strNumA.size() < strNumB.size();
            if (strNumA != strNumB)
                return strNumA < strNumB;
            i = iEnd;
            j = jEnd;
            continue;
        }
        if (strA[i] != strB[j])
            return strA[i] < strB[j];
        ++i;
        ++j;
    }
    return strA.size() - i < strB.size() - j;
}

class CDeviceLister {
public:
    explicit CDeviceLister(std::string strRoot) : m_strRoot(std::move(strRoot)) {}

    std::vector<CSerialDeviceInfo> List() {
        ListByIdLinks();
        for (const char* pszPrefix : {"ttyUSB", "ttyACM", "ttyS"})
            ListNodes(pszPrefix);
        return std::move(m_devices);
    }

private:
    fs::path InRoot(const std::string& strPath) const { return fs::path(m_strRoot + strPath); }

    // Manufacturer and product of the USB device above a tty, as sysfs gives them; the vendor and
    // product numbers where the names are missing. Nothing for devices without them (ttyS).
    void FillFromSysfs(const std::string& strNode, CSerialDeviceInfo& info) const {
        const std::string strName = fs::path(strNode).filename().string();
        std::error_code ec;
        fs::path dir = fs::canonical(InRoot("/sys/class/tty/" + strName + "/device"), ec);
        if (ec)
            return;
        const fs::path sysRoot = fs::weakly_canonical(InRoot("/sys"), ec);
        // ttyUSB: the interface's parent; ttyACM: the interface's parent too; a few levels are
        // enough for any adapter, and the walk stays inside sysfs.
        for (int nLevel = 0; nLevel < 4 && dir.has_parent_path(); ++nLevel, dir = dir.parent_path()) {
            const std::string strDir = dir.string();
            if (strDir.compare(0, sysRoot.string().size(), sysRoot.string()) != 0)
                return;
            std::string strVendor = ReadAttribute(dir / "manufacturer");
            std::string strModel = ReadAttribute(dir / "product");
            if (strVendor.empty())
                strVendor = ReadAttribute(dir / "idVendor");
            if (strModel.empty())
                strModel = ReadAttribute(dir / "idProduct");
            if (!strVendor.empty() || !strModel.empty()) {
                info.strVendor = strVendor;
                info.strModel = strModel;
                return;
            }
        }
    }

    bool IsAccessible(const std::string& strPath) const {
        return access(InRoot(strPath).c_str(), R_OK | W_OK) == 0;
    }

    // /dev/serial/by-id/* names survive re-plugging: udev makes them from the adapter's serial
    // number. Links are read, not followed into the real /dev, so a fake tree stays a fake tree.
    void ListByIdLinks() {
        std::error_code ec;
        std::vector<std::string> names;
        for (fs::directory_iterator it(InRoot(kByIdDir), ec), end; !ec && it != end; it.increment(ec))
            if (it->is_symlink(ec))
                names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end(), NaturalLess);
        for (const std::string& strName : names) {
            const std::string strLink = std::string(kByIdDir) + "/" + strName;
            fs::path target = fs::read_symlink(InRoot(strLink), ec);
            if (ec)
                continue;
            if (target.is_relative())
                target = fs::path(kByIdDir) / target;
            const std::string strTarget = target.lexically_normal().string();
            if (!fs::exists(InRoot(strTarget), ec))
                continue; // a link left behind by a device that has gone
            CSerialDeviceInfo info;
            info.strPath = strLink;
            info.strTarget = strTarget;
            FillFromSysfs(strTarget, info);
            info.bAccessible = IsAccessible(strLink);
            m_devices.push_back(info);
            m_covered.insert(strTarget);
        }
    }

    // A ttyS node exists for every port the kernel could have; only those with a UART behind them
    // (a type other than 0, "unknown", in sysfs) are ports.
    bool HasUart(const std::string& strName) const {
        const std::string strType = ReadAttribute(InRoot("/sys/class/tty/" + strName + "/type"));
        return !strType.empty() && strType != "0";
    }

    void ListNodes(const std::string& strPrefix) {
        std::error_code ec;
        std::vector<std::string> names;
        for (fs::directory_iterator it(InRoot("/dev"), ec), end; !ec && it != end; it.increment(ec)) {
            const std::string strName = it->path().filename().string();
            if (strName.size() <= strPrefix.size() || strName.compare(0, strPrefix.size(), strPrefix) != 0)
                continue;
            if (!std::all_of(strName.begin() + static_cast<std::ptrdiff_t>(strPrefix.size()), strName.end(),
                             [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)) != 0; }))
                continue;
            names.push_back(strName);
        }
        std::sort(names.begin(), names.end(), NaturalLess);
        for (const std::string& strName : names) {
            const std::string strNode = "/dev/" + strName;
            if (m_covered.count(strNode) || (strPrefix == "ttyS" && !HasUart(strName)))
                continue;
            CSerialDeviceInfo info;
            info.strPath = strNode;
            FillFromSysfs(strNode, info);
            info.bAccessible = IsAccessible(strNode);
            m_devices.push_back(info);
        }
    }

    const std::string m_strRoot;
    std::vector<CSerialDeviceInfo> m_devices;
    std::set<std::string> m_covered; // nodes listed through their by-id link
};

} // namespace

std::vector<CSerialDeviceInfo> ListSerialDevices(const std::string& strRoot) {
    return CDeviceLister(strRoot).List();
}
