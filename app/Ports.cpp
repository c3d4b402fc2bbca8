#include "app/ZelkorDlg.h"

// Placeholder until port selection lands.
void CZelkorDlg::SelectPort(std::string) {}
void CZelkorDlg::StopLink() {}
void CZelkorDlg::OnCom1() { SelectPort("COM1"); }
void CZelkorDlg::OnCom2() { SelectPort("COM2"); }
void CZelkorDlg::OnCom3() { SelectPort("COM3"); }
void CZelkorDlg::OnCom4() { SelectPort("COM4"); }
void CZelkorDlg::OnVddSelChange() {}
void CZelkorDlg::OnVddEditChange() {}
void CZelkorDlg::OnVddCloseUp() {}
std::string CZelkorDlg::ResolvePortDevice(const std::string& strPortName) {
    auto it = m_mapPortDevices.find(strPortName);
    return it != m_mapPortDevices.end() ? it->second : DefaultDeviceForPort(strPortName);
}
