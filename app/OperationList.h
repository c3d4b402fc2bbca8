// The chip operations, one row each, in the order of the windows' buttons and of zelkor-cli --help.
// Each row is expanded where it is needed: the EOperation value (app/Session.h), the handler's
// declaration inside CZelkorDlg (app/ZelkorDlg.h) and the table's entry (app/Operations.cpp).
// Adding an operation is its row here, its handler in ops/, its texts in po/en.po and its test.
//
// X(value, command, button id, button name, handler, needs HEX, batch place, hint, help, allows)
//   value        the EOperation enumerator
//   command      the command of zelkor-cli and batch
//   button id    its button in the windows (app/ControlIds.h); 0: no button, console and batch only
//   button name  the button's name in the layout (resources/zelkor.xrc); nullptr without a button
//   handler      the CZelkorDlg member that runs it
//   needs HEX    refused before anything is sent when no HEX file is named
//   batch place  0: batch does not run it; else its place in batch's list (1 first)
//   hint         the button's hint, marked with TR_NOOP for the catalogue; nullptr without a button
//   help         its line in zelkor-cli --help
//   allows       bool (*)(const CZelkorDlg&): whether the chosen chip has it (a predicate of
//                app/Operations.cpp or a lambda without captures); nullptr: every chip has it
#pragma once

#define ZELKOR_OPERATIONS(X)                                                                                 \
    X(kRead, "read", IDC_READ, "IDC_READ", OnRead, false, 0, TR_NOOP("Прочесть"),                            \
      "read the chip into Read.txt in the current directory (or -o FILE)", nullptr)                          \
    X(kVerify, "verify", IDC_VERIF, "IDC_VERIF", OnVerify, true, 2,                                          \
      TR_NOOP("Сверить HEX файл и его образ в памяти"), "compare the chip with the HEX file", nullptr)       \
    X(kBlank, "blank", IDC_BLCHK, "IDC_BLCHK", OnBlankCheck, false, 3, TR_NOOP("Проверить чистую память"),   \
      "check that the chip is blank", nullptr)                                                               \
    X(kProgram, "program", IDC_LOAD, "IDC_LOAD", OnLoad, true, 1, TR_NOOP("Загрузить HEX файл в память"),    \
      "program the chip from the HEX file and verify it", nullptr)                                           \
    X(kErasePM, "erase-pm", IDC_ERSPM, "IDC_ERSPM", OnErsPM, false, 4, TR_NOOP("Стереть память программ"),   \
      "erase the program memory", &AllowsErasePM)                                                            \
    X(kEraseDM, "erase-dm", IDC_ERSDM, "IDC_ERSDM", OnErsDM, false, 5, TR_NOOP("Стереть память данных"),     \
      "erase the data memory", &AllowsEraseDM)                                                               \
    X(kEraseCFG, "erase-cfg", IDC_ERSCFG, "IDC_ERSCFG", OnErsCFG, false, 6,                                  \
      TR_NOOP("Стереть конфигурацию и память программ"), "erase the program memory, ID and configuration",   \
      &AllowsEraseCFG)
