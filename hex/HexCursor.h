// The word reader's place in a checked Intel HEX text, as a value: the record it is in, the next
// unread character, the address bases, the bytes left and whether the end record has been met.
// It shows no messages: a step that cannot go on says why, and the engine tells the user.
#pragma once

#include "hex/HexRecord.h"

// Records of odd length or at an odd address: every data record is delivered as whole 16-bit
// words at even addresses, each byte at its own address, the half a record does not cover being
// the filler 0xFF: :03000100220F0EBD gives 0x22FF at 0x0000 and 0x0E0F at 0x0002. When the next
// record goes on at the very next (odd) address, it completes the shared word instead, and then
// starts one byte later; so a file split at odd addresses gives each word once. Addr() and
// BytesLeft() describe the record as words (an even count).
//
// Record types: 00 data; 01 end of file; 02 extended segment address (base = value x 16); 04
// extended linear address (base = address bits 16-23); 03 and 05, start addresses, carry no memory
// data and are passed over. A record's address is the base plus its address field.
//
// The reader checks neither digits nor checksums: the HEX check has passed over the same text.
class CHexCursor {
public:
    // What a read met; the two that go on come first.
    enum class EStep {
        kWord,    // a word was delivered
        kEof,     // the end-of-file record: nothing delivered, Eof() is set
        kNoColon, // no record begins at Pos()
        kBadEnd,  // an end-of-file record with a count or an address
    };

    // The checked text, read from its start in segment 0.
    void Start(const CHexText& text);
    // The text has gone (unmapped): every read stops at the missing ':'; the place stays.
    void Forget();
    const CHexText& Text() const { return m_text; }

    // Reading goes on from the record whose ':' is at nPos (RecordPos() noted earlier, or 0).
    void Seek(int nPos);
    // Drops the rest of the current record: the next read starts the next record.
    void Skip();
    // Reading goes on in segment byUpper, as after a type-04 record (the PIC18 configuration
    // records; the start of a pass).
    void StartSegment(BYTE byUpper);
    // Only the upper address byte, which the set-up exchange sends; the base stays as it is.
    void SetUpper(BYTE byUpper) { m_byUpper = byUpper; }

    // Delivers the next data word (first byte low) into wOut, stepping over address and start
    // records and records without data. Inline: the operations walk a file word by word.
    EStep Read(WORD& wOut) {
        m_bEof = false;
        if (m_nBytesLeft == 0) {
            const EStep step = StartRecord();
            if (step != EStep::kWord)
                return step;
        }
        const int nOffset = m_record.WordsCount() - m_nBytesLeft;
        wOut = m_record.WordAt(nOffset);
        m_nBytesLeft = m_nBytesLeft >= 2 ? static_cast<WORD>(m_nBytesLeft - 2) : 0;
        m_wAddr = static_cast<WORD>(m_wAddr + 2);
        if (m_nBytesLeft == 0) {
            m_nPos = m_record.NextPos();
            m_record.FinishWords();
        } else {
            m_nPos = m_record.PosAfterWordBytes(nOffset + 2);
        }
        return EStep::kWord;
    }
    // The word that begins nBytesFromEnd bytes before the end of the current record's (widened)
    // data, e.g. for a failure report after the record has been sent; the place stays as it is.
    // false (and 0xFFFF) when that word lies outside the record.
    bool WordBack(int nBytesFromEnd, WORD& wOut) const;

    int Pos() const { return m_nPos; }               // next unread character
    int RecordPos() const { return m_record.Pos(); } // ':' of the record read (or finished) last
    WORD Addr() const { return m_wAddr; }            // HEX byte address just past the word delivered last
    WORD BytesLeft() const { return m_nBytesLeft; }  // of the widened record; 0: a read starts a record
    BYTE Upper() const { return m_byUpper; }         // address bits 16-23 of the current record
    bool Eof() const { return m_bEof; }              // the last read met the end-of-file record
    const CHexFileRecord& Record() const { return m_record; }

private:
    EStep StartRecord();

    CHexText m_text;
    CHexFileRecord m_record; // the record the reader is in (or finished last)
    int m_nPos = 0;
    WORD m_wAddr = 0;
    WORD m_nBytesLeft = 0;
    BYTE m_byUpper = 0;
    // Base address of the records that follow, from the last type-02 or type-04 record. While its
    // low 16 bits are 0, the upper byte stays as set (by that record or by SetUpper); a type-02
    // base with low bits moves the 16-bit addresses, and the upper byte follows every record.
    DWORD m_nBase = 0;
    bool m_bEof = false;
};
