// Logic side of the SPI STATUS dialog 170: the three bits to set in the status register.
// Every dialog object starts with the three boxes clear; the window that shows it is the host's,
// which transfers the boxes into the flags only when the dialog is closed with "Загрузить".
#pragma once

#include "app/Translate.h"

class CSpiStatusDlg {
public:
    static constexpr const char* kTitle = TR_NOOP("Зарузка регистра STATUS");
    static constexpr const char* kLoadButton = TR_NOOP("Загрузить");
    static constexpr const char* kWpenCaption = TR_NOOP("Установить бит 7  WPEN");
    static constexpr const char* kBp1Caption = TR_NOOP("Установить бит 3  BP1");
    static constexpr const char* kBp0Caption = TR_NOOP("Установить бит 2  BP0");

    int m_bWpen = 0;
    int m_bBp1 = 0;
    int m_bBp0 = 0;
};
