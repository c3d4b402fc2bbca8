/*
 * Expands the operation list into one table and answers the lookups on it by command name, button,
 * enumerator and batch place. The lookups hand out pointers or references into that table, so
 * callers share its rows and never free them. The predicates at the top are stored in the erase
 * rows and judge the chip held by the dialog at the moment they are called. The last two functions
 * go the other way and turn chosen settings back into a command line.
 */
#include "app/Operations.h"

#include "app/ZelkorDlg.h"

#include <algorithm>

namespace {

// The erase buttons follow the family's erase commands, the Microwire erase-all and the row's own
// chip erase.
bool HasEraseSet(const CZelkorDlg& dlg) {
    return dlg.m_chip.Traits().nEraseSet != EEraseSet::kNone;
}
bool AllowsErasePM(const CZelkorDlg& dlg) {
    return HasEraseSet(dlg);
}
bool AllowsEraseDM(const CZelkorDlg& dlg) {
    // A chip without an erase set can still offer this button, when its erase-all command counts
    // as a data erase.
    return HasEraseSet(dlg) || dlg.m_chip.Traits().bEraseAllAsData;
}
bool AllowsEraseCFG(const CZelkorDlg& dlg) {
    return HasEraseSet(dlg) || dlg.m_chip.bChipEraseOk != 0;
}

} // namespace

const std::vector<COperation>& Operations() {
    // Built on the first call and not changed afterwards, which keeps pointers to its rows valid.
    static const std::vector<COperation> operations = {
#define ZELKOR_OPERATION_ROW(value, command, id, name, handler, needsHex, batchPlace, hint, help, allows)    \
    {EOperation::value, command, id, name, &CZelkorDlg::handler, needsHex, batchPlace, hint, help, allows},
        ZELKOR_OPERATIONS(ZELKOR_OPERATION_ROW)
#undef ZELKOR_OPERATION_ROW
    };
    return operations;
}

const std::vector<COperation>& WindowOperations() {
    static const std::vector<COperation> rows = [] {
        // These are copies, so a row here has another address than the same row in Operations();
        // compare rows by op, not by pointer.
        std::vector<COperation> withButton;
        for (const COperation& row : Operations())
            if (row.nControlId != 0)
                withButton.push_back(row);
        return withButton;
    }();
    return rows;
}

const COperation* FindOperation(const std::string& strName) {
    for (const COperation& row : Operations())
        if (strName == row.pszName)
            return &row;
    return nullptr;
}

const COperation* FindOperationByControl(int nControlId) {
    for (const COperation& row : Operations())
        if (row.nControlId != 0 && row.nControlId == nControlId)
            return &row;
    return nullptr;
}

const COperation& OperationRow(EOperation op) {
    for (const COperation& row : Operations())
        if (row.op == op)
            return row;
    // A reference cannot be null, so a value without a row gets the first one, kRead.
    return Operations().front();
}

std::vector<const COperation*> BatchOperations() {
    std::vector<const COperation*> rows;
    for (const COperation& row : Operations())
        if (row.nBatchPlace > 0)
            rows.push_back(&row);
    // The table lists verify (place 2) before program (place 1); sorting puts program first.
    // Places must differ, because std::sort does not keep the order of equal ones.
    std::sort(rows.begin(), rows.end(),
              [](const COperation* pA, const COperation* pB) { return pA->nBatchPlace < pB->nBatchPlace; });
    return rows;
}

std::string BatchOperationNames(const char* pszLast) {
    const std::vector<const COperation*> rows = BatchOperations();
    std::string strNames;
    // With " or " as pszLast, three names become "a, b or c". The test for i == 0 comes first, so
    // a single name gets no separator.
    for (size_t i = 0; i < rows.size(); ++i)
        strNames += (i == 0 ? "" : i + 1 == rows.size() ? pszLast : ", ") + std::string(rows[i]->pszName);
    return strNames;
}

std::vector<std::string> OperationCommandLine(int nChip, const std::string& strHex, int nVddIndex,
                                              const int eraseFlags[9], int bWpen, int bBp1, int bBp0,
                                              const char* pszOperation) {
    std::vector<std::string> args = {"--no-settings"};
    // A selection of -1 kept in 16 bits reads as 0xFFFF, so both values mean that no chip is
    // chosen.
    if (nChip >= 0 && nChip != 0xFFFF)
        args.insert(args.end(), {"-c", ChipRow(nChip).pszName});
    if (!strHex.empty())
        args.insert(args.end(), {"-f", strHex});
    static const char* const kLevels[] = {"max", "+5V", "min"};
    if (nVddIndex >= 0 && nVddIndex < 3)
        args.insert(args.end(), {"--vdd", kLevels[nVddIndex]});
    std::string strAreas;
    // The index is the area's number, with 0 for the boot block: flags 0 and 3 give "boot,3".
    for (int i = 0; i < 9; ++i)
        if (eraseFlags[i]) {
            if (!strAreas.empty())
                strAreas += ",";
            strAreas += (i == 0 ? std::string("boot") : std::to_string(i));
        }
    if (!strAreas.empty())
        args.insert(args.end(), {"--erase-options", strAreas});
    std::string strBits;
    for (const auto& bit :
         {std::make_pair(bWpen, "wpen"), std::make_pair(bBp1, "bp1"), std::make_pair(bBp0, "bp0")})
        if (bit.first) {
            if (!strBits.empty())
                strBits += ",";
            strBits += std::string(bit.second);
        }
    if (!strBits.empty())
        args.insert(args.end(), {"--spi-status", strBits});
    args.insert(args.end(), {"-y", pszOperation});
    return args;
}

std::vector<std::string> CZelkorDlg::OperationArgs(EOperation op) const {
    // The order matters: OperationCommandLine prints the position as the panel number.
    const int flags[9] = {m_bEraseBoot,   m_bErasePanel1, m_bErasePanel2, m_bErasePanel3, m_bErasePanel4,
                          m_bErasePanel5, m_bErasePanel6, m_bErasePanel7, m_bErasePanel8};
    return OperationCommandLine(m_nChipIndex, HexPath(), m_nVddIndex, flags, m_bWpen, m_bBp1, m_bBp0,
                                OperationRow(op).pszName);
}
