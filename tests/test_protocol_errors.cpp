// The programmer's error codes and the composed message.
#include "app/ZelkorDlg.h"
#include "support/ScriptedHost.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs one error code through a dialog of its own, so each call starts with an empty list of boxes
// and exactly one box must come of it. The prefix reaches the message through m_strLastStatus, and
// the returned text is what the callers compare.
std::string Report(int nCode, const std::string& strPrefix) {
    CScriptedHost host;
    CZelkorDlg dlg(&host);
    dlg.m_strLastStatus = strPrefix;
    // Filled beforehand so that the check below proves ReportProgrammerError empties it; a string
    // left empty here would pass even if nothing were cleared.
    dlg.m_strVerifyResult = "verification result";
    dlg.ReportProgrammerError(nCode);
    EXPECT_EQ(host.m_boxes.size(), 1u);
    EXPECT_EQ(host.m_boxes.at(0).nType, kBoxOk);
    EXPECT_TRUE(dlg.m_strLastStatus.empty());
    EXPECT_TRUE(dlg.m_strVerifyResult.empty());
    return host.m_boxes.at(0).strText;
}

TEST(ProgrammerError, EveryKnownCodeHasItsText) {
    // Indexed by code minus 2, as the first known code is 2: code 2 reads texts[0] and code 25
    // reads texts[23]. The entries must stay in code order without gaps.
    const char* const texts[] = {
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
        "Ошибка 19. Ошибка определения типа \x4D\x4B", // Latin M and K
        "Ошибка 20. Ошибка определения типа ROM устройства",
        "Ошибка 21. При получении строки HEX файла не совпала КС",
        "Ошибка 22. Сброшен бит WEL статус регистра spi EEPROM",
        "Ошибка 23. В течение 20мс не окончен внутренний цикл записи EEPROM SPI",
        "Ошибка 24. В течение 20мс не окончен внутренний цикл записи EEPROM MCW",
        "Ошибка 25. EEPROM I2C не принимает управляющее слово (в течение 30мс нет ask)",
    };
    for (int nCode = 2; nCode <= 25; ++nCode)
        EXPECT_EQ(Report(nCode, ""), texts[nCode - 2]) << nCode;
}

TEST(ProgrammerError, UnknownCodesAndPrefixes) {
    struct Case {
        int nCode;
        const char* pszPrefix;
        const char* pszText;
    };
    // Codes 0, 1 and 26 lie just outside the known range 2 to 25, and the prefix is put before the
    // unknown-error text too. The hexadecimal codes show that the message prints decimal: 0x17
    // gives 23. For the last two, 0x104 is 260, whose low byte is 4, and -254 ends in the byte
    // 0x02, so they read as errors 4 and 2.
    const Case cases[] = {
        {0, "Проверка: ", "Проверка: Неизвестная ошибка"},
        {1, "", "Неизвестная ошибка"},
        {26, "Программирование: ", "Программирование: Неизвестная ошибка"},
        {0xAA, "", "Неизвестная ошибка"},
        {255, "", "Неизвестная ошибка"},
        {0x17,
         "Проверка: ", "Проверка: Ошибка 23. В течение 20мс не окончен внутренний цикл записи EEPROM SPI"},
        {0x19, "Программирование: ",
         "Программирование: Ошибка 25. EEPROM I2C не принимает управляющее слово (в течение 30мс нет ask)"},
        // Only the low 8 bits count.
        {0x104, "", "Ошибка 4. Ошибка приема байта (программаторм от компьютера)"},
        {-254, "", "Ошибка 2. Принята команда операции с FLASH для несоответствующего МК"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Report(c.nCode, c.pszPrefix), c.pszText) << c.nCode;
}

} // namespace
