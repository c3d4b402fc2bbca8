// Control ids of the main window (dialog 102) and of the two small dialogs.
#pragma once

enum : int {
    IDC_PROGRESS = 1002,
    IDC_CHIP_COMBO = 1003,
    IDC_VDD_COMBO = 1005,
    IDC_COM1 = 1007,
    IDC_COM2 = 1008,
    IDC_COM3 = 1009,
    IDC_COM4 = 1010,
    IDC_READ = 1011,
    IDC_BLCHK = 1012,
    IDC_VERIF = 1013,
    IDC_LOAD = 1014,
    IDC_ERSPM = 1015,
    IDC_ERSDM = 1016,
    IDC_ERSCFG = 1017,
    IDC_AJSTLIST = 1019,
    IDC_OPEN_HEX = 1021,
    IDC_HEX_EDIT = 1022,
    IDC_CHOOSE_HEX = 1023,
    IDC_PROGRESS_FRAME = 1037,
    IDC_STATUS_FRAME = 1038,
    ID_HELP = 57670,
};

// Message-box types and answers, with the values the Win32 API gives them; named apart from the
// Win32 macros kBoxOk, kAnswerOk, ... so that <windows.h> can be included next to them.
enum : unsigned {
    kBoxOk = 0x0,
    kBoxOkCancel = 0x1,
    kBoxDefButton2 = 0x100,
};

enum : int {
    kAnswerOk = 1,
    kAnswerCancel = 2,
};

// Frames of the main window and the check boxes of the erase-options and SPI STATUS dialogs,
// which only the layouts name.
enum : int {
    IDC_VDD_FRAME = 1034,
    IDC_HEX_FRAME = 1035,
    IDC_CHIP_FRAME = 1036,
    IDC_BOOTBLOCK = 1025,
    IDC_PANEL1 = 1026,
    IDC_PANEL2 = 1027,
    IDC_PANEL3 = 1028,
    IDC_PANEL4 = 1029,
    IDC_PANEL5 = 1030,
    IDC_PANEL6 = 1031,
    IDC_PANEL7 = 1032,
    IDC_PANEL8 = 1033,
    IDC_WPEN = 1043,
    IDC_BP1 = 1044,
    IDC_BP0 = 1045,
};
