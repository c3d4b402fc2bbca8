// The dialog that points one of COM1..COM4 at a device: the serial devices present, and a path
// that may be typed by hand.
#pragma once

#include "app/MenuTexts.h"
#include "platform/SerialDevices.h"

#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

class CPortDeviceWindow : public wxDialog {
public:
    CPortDeviceWindow(wxWindow* pParent, int nPort, const std::string& strCurrent,
                      std::vector<CSerialDeviceInfo> devices);
    wxListBox* DeviceList() const { return m_pList; }
    wxTextCtrl* PathEdit() const { return m_pPath; }
    // The path chosen or typed, without blanks around it.
    std::string ChosenPath() const;

private:
    std::vector<CSerialDeviceInfo> m_devices;
    wxListBox* m_pList = nullptr;
    wxTextCtrl* m_pPath = nullptr;
};
