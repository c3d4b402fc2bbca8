// The window's right-click menu under Wine: which entries it offers where, and what each opens
// (a device for a port, the HEX file's configuration, About), with the texts of the wx window.
#include "WindowFixture.h"

#include "chips/ConfigBits.h"
#include "hex/HexRecord.h"
#include "platform/Files.h"
#include "win32/WindowUtil.h"

namespace {

std::string ConfigFixture(const char* pszName) {
    return std::string(ZELKOR_FIXTURES) + "/config/" + pszName;
}

std::vector<std::string> MenuTexts(HMENU hMenu) {
    std::vector<std::string> texts;
    for (int i = 0; i < GetMenuItemCount(hMenu); ++i) {
        wchar_t sz[128] = {};
        GetMenuStringW(hMenu, static_cast<UINT>(i), sz, 128, MF_BYPOSITION);
        texts.push_back(GetMenuState(hMenu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR
                            ? std::string("-")
                            : Utf8FromWide(sz));
    }
    return texts;
}

// The id of the menu's item with this text, 0 when there is none.
int MenuItemId(HMENU hMenu, const std::string& strText) {
    const std::vector<std::string> texts = MenuTexts(hMenu);
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == strText)
            return static_cast<int>(GetMenuItemID(hMenu, static_cast<int>(i)));
    return 0;
}

POINT CentreOf(HWND h) {
    RECT rc;
    GetWindowRect(h, &rc);
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

} // namespace

class Win32WindowMenu : public Win32Window {
protected:
    // Opens the right-click menu at ptScreen and picks the item with strChoice ("" picks none);
    // the menu's texts.
    std::vector<std::string> OpenMenu(POINT ptScreen, const std::string& strChoice = std::string()) {
        std::vector<std::string> texts;
        m_window.m_chooseMenuItem = [&](HMENU hMenu) {
            texts = MenuTexts(hMenu);
            return strChoice.empty() ? 0 : MenuItemId(hMenu, strChoice);
        };
        PostMessageW(m_window.Window(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_window.Window()),
                     MAKELPARAM(ptScreen.x, ptScreen.y));
        Pump();
        return texts;
    }

    POINT OnPortFrame() {
        // Just inside the frame's top-left corner, off the buttons.
        RECT rcCom1;
        GetWindowRect(m_window.Control(IDC_COM1), &rcCom1);
        for (HWND h = GetWindow(m_window.Window(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
            RECT rc;
            POINT pt = {rcCom1.left, rcCom1.top};
            if ((GetWindowLongW(h, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX && GetWindowRect(h, &rc) &&
                PtInRect(&rc, pt))
                return {rc.left + 2, rc.top + 2};
        }
        ADD_FAILURE() << "no frame around the port buttons";
        return {0, 0};
    }
};

TEST_F(Win32WindowMenu, OffersThePortsOnThePortsAndTheHexConfigurationElsewhere) {
    const std::string kAbout = "&About Zelkor...";
    const std::string kAssign = "Назначить устройство для COM";
    EXPECT_EQ(OpenMenu(CentreOf(m_window.Control(IDC_COM3))),
              (std::vector<std::string>{kAssign + "3...", "-", kAbout}));
    EXPECT_EQ(OpenMenu(OnPortFrame()),
              (std::vector<std::string>{kAssign + "1...", kAssign + "2...", kAssign + "3...",
                                        kAssign + "4...", "-", kAbout}));
    const std::vector<std::string> elsewhere = {"Конфигурация HEX файла...", "-", kAbout};
    EXPECT_EQ(OpenMenu(CentreOf(m_window.Control(IDC_CHIP_COMBO))), elsewhere);
    // Shift+F10 or the menu key.
    EXPECT_EQ(OpenMenu({-1, -1}), elsewhere);
}

TEST_F(Win32WindowMenu, AboutOpensTheAboutBox) {
    std::vector<int> shown;
    m_window.m_onDialog = [&](HWND hDlg, int nTemplateId) {
        shown.push_back(nTemplateId);
        PostMessageW(GetDlgItem(hDlg, IDOK), BM_CLICK, 0, 0);
    };
    OpenMenu(CentreOf(m_window.Control(IDC_COM1)), "&About Zelkor...");
    EXPECT_EQ(shown, std::vector<int>{IDD_ABOUTBOX});
}

// The device dialog lists the devices found; one picked goes into the path, OK points the port
// at it and saves it; Cancel changes nothing.
TEST_F(Win32WindowMenu, AssignsADeviceToAPort) {
    CSerialDeviceInfo adapter;
    adapter.strPath = "COM7";
    adapter.strVendor = "USB Serial Port (COM7)";
    adapter.bAccessible = true;
    CSerialDeviceInfo locked;
    locked.strPath = "COM9";
    locked.bAccessible = false;
    m_window.m_listDevices = [=] { return std::vector<CSerialDeviceInfo>{adapter, locked}; };

    const std::string strBefore = m_window.Engine().ResolvePortDevice("COM2");
    for (const bool bOk : {false, true}) {
        SCOPED_TRACE(bOk ? "OK" : "Cancel");
        std::vector<std::string> lines;
        std::string strTitle, strPath;
        m_window.m_onDialog = [&](HWND hDlg, int nTemplateId) {
            ASSERT_EQ(nTemplateId, CZelkorWin::kPortDeviceDialog);
            strTitle = TextOf(hDlg);
            HWND hList = GetDlgItem(hDlg, CZelkorWin::kIdDeviceList);
            for (LRESULT i = 0; i < SendMessageW(hList, LB_GETCOUNT, 0, 0); ++i) {
                wchar_t sz[256] = {};
                SendMessageW(hList, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(sz));
                lines.push_back(Utf8FromWide(sz));
            }
            SendMessageW(hList, LB_SETCURSEL, 0, 0);
            SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(CZelkorWin::kIdDeviceList, LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(hList));
            strPath = TextOf(GetDlgItem(hDlg, CZelkorWin::kIdDevicePath));
            PostMessageW(GetDlgItem(hDlg, bOk ? IDOK : IDCANCEL), BM_CLICK, 0, 0);
        };
        OpenMenu(CentreOf(m_window.Control(IDC_COM2)), "Назначить устройство для COM2...");
        EXPECT_EQ(strTitle, "Устройство для COM2");
        EXPECT_EQ(lines, (std::vector<std::string>{"COM7 (USB Serial Port (COM7))", "COM9 — нет доступа"}));
        EXPECT_EQ(strPath, "COM7");
        const std::string strNow = m_window.Engine().ResolvePortDevice("COM2");
        if (bOk)
            EXPECT_EQ(strNow.substr(strNow.find_last_of('\\') + 1), "COM7") << strNow;
        else
            EXPECT_EQ(strNow, strBefore);
    }
    // Saved for the next start, and named in the port's tool tip.
    std::ifstream ini(m_temp / "Zelkor.ini");
    const std::string strIni((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    EXPECT_NE(strIni.find("com2=COM7"), std::string::npos) << strIni;
    wchar_t szTip[256] = {};
    TOOLINFOW info = {};
    info.cbSize = sizeof(info);
    info.hwnd = m_window.Window();
    info.uId = reinterpret_cast<UINT_PTR>(m_window.Control(IDC_COM2));
    info.lpszText = szTip;
    SendMessageW(m_window.ToolTip(), TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&info));
    const std::string strTip = Utf8FromWide(szTip);
    EXPECT_EQ(strTip.rfind("Устройство: ", 0), 0U) << strTip;
    EXPECT_NE(strTip.find("COM7"), std::string::npos) << strTip;
}

TEST_F(Win32WindowMenu, ShowsTheHexFileConfigurationAsATable) {
    PickChip("PIC16F88");
    SetHexPath(ConfigFixture("pic16f88.hex"));
    std::string strHex;
    std::map<uint32_t, BYTE> bytes;
    ASSERT_TRUE(ReadWholeFile(ConfigFixture("pic16f88.hex"), strHex) && ParseHexImage(strHex, bytes));
    std::vector<CConfigLine> expected;
    ASSERT_EQ(DecodeConfig(FindChipByName("PIC16F88"), bytes, expected), EConfigDecode::kDecoded);
    std::string strTable;
    for (char c : FormatConfigTable(expected, "нет в файле"))
        strTable += c == '\n' ? std::string("\r\n") : std::string(1, c);

    std::string strTitle, strShown;
    m_window.m_onDialog = [&](HWND hDlg, int nTemplateId) {
        ASSERT_EQ(nTemplateId, CZelkorWin::kHexConfigDialog);
        strTitle = TextOf(hDlg);
        HWND hTable = GetDlgItem(hDlg, CZelkorWin::kIdConfigTable);
        strShown = Utf8FromWide(WindowText(hTable));
        EXPECT_TRUE(GetWindowLongW(hTable, GWL_STYLE) & ES_READONLY);
        PostMessageW(GetDlgItem(hDlg, IDOK), BM_CLICK, 0, 0);
    };
    m_boxes.clear();
    OpenMenu({-1, -1}, "Конфигурация HEX файла...");
    EXPECT_EQ(strTitle, "Конфигурация HEX файла: PIC16F88");
    EXPECT_EQ(strShown, strTable);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(Win32WindowMenu, SaysWhyTheHexFileConfigurationCannotBeShown) {
    const struct {
        const char* pszChip;
        std::string strFile;
        std::string strText;
    } cases[] = {
        {"PIC16F84A", ConfigFixture("noconfig-pic16f84a.hex"),
         "В HEX файле нет слова конфигурации PIC16F84A."},
        {"PIC16F89", ConfigFixture("pic16f88.hex"),
         "PIC16F89: нет таблицы конфигурации (gputils не описывает эту микросхему)."},
        {"PIC16F84A", m_temp / "none.hex",
         "HEX файл не читается или не является файлом Intel HEX:\n" + m_temp / "none.hex"},
    };
    m_window.m_onDialog = [](HWND, int nTemplateId) { ADD_FAILURE() << "dialog " << nTemplateId; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszChip);
        PickChip(c.pszChip);
        SetHexPath(c.strFile);
        m_boxes.clear();
        OpenMenu({-1, -1}, "Конфигурация HEX файла...");
        ASSERT_EQ(m_boxes.size(), 1U);
        EXPECT_EQ(m_boxes[0].strText, c.strText);
        EXPECT_EQ(m_boxes[0].nType, kBoxOk);
    }
}
