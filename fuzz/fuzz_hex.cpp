// Fuzzes the HEX record value with arbitrary texts (dictionary: fuzz_hex.dict), without the engine.
// The walk from record to record always moves forward and ends at the end of the text; every
// field and data byte, and the digit scan's verdict and sum, match an independent decoding of the
// text one character at a time (NUL past its end); and a data record handed out as words puts
// each of its bytes at its own address, the borrowed byte of the next record included, with
// filler 0xFF only in the halves it does not cover, whole words being their two bytes.
#include "hex/HexRecord.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The character at nPos, NUL outside the text.
char At(const std::string& s, long long nPos) {
    return nPos < 0 || nPos >= static_cast<long long>(s.size()) ? '\0' : s[static_cast<size_t>(nPos)];
}

int Digit(const std::string& s, long long nPos) {
    const char ch = At(s, nPos);
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return 16;
}

int Field(const std::string& s, long long nPos, int nDigits) {
    int nValue = 0;
    for (int i = 0; i < nDigits; ++i)
        nValue = nValue * 16 + Digit(s, nPos + i);
    return nValue;
}

void Check(bool bOk) {
    if (!bOk)
        std::abort();
}

void CheckWords(const CHexFileRecord& record, int nLentPos, DWORD nBase, BYTE byUpper) {
    CHexFileRecord words = record;
    words.StartWords(record.AddrField(), nLentPos, nBase, byUpper);
    const int nSkip = words.Skip();
    Check(nSkip == (record.Pos() == nLentPos ? 1 : 0));
    Check(words.WordsCount() % 2 == 0 && words.WordsAddr() % 2 == 0);
    const int nLead = (record.AddrField() + nSkip) & 1;
    for (int k = nSkip; k < record.Count(); ++k) {
        const int nIndex = k - nSkip + nLead;
        Check(nIndex < words.WordsCount());
        Check(words.WordByte(nIndex) == record.ByteAt(k));
        Check(static_cast<WORD>(words.WordsAddr() + nIndex) == static_cast<WORD>(record.AddrField() + k));
    }
    if (nLead && words.WordsCount() > 0)
        Check(words.WordByte(0) == 0xFF);
    const int nTail = record.Count() - nSkip + nLead;
    if (nTail < words.WordsCount()) {
        const CHexFileRecord next = record.Next();
        Check(words.WordByte(nTail) == (words.BorrowPos() >= 0 ? next.ByteAt(0) : 0xFF));
        if (words.BorrowPos() >= 0)
            Check(words.BorrowPos() == next.Pos() && next.Type() == record.Type() &&
                  static_cast<WORD>(nBase + next.AddrField()) ==
                      static_cast<WORD>(words.WordsAddr() + nTail));
    } else {
        Check(words.BorrowPos() == -1);
    }
    Check(words.WordByte(words.WordsCount()) == 0xFF && words.WordByte(-1) == 0xFF);
    // Whole words, as the reader takes them, are their two bytes.
    for (int i = -2; i <= words.WordsCount(); ++i)
        Check(words.WordAt(i) == (words.WordByte(i) | words.WordByte(i + 1) << 8));
    words.FinishWords();
    Check(words.LentPos() == (words.BorrowPos() >= 0 ? words.BorrowPos() : (nSkip ? nLentPos : -1)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string s(reinterpret_cast<const char*>(pData), nSize);
    const CHexText text(s.data(), s.size());
    int nLentPos = -1;
    CHexFileRecord record(text, 0);
    for (size_t nSteps = 0;; ++nSteps) {
        Check(nSteps <= nSize + 1);
        const int nPos = record.Pos();
        if (nPos < 0 || static_cast<size_t>(nPos) >= nSize) {
            Check(!record.IsRecord() && record.Count() == 0 && record.NextPos() == static_cast<int>(nSize));
            break;
        }
        Check(record.IsRecord() == (s[static_cast<size_t>(nPos)] == ':'));
        Check(record.Count() == Field(s, nPos + 1, 2));
        Check(record.AddrField() == static_cast<WORD>(Field(s, nPos + 3, 4)));
        Check(record.Type() == Field(s, nPos + 7, 2));
        for (int i = -1; i <= record.Count(); ++i)
            Check(record.ByteAt(i) ==
                  (i < 0 || i == record.Count() ? 0xFF : static_cast<BYTE>(Field(s, nPos + 9 + 2LL * i, 2))));
        const long long nEnd = nPos + 9 + 2LL * record.Count() + 2;
        // The check's one pass over the digits: all of them hex digits, and then their sum.
        bool bAllDigits = true;
        unsigned nSum = 0;
        for (long long i = nPos + 1; i < nEnd; i += 2) {
            bAllDigits = bAllDigits && Digit(s, i) < 16 && Digit(s, i + 1) < 16;
            nSum += static_cast<unsigned>(Field(s, i, 2));
        }
        BYTE bySum = 0;
        Check(record.ScanDigits(bySum) == bAllDigits);
        Check(!bAllDigits || bySum == static_cast<BYTE>(nSum));
        const int nLineEnd = At(s, nEnd) == '\n' ? 1 : At(s, nEnd) == '\r' && At(s, nEnd + 1) == '\n' ? 2 : 0;
        Check(record.NextPos() == nEnd + nLineEnd);
        if (record.IsData()) {
            CheckWords(record, nLentPos, 0, 0);
            CheckWords(record, nPos, 0, 0);
            // Under a base that moves the 16-bit addresses (the record's address as it stands).
            CheckWords(record, nLentPos, 0x12340, static_cast<BYTE>(pData[0]));
            // As the reader goes on: the byte lent by this record's last word, if any.
            CHexFileRecord words = record;
            words.StartWords(record.AddrField(), nLentPos, 0, 0);
            words.FinishWords();
            nLentPos = words.LentPos();
        } else {
            nLentPos = -1;
        }
        const CHexFileRecord next = record.Next();
        Check(next.Pos() > nPos);
        record = next;
    }
    return 0;
}
