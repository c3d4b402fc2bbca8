/*
 * Turns an error code from the programmer into a message, shows it in a box and marks the
 * operation as failed. The low byte of the code picks a text from the table, which is appended to
 * whatever m_strLastStatus already holds. The joined message is copied to the failure fields
 * before the status is emptied.
 */
#include "app/ZelkorDlg.h"

namespace {

// Texts of the programmer's error codes 2 to 25.
const char* const kErrorTexts[] = {
    TR_NOOP("Ошибка 2. Принята команда операции с FLASH для несоответствующего МК"),
    TR_NOOP("Ошибка 3. Принята неадекватная команда"),
    TR_NOOP("Ошибка 4. Ошибка приема байта (программаторм от компьютера)"),
    TR_NOOP("Ошибка 5. Попытка программирования FLASH ПП не FLASH МК"),
    TR_NOOP("Ошибка 6. Попытка программирования FLASH1 ПП командой для FLASH2"),
    TR_NOOP("Ошибка 7. Внешнее устройство удерживает линию sda"),
    TR_NOOP("Ошибка 8. Внешнее устройство удерживает линию sda"),
    TR_NOOP("Ошибка 9. Внешнее устройство удерживает линию sda"),
    TR_NOOP("Ошибка 10. Внешнее устройство удерживает линию sda"),
    TR_NOOP("Ошибка 11. Нет ask"),
    TR_NOOP("Ошибка 12. Нет ask"),
    TR_NOOP("Ошибка 13. Нет ask"),
    TR_NOOP("Ошибка 14. Нет ask"),
    TR_NOOP("Ошибка 15. Нет ask"),
    TR_NOOP("Ошибка 16. Нет ask"),
    TR_NOOP("Ошибка 17. Нет ask"),
    TR_NOOP("Ошибка 18. Попытка стереть cfg не flash МК"),
    TR_NOOP("Ошибка 19. Ошибка определения типа MK"), // MK in Latin letters here, unlike every other text
    TR_NOOP("Ошибка 20. Ошибка определения типа ROM устройства"),
    TR_NOOP("Ошибка 21. При получении строки HEX файла не совпала КС"),
    TR_NOOP("Ошибка 22. Сброшен бит WEL статус регистра spi EEPROM"),
    TR_NOOP("Ошибка 23. В течение 20мс не окончен внутренний цикл записи EEPROM SPI"),
    TR_NOOP("Ошибка 24. В течение 20мс не окончен внутренний цикл записи EEPROM MCW"),
    TR_NOOP("Ошибка 25. EEPROM I2C не принимает управляющее слово (в течение 30мс нет ask)"),
};
constexpr int kFirstCode = 2;
// Counted from the table, so a text added at the end widens the accepted range; the texts must
// stay in code order without gaps.
constexpr int kCodeCount = static_cast<int>(sizeof kErrorTexts / sizeof kErrorTexts[0]);

} // namespace

void CZelkorDlg::ReportProgrammerError(int nCode) {
    const int nByte = nCode & 0xFF;
    // The first non-zero code is kept; a later error does not replace it.
    if (m_nProgrammerError == 0)
        m_nProgrammerError = nByte;
    // Code 2 takes entry 0 and code 25 entry 23; 0, 1 and 26 upwards get the general text.
    if (nByte >= kFirstCode && nByte < kFirstCode + kCodeCount)
        m_strLastStatus += Tr(kErrorTexts[nByte - kFirstCode]);
    else
        m_strLastStatus += Tr("Неизвестная ошибка");
    m_strLastFailure = m_strLastStatus;
    // The programmer has named its error: that, not the silence that may have brought it to
    // light, is why the operation failed.
    m_nOutcome = EOutcome::kFailed;
    ShowBox(m_strLastStatus, kBoxOk);
    m_strFailureText = m_strLastStatus;
    m_bFailureTextFixed = true;
    // Emptied only after the box and both copies have used it; left filled, it would precede the
    // next message appended here.
    m_strLastStatus.clear();
    m_strVerifyResult.clear();
}
