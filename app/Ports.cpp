// Port selection: the four COM radio buttons, the link start and stop, and the Vdd combo.
#include "app/ZelkorDlg.h"

#include "platform/SerialPort.h"

namespace {

const char kTitleNoPort[] = TR_NOOP("Программатор  Зелкор");
const char kTitlePortOpen[] = TR_NOOP("Программатор  Зелкор.     Работа через порт");

} // namespace

void CZelkorDlg::SelectPort(std::string strPortName) {
    BeginOutcome();
    StopLink();
    SaveSettings();

    std::string strTitle = Tr(kTitleNoPort);
    std::string strBadKey;
    const std::string strDevice = ResolvePortDevice(strPortName, &strBadKey);
    m_strPortFailurePort = strPortName;
    m_portFailure = EPortFailure::kNone;
    m_portBusyCause = CPortBusyCause();
    m_strPortFailureDevice.clear();
    m_strPortFailureAddress.clear();
    if (strDevice.empty()) {
        // A key without a usable path is reported as it stands, not replaced by another device.
        m_portFailure = EPortFailure::kNotFound;
        m_strPortFailureDevice = strBadKey;
    } else if (!StartThreads(strDevice)) {
        m_portFailure = m_link.LastFailure();
        m_portBusyCause = m_link.LastBusyCause();
        m_strPortFailureAddress = m_link.LastFailureAddress();
        if (m_portFailure == EPortFailure::kNone) // opened, but the threads did not start
            m_portFailure = EPortFailure::kOther;
        m_strPortFailureDevice = strDevice;
    } else {
        // The title names the port the user picked, not the device behind it.
        strTitle = std::string(Tr(kTitlePortOpen)) + " -- " + strPortName;
        m_bPortOpen = 1;

        // Every successful selection puts the supply back to "+5V".
        m_pHost->EnableControl(IDC_VDD_COMBO, true);
        m_nVddIndex = 1;
        m_pHost->SetComboSel(IDC_VDD_COMBO, 1);

        m_pHost->EnableControl(IDC_CHIP_COMBO, true);
        std::string strChip;
        if (SettingsValue("ptype", strChip, 0)) {
            // Digit arithmetic without any check: a letter counts as its code minus '0'. Unsigned
            // arithmetic wraps like the 16-bit result that is kept.
            DWORD dwIndex = 0;
            for (char ch : strChip)
                dwIndex =
                    dwIndex * 10 + static_cast<DWORD>(static_cast<int>(static_cast<signed char>(ch)) - '0');
            m_nChipIndex = static_cast<WORD>(dwIndex);
            m_pHost->SetComboSel(IDC_CHIP_COMBO, m_nChipIndex);
        }
        // Takes the combo's selection as the chip, found in the settings or not.
        OnChipCloseUp();
        m_pHost->SetFocusTo(IDC_CHIP_COMBO);

        m_pHost->EnableControl(IDC_HEX_EDIT, true);
        std::string strHexPath;
        if (SettingsValue("hex_pass", strHexPath, 0))
            m_pHost->SetControlText(IDC_HEX_EDIT, strHexPath);
    }
    m_pHost->SetTitle(strTitle);
    RecordOutcome(m_bPortOpen ? EOutcome::kDone : EOutcome::kPortUnavailable);
}

void CZelkorDlg::StopLink() {
    StopThreads();
    m_pHost->EnableControl(IDC_VDD_COMBO, false);
    m_pHost->EnableControl(IDC_CHIP_COMBO, false);
    m_pHost->EnableControl(IDC_HEX_EDIT, false);
    m_bPortOpen = 0;
}

// A click on the port already selected restarts the link on it.
void CZelkorDlg::OnCom1() {
    SelectPort("COM1");
}
void CZelkorDlg::OnCom2() {
    SelectPort("COM2");
}
void CZelkorDlg::OnCom3() {
    SelectPort("COM3");
}
void CZelkorDlg::OnCom4() {
    SelectPort("COM4");
}

void CZelkorDlg::OnVddSelChange() {
    m_nVddIndex = m_pHost->GetComboSel(IDC_VDD_COMBO);
}

void CZelkorDlg::OnVddEditChange() {
    // Typing does not choose a level: the list drops down so that the user picks one.
    m_nVddIndex = m_pHost->GetComboSel(IDC_VDD_COMBO);
    m_pHost->ShowComboDropDown(IDC_VDD_COMBO, true);
}

void CZelkorDlg::OnVddCloseUp() {
    // Selecting the item again puts its text back into the edit field.
    m_nVddIndex = m_pHost->GetComboSel(IDC_VDD_COMBO);
    m_pHost->SetComboSel(IDC_VDD_COMBO, m_nVddIndex);
}

std::string CZelkorDlg::ResolvePortDevice(const std::string& strPortName, std::string* pstrBadKey) {
    auto it = m_mapPortDevices.find(strPortName);
    if (it != m_mapPortDevices.end())
        return it->second;

    // Users with USB-serial adapters point COM1..COM4 elsewhere with the keys com1..com4.
    if (strPortName.size() == 4 && strPortName.compare(0, 3, "COM") == 0 && strPortName[3] >= '1' &&
        strPortName[3] <= '4') {
        std::string strDevice, strRaw;
        if (ReadPortSetting("com" + strPortName.substr(3), strDevice, &strRaw)) {
            if (strDevice.empty() && pstrBadKey)
                *pstrBadKey = strRaw;
            return strDevice.empty() ? strDevice : DeviceForPortSetting(strDevice);
        }
    }
    return DefaultDeviceForPort(strPortName);
}

void CZelkorDlg::AssignPortDevice(int nPort, const std::string& strDevice) {
    if (nPort < 1 || nPort > 4)
        return;
    // A line break in the value would start an entry of its own.
    std::string strValue;
    for (char ch : strDevice)
        if (ch != '\r' && ch != '\n')
            strValue += ch;
    const std::string strNumber(1, static_cast<char>('0' + nPort));
    if (!WritePortSetting("com" + strNumber, strValue))
        return;
    m_mapPortDevices.erase("COM" + strNumber);
    for (int i = 1; i <= 4; ++i)
        m_pHost->SetCheck(IDC_COM1 + i - 1, i == nPort);
    SelectPort("COM" + strNumber);
}

std::string CZelkorDlg::PortFailureText() const {
    switch (m_portFailure) {
    case EPortFailure::kNone:
        return "";
    case EPortFailure::kNotFound:
        return Tr("нет такого устройства");
    case EPortFailure::kPermission:
        return PortAccessByGroup() ? Tr("нет прав доступа (нужна группа dialout)") : Tr("нет прав доступа");
    case EPortFailure::kNotSerial:
        return Tr("это не последовательный порт");
    case EPortFailure::kOther:
        return Tr("не открывается");
    case EPortFailure::kRefused:
        return Tr("соединение отклонено") + std::string(" (") + m_strPortFailureAddress + ")";
    case EPortFailure::kUnknownHost:
        return Tr("неизвестный узел") + std::string(" (") + m_strPortFailureAddress + ")";
    case EPortFailure::kUnreachable:
        return Tr("узел недоступен") + std::string(" (") + m_strPortFailureAddress + ")";
    case EPortFailure::kTimedOut:
        return Tr("соединение не установилось за 5 с") + std::string(" (") + m_strPortFailureAddress + ")";
    case EPortFailure::kBusy:
        break;
    }
    const CPortBusyCause& cause = m_portBusyCause;
    const std::string strPid = std::to_string(cause.nPid);
    switch (cause.what) {
    case CPortBusyCause::kLockOfProcess:
        return Tr("занят другой программой") + std::string(" (") + Tr("файл блокировки ") +
               cause.strLockFile + ", " + Tr("процесс ") + strPid + ")";
    case CPortBusyCause::kLockBeingWritten:
        return Tr("занят другой программой") + std::string(" (") + Tr("файл блокировки ") +
               cause.strLockFile + Tr(", номер процесса в нём ещё не записан") + ")";
    case CPortBusyCause::kLockNotAFile:
        return Tr("занят: ") + cause.strLockFile + Tr(" не обычный файл и не удаляется; удалите его");
    case CPortBusyCause::kStaleExclusive:
        return Tr("в монопольном режиме; его оставил процесс ") + strPid + Tr(", который уже завершён (") +
               Tr("файл блокировки ") + cause.strLockFile +
               Tr(" устарел). Режим снимется, когда порт закроют все программы, открывшие его (см. fuser "
                  "-v ") +
               m_strPortFailureDevice + ")";
    case CPortBusyCause::kUnknown:
        break;
    }
    return Tr("занят другой программой");
}
