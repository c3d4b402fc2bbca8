/*
 * Turns an error code from the programmer into a message, records it as the reason the operation
 * failed and shows it to the user. The texts stand in code order, so the code less an offset is
 * the index.
 */
#include "app/ZelkorDlg.h"

namespace {

// Texts of the programmer's error codes 2 to 25.
const char* const kErrorTexts[] = {
    "Ошибка 2. Принята команда операции с FLASH для несоответствующего МК",
    "Ошибка 3. Принята неадекватная команда",
    "Ошибка 4. Ошибка приема байта (программаторм от компьютера)",
    "Ошибка 5. Попытка программирования FLASH ПП не FLASH МК",
    "Ошибка 6. Попытка программирования FLASH1 ПП командой для FLASH2",
    "Ошибка 7. Внешнее устройство удерживает линию sda",
    "Ошибка 8. Внешнее устройство удерживает линию sda",
    "Ошибка 9. Внешнее устройство удерживает линию sda",
    "Ошибка 10. Внешнее устройство удерживает линию sda",
    "Ошибка 11. Нет ask",
    "Ошибка 12. Нет ask",
    "Ошибка 13. Нет ask",
    "Ошибка 14. Нет ask",
    "Ошибка 15. Нет ask",
    "Ошибка 16. Нет ask",
    "Ошибка 17. Нет ask",
    "Ошибка 18. Попытка стереть cfg не flash МК",
    "Ошибка 19. Ошибка определения типа MK", // MK in Latin letters here, unlike every other text
    "Ошибка 20. Ошибка определения типа ROM устройства",
    "Ошибка 21. При получении строки HEX файла не совпала КС",
    "Ошибка 22. Сброшен бит WEL статус регистра spi EEPROM",
    "Ошибка 23. В течение 20мс не окончен внутренний цикл записи EEPROM SPI",
    "Ошибка 24. В течение 20мс не окончен внутренний цикл записи EEPROM MCW",
    "Ошибка 25. EEPROM I2C не принимает управляющее слово (в течение 30мс нет ask)",
};
constexpr int kFirstCode = 2;
// The 24 texts cover codes 2 to 25; the count follows the table, so 26 is reported as unknown
// until a text is added at the end.
constexpr int kCodeCount = static_cast<int>(sizeof kErrorTexts / sizeof kErrorTexts[0]);

} // namespace

void CZelkorDlg::ReportProgrammerError(int nCode) {
    // Only the low byte counts: 0x0103 is taken as code 3 and picks entry 1.
    const int nByte = nCode & 0xFF;
    // The first non-zero code is kept; later reports replace the failure text but not this number.
    if (m_nProgrammerError == 0)
        m_nProgrammerError = nByte;
    if (nByte >= kFirstCode && nByte < kFirstCode + kCodeCount)
        m_strLastStatus += kErrorTexts[nByte - kFirstCode];
    else
        m_strLastStatus += "Неизвестная ошибка";
    // Holds any status text gathered before as well as the error, and must be copied before the
    // status is cleared below.
    m_strLastFailure = m_strLastStatus;
    // The programmer has named its error: that, not the silence that may have brought it to
    // light, is why the operation failed.
    m_nOutcome = EOutcome::kFailed;
    m_pHost->ShowMessageBox(m_strLastStatus, kBoxOk);
    m_strLastStatus.clear();
    m_strVerifyResult.clear();
}
