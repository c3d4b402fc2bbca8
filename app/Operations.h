// The chip operations, one row each: every front end takes its commands, buttons, help lines and
// availability from this table. Its rows are written once, in app/OperationList.h.
#pragma once

#include "app/Session.h"

#include <string>
#include <vector>

class CZelkorDlg;

struct COperation {
    EOperation op;
    const char* pszName;        // the command of zelkor-cli and batch
    int nControlId;             // its button in the windows (app/ControlIds.h); 0: none
    const char* pszControlName; // the button's name in the layout (resources/zelkor.xrc), or null
    void (CZelkorDlg::*pfnHandler)();
    bool bNeedsHex;         // refused before anything is sent when no HEX file is named
    int nBatchPlace;        // 0: batch does not run it; else its place in batch's list (1 first)
    const char* pszToolTip; // the button's hint in the windows, marked for the catalogue, or null
    const char* pszHelp;    // its line in zelkor-cli --help
    // Whether the chosen chip has this operation (its button is enabled); null: every chip has it.
    bool (*pfnAllows)(const CZelkorDlg& dlg);
};

// In the order of the windows' buttons and of zelkor-cli --help.
const std::vector<COperation>& Operations();
// The rows that have a button in the windows, in the same order (an operation may be the
// console's and batch's only).
const std::vector<COperation>& WindowOperations();
// The row of a command name or of a button (never for id 0); null when there is none.
const COperation* FindOperation(const std::string& strName);
const COperation* FindOperationByControl(int nControlId);
const COperation& OperationRow(EOperation op);
// The operations batch may run, in batch's order.
std::vector<const COperation*> BatchOperations();
// Their names as a list: ", " between them, pszLast before the last one ("program, ... or erase-cfg").
std::string BatchOperationNames(const char* pszLast);

// The zelkor-cli arguments that run an operation again, from "--no-settings" to "-y NAME": the
// chip (index -1 or 0xFFFF: none), the HEX file (empty: none), the level (-1: none), the erase
// areas (boot, 1..8) and the STATUS bits. Records of the window and of batch's units use them.
std::vector<std::string> OperationCommandLine(int nChip, const std::string& strHex, int nVddIndex,
                                              const int eraseFlags[9], int bWpen, int bBp1, int bBp0,
                                              const char* pszOperation);
