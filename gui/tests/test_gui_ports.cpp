// The port group: tool tips naming each port's device and why it did not open, and the menu that
// assigns a device to a port.
#include "GuiFixture.h"

#include "app/ControlIds.h"
#include "gui/PortDeviceDialog.h"
#include "support/PtyPair.h"

#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/testing.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace {

// Both tests prepare state through the fixture's window before StartShown, then read back what a
// user would see. The first points ports at unusable devices and checks how the failure text moves
// between tool tips. The second builds the port menus, runs an assign command twice with its modal
// dialogs answered in code, and checks the settings file, title, radio button and tool tips that
// result.
std::string Utf8(const wxString& str) {
    return std::string(str.utf8_str());
}

// Runs a callback on the dialog instead of showing it; the callback's return value becomes the
// result of ShowModal, so a test can inspect and change the controls before "pressing" a button.
template <class T> class CExpectDialog : public wxExpectModalBase<T> {
public:
    explicit CExpectDialog(std::function<int(T*)> fn) : m_fn(std::move(fn)) {}

protected:
    int OnInvoked(T* pDlg) const override { return m_fn(pDlg); }

private:
    std::function<int(T*)> m_fn;
};

// Answers the next message box with OK and records its text.
class CAnswerBox : public wxExpectModalBase<wxMessageDialog> {
public:
    // The string must outlive the wxTEST_DIALOG statement, since the text is written through this
    // pointer.
    explicit CAnswerBox(wxString* pText) : m_pText(pText) {}

protected:
    int OnInvoked(wxMessageDialog* pDlg) const override {
        *m_pText = pDlg->GetMessage();
        return wxID_OK;
    }

private:
    wxString* m_pText;
};

std::string ToolTip(CZelkorWindow* pWindow, int nId) {
    return Utf8(pWindow->Control(nId)->GetToolTipText());
}

} // namespace

TEST_F(CGuiTest, PortToolTipsNameTheDeviceAndWhyItFailed) {
    const std::string strFile = (m_dir / "plain.txt").string();
    std::ofstream(strFile) << "not a port";
    m_pWindow->Engine().m_mapPortDevices["COM1"] = strFile;
    // With no mapped device left and a value of one space in the file, COM3 must count as having
    // an empty key.
    m_pWindow->Engine().m_mapPortDevices.erase("COM3");
    std::ofstream(m_dir / "Zelkor.ini", std::ios::binary) << "com3= \r\n";
    StartShown();
    EXPECT_EQ(ToolTip(m_pWindow, IDC_COM1),
              "Устройство: " + strFile + "\nНе открылся: это не последовательный порт");
    EXPECT_EQ(ToolTip(m_pWindow, IDC_COM2), "Устройство: /nonexistent/zelkor-COM2");
    EXPECT_EQ(ToolTip(m_pWindow, IDC_COM3), "Устройство не задано: ключ com3 пуст");

    // The reason follows the port that was selected last.
    wxCommandEvent click(wxEVT_RADIOBUTTON, m_pWindow->Control(IDC_COM2)->GetId());
    // The event goes straight to the handler, which tries COM2; COM1 then loses its reason line
    // though its device is as unusable as before.
    m_pWindow->Control(IDC_COM2)->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(ToolTip(m_pWindow, IDC_COM1), "Устройство: " + strFile);
    EXPECT_EQ(ToolTip(m_pWindow, IDC_COM2),
              "Устройство: /nonexistent/zelkor-COM2\nНе открылся: нет такого устройства");
}

TEST_F(CGuiTest, PortMenuAssignsADeviceAndSelectsThePort) {
    CPtyPair pty;
    ASSERT_TRUE(pty.IsOpen());
    StartShown();

    wxMenu menuAll, menuOne;
    m_pWindow->FillPortMenu(menuAll, 0);
    // A port number gives that port's entry alone, so the count falls from 4 + 2 to 1 + 2; 0 lists
    // all four ports.
    m_pWindow->FillPortMenu(menuOne, 2);
    ASSERT_EQ(menuAll.GetMenuItemCount(), 6u); // four ports, a separator, About
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Utf8(menuAll.FindItemByPosition(static_cast<size_t>(i))->GetItemLabelText()),
                  "Назначить устройство для COM" + std::to_string(i + 1) + "...");
    ASSERT_EQ(menuOne.GetMenuItemCount(), 3u);
    wxMenuItem* pAssign = menuOne.FindItemByPosition(0);
    EXPECT_EQ(Utf8(pAssign->GetItemLabelText()), "Назначить устройство для COM2...");

    CSerialDeviceInfo adapter;
    adapter.strPath = pty.m_strSlavePath;
    adapter.strVendor = "FTDI";
    adapter.strModel = "FT232R USB UART";
    adapter.bAccessible = true;
    CSerialDeviceInfo locked;
    locked.strPath = "/dev/serial/by-id/usb-Other-if00";
    locked.strTarget = "/dev/ttyUSB3";
    // The lambda holds copies of both records; their order makes the locked device row 0 and the
    // adapter row 1.
    m_pWindow->m_listDevices = [=] { return std::vector<CSerialDeviceInfo>{locked, adapter}; };

    // Cancel changes nothing.
    wxTEST_DIALOG(m_pWindow->OnMenuChoice(pAssign->GetId()),
                  CExpectDialog<CPortDeviceWindow>([](CPortDeviceWindow* p) {
                      EXPECT_EQ(Utf8(p->PathEdit()->GetValue()), "/nonexistent/zelkor-COM2");
                      return wxID_CANCEL;
                  }));
    // A missing file and an empty one both pass; the exists check comes first because file_size
    // throws when there is no file.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "Zelkor.ini") &&
                 std::filesystem::file_size(m_dir / "Zelkor.ini") > 0);

    // The adapter is picked from the list; the port opens on it, and with no chip saved yet the
    // engine asks for one.
    wxString strBox;
    // The expectations are met in the order given: the device dialog first, then the box raised
    // once the port has opened.
    wxTEST_DIALOG(
        m_pWindow->OnMenuChoice(pAssign->GetId()), CExpectDialog<CPortDeviceWindow>([](CPortDeviceWindow* p) {
            EXPECT_EQ(Utf8(p->DeviceList()->GetString(0)),
                      "/dev/serial/by-id/usb-Other-if00 → /dev/ttyUSB3 — нет доступа");
            p->DeviceList()->SetSelection(1);
            // SetSelection sends no event, so the selection event is built by hand to make the
            // dialog copy the path into its edit field.
            wxCommandEvent event(wxEVT_LISTBOX, p->DeviceList()->GetId());
            event.SetInt(1);
            event.SetEventObject(p->DeviceList());
            p->DeviceList()->GetEventHandler()->ProcessEvent(event);
            EXPECT_EQ(Utf8(p->PathEdit()->GetValue()), p->DeviceList()->GetString(1).BeforeFirst(' '));
            return wxID_OK;
        }),
        CAnswerBox(&strBox));
    EXPECT_EQ(Utf8(strBox), "Укажите тип микроконтролера!");
    std::ifstream in(m_dir / "Zelkor.ini", std::ios::binary);
    // The whole file is compared: only the assigned port's key is written, with no line end after
    // it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "com2=" + pty.m_strSlavePath);
    EXPECT_EQ(Utf8(m_pWindow->GetTitle()), "Программатор  Зелкор.     Работа через порт -- COM2");
    EXPECT_TRUE(wxDynamicCast(m_pWindow->Control(IDC_COM2), wxRadioButton)->GetValue());
    EXPECT_EQ(ToolTip(m_pWindow, IDC_COM2), "Устройство: " + pty.m_strSlavePath);
    EXPECT_EQ(ToolTip(m_pWindow, IDC_COM1), "Устройство: /nonexistent/zelkor-COM1");
}
