// The HEX check: accepted files, the failure messages with their line numbers, the boxes.
#include "support/HexTest.h"

namespace {

// Feeds fixture files and generated records to the dialog's HEX check and compares its verdict,
// its messages and the state it leaves for the word reader. Faults in the content go to the status
// line, mostly with a line number, while a file that cannot be named, opened or mapped is reported
// in a box. On success the text stays mapped with the cursor at its start; on failure it is
// released. The chosen chip matters because address limits depend on it, and the host collects
// messages across calls, so loops clear them where they compare the whole list.
const std::string kEof = ":00000001FF";

// The status is compared whole, so a row fixes the line number as well as the kind of fault.
struct BadFile {
    const char* pszFile;
    const char* pszStatus;
};

// Each hand-written file and the status message the check must give for it.
const BadFile kBadFiles[] = {
    {"no-colon.hex", "Строка 2 HEX файла начинается не с ':'"},
    {"blank-line.hex", "Строка 3 HEX файла начинается не с ':'"},
    {"no-eof.hex", "Строка 3 HEX файла начинается не с ':'"},
    {"blank-before-line-end.hex", "Неверное окончание строки 2 HEX файла."},
    {"lone-cr.hex", "Неверное окончание строки 2 HEX файла."},
    {"no-line-end.hex", "Неверное окончание строки 3 HEX файла."},
    {"truncated.hex", "Неверное окончание строки 2 HEX файла."},
    {"count-not-hex.hex", "Неверное окончание строки 2 HEX файла."},
    {"not-hex.hex", "В строке 2 HEX файла обнаружен не HEX знак."},
    {"checksum.hex", "Ошибка контрольной суммы в строке 3 HEX файла."},
    {"bad-end.hex", "Неправильный конец HEX файла."},
    {"bad-end-count.hex", "Неправильный конец HEX файла."},
    {"upper-count.hex", "В строке 2 HEX файла запись типа 04 должна содержать 2 байта данных."},
};

class HexCheck : public CHexTest {};

TEST_F(HexCheck, RejectsEachBrokenFileWithItsLineNumber) {
    Choose("PIC16F84A");
    for (const BadFile& bad : kBadFiles) {
        SCOPED_TRACE(bad.pszFile);
        UseFixture(std::string("bad/") + bad.pszFile);
        // The list grows with each call; the comparison below wants exactly one message for this
        // file.
        m_host.m_statusTexts.clear();
        EXPECT_FALSE(m_dlg.CheckHexFile());
        EXPECT_EQ(m_host.m_statusTexts, std::vector<std::string>{bad.pszStatus});
        EXPECT_EQ(m_dlg.m_strLastStatus, bad.pszStatus);
        // The boxes are not cleared in this loop, so one shown for an earlier file would fail here
        // too.
        EXPECT_TRUE(m_host.m_boxes.empty());
        // Syntax failures release the text.
        EXPECT_EQ(m_dlg.HexText().Data(), nullptr);
    }
}

TEST_F(HexCheck, AcceptsGpasmFilesWithLfAndCrLf) {
    struct Case {
        const char* pszFile;
        const char* pszChip;
        // Counts the end record too, as the progress range does.
        int nRecords;
    } const cases[] = {{"pic16f84a.hex", "PIC16F84A", 8},
                       {"pic12c508a.hex", "PIC12C508A", 5},
                       {"pic18f452.hex", "PIC18F452", 12}};
    for (const Case& c : cases) {
        for (bool bCrLf : {false, true}) {
            SCOPED_TRACE(std::string(c.pszFile) + (bCrLf ? " CR LF" : " LF"));
            Choose(c.pszChip);
            std::string strText = ReadHexFixture(c.pszFile);
            // Stops here if the fixture could not be read, since an empty text would test a
            // different failure.
            ASSERT_FALSE(strText.empty());
            // A leftover upper address byte is planted so that the zero expected below proves the
            // check resets it.
            m_dlg.m_hex.SetUpper(0x55);
            EXPECT_TRUE(CheckText(bCrLf ? ToCrLf(strText) : strText)) << m_host.m_strStatus;
            EXPECT_EQ(m_host.m_nProgressMin, 0);
            EXPECT_EQ(m_host.m_nProgressMax, c.nRecords);
            // The check has walked the whole file, so the cursor must be back at the first record
            // for the reading that follows.
            EXPECT_EQ(m_dlg.m_hex.Pos(), 0);
            EXPECT_EQ(m_dlg.m_hex.BytesLeft(), 0);
            EXPECT_EQ(m_dlg.m_hex.Upper(), 0);
            // An accepted text stays available to the word reader until it is released.
            EXPECT_NE(m_dlg.HexText().Data(), nullptr);
            EXPECT_TRUE(m_host.m_statusTexts.empty());
            m_dlg.ReleaseHexText();
            m_dlg.ReleaseHexText(); // a second release does nothing
            EXPECT_EQ(m_dlg.HexText().Data(), nullptr);
        }
    }
}

TEST_F(HexCheck, ProgressRangeCountsRecordsAndIgnoresTextAfterTheEnd) {
    std::string strText;
    for (unsigned i = 0; i < 10; ++i)
        strText += HexRecord(i * 16, 0, std::vector<unsigned>(16, i)) + "\r\n";
    strText += kEof + "\r\n" + "anything at all\x01\xFF";
    EXPECT_TRUE(CheckText(strText));
    // Ten data records and the end record make 11; the bytes after the end record are neither
    // counted nor judged.
    EXPECT_EQ(m_host.m_nProgressMax, 11);
}

TEST_F(HexCheck, AcceptsLowerCaseDigitsMixedLineEndsAndOtherRecordTypes) {
    // The first record checks lower-case digits in its checksum too: 0x10 plus the data sum 0x78
    // is 0x88, and 0x78 more gives 0x100.
    std::string strText = ":10000000000102030405060708090a0b0c0d0e0f78\r\n" +
                          HexRecord(0x10, 2, {0x12, 0x34}) + "\n" + HexRecord(0, 4, {0x00, 0x30}) + "\r\n" +
                          kEof + "\n";
    EXPECT_TRUE(CheckText(strText)) << m_host.m_strStatus;
    // Address records count like data: one data record, one of type 02, one of type 04 and the end
    // record.
    EXPECT_EQ(m_host.m_nProgressMax, 4);
}

TEST_F(HexCheck, AddressAndStartRecordsKeepTheRecordRules) {
    std::string strBadSum = HexRecord(0, 2, {0x00, 0x10});
    // Replaces the last digit by one that surely differs: the right checksum here is EC, so the
    // record ends in E0.
    strBadSum.back() = strBadSum.back() == '0' ? '1' : '0';
    const std::string strData = HexRecord(0, 0, {0x01, 0x02});
    // A type 02 value is multiplied by 16: 0x0800 gives the base 0x8000. A 16-byte record at
    // 0x7FF8 then starts at 0xFFF8 and crosses 0x10000, while one at 0xFFF8 runs past the end of
    // its own 16-bit address after 8 bytes. The value 0x0420 puts address 0 at 0x4200, the address
    // named in the limit message.
    struct Case {
        std::string strText;
        const char* pszStatus;
    } const cases[] = {
        {strData + "\r\n" + strBadSum + "\r\n", "Ошибка контрольной суммы в строке 2 HEX файла."},
        {":04000003000000X0F9\r\n", "В строке 1 HEX файла обнаружен не HEX знак."},
        {HexRecord(0, 5, {0, 0, 0, 1}) + " \r\n", "Неверное окончание строки 1 HEX файла."},
        {HexRecord(0, 2, {0x00, 0x00, 0x10, 0x00}) + "\r\n",
         "В строке 1 HEX файла запись типа 02 должна содержать 2 байта данных."},
        // Under a base of 0x8000 a record must not pass a 64 KB boundary, nor wrap its address.
        {HexRecord(0, 2, {0x08, 0x00}) + "\r\n" + HexRecord(0x7FF8, 0, std::vector<unsigned>(16, 0)) + "\r\n",
         "В строке 2 HEX файла данные записи выходят за границу 64-килобайтного сегмента."},
        {HexRecord(0, 2, {0x08, 0x00}) + "\r\n" + HexRecord(0xFFF8, 0, std::vector<unsigned>(16, 0)) + "\r\n",
         "В строке 2 HEX файла данные записи выходят за границу 64-килобайтного сегмента."},
        // The limits apply to the address the base gives.
        {HexRecord(0, 2, {0x04, 0x20}) + "\r\n" + strData + "\r\n",
         "Адрес в HEX файле превышает максимальный для заданного МК. См. строку с адресом 0x4200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszStatus);
        Choose("PIC16C61");
        // A good end record follows each case, so a failure comes from the case itself and not
        // from a missing end.
        EXPECT_FALSE(CheckText(c.strText + kEof + "\r\n"));
        EXPECT_EQ(m_dlg.m_strLastStatus, c.pszStatus);
        EXPECT_TRUE(m_host.m_boxes.empty());
    }
    // Start addresses hold no data: no address limit applies to them, even for a chip of no cells.
    Choose("HCS365**");
    // The type 03 record holds 0x1234:0x0000 and the type 05 record 0x00008000; either would break
    // the limit of a chip without cells if it were taken for a data address.
    EXPECT_TRUE(CheckText(HexRecord(0, 3, {0x12, 0x34, 0, 0}) + "\r\n" + HexRecord(0, 5, {0, 0, 0x80, 0}) +
                          "\r\n" + kEof + "\r\n"))
        << m_host.m_strStatus;
    EXPECT_TRUE(m_host.m_boxes.empty());
}

TEST_F(HexCheck, TypesBeyond05AreRefusedWithTheirLine) {
    const std::string strData = HexRecord(0, 0, {0x01, 0x02}) + "\r\n";
    // The message gives the type as two hex digits, so type 0x10 appears as 10 and not as 16.
    struct Case {
        std::string strText;
        const char* pszStatus;
    } const cases[] = {
        {HexRecord(0x10, 6, {0x12, 0x34}), "В строке 2 HEX файла запись неизвестного типа 06."},
        {HexRecord(0, 0x10, {}), "В строке 2 HEX файла запись неизвестного типа 10."},
        {HexRecord(0x20, 0xFF, {0xAB}), "В строке 2 HEX файла запись неизвестного типа FF."},
        // The syntax rules come first.
        {HexRecord(0x10, 6, {0x12, 0x34}) + "0", "Неверное окончание строки 2 HEX файла."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszStatus);
        Choose("PIC18F452");
        EXPECT_FALSE(CheckText(strData + c.strText + "\r\n" + kEof + "\r\n"));
        EXPECT_EQ(m_dlg.m_strLastStatus, c.pszStatus);
        EXPECT_TRUE(m_host.m_boxes.empty());
        EXPECT_EQ(m_dlg.HexText().Data(), nullptr);
    }
    // Every type Intel HEX defines passes.
    Choose("PIC18F452");
    // The six records carry types 00, 02, 03, 04, 05 and finally 01, the end record.
    EXPECT_TRUE(CheckText(strData + HexRecord(0, 2, {0x00, 0x00}) + "\r\n" + HexRecord(0, 3, {0, 0, 0, 0}) +
                          "\r\n" + HexRecord(0, 4, {0x00, 0x00}) + "\r\n" + HexRecord(0, 5, {0, 0, 0, 0}) +
                          "\r\n" + kEof + "\r\n"))
        << m_host.m_strStatus;
}

TEST_F(HexCheck, LineNumbersBeyondFourDigitsAreWrittenWhole) {
    std::string strText;
    for (unsigned i = 0; i < 10001; ++i)
        strText += HexRecord((i * 2) & 0x7FF, 0, {0x01, 0x02}) + "\n";
    Choose("PIC16F84A");
    EXPECT_FALSE(CheckText(strText));
    EXPECT_EQ(m_dlg.m_strLastStatus, "Строка 10002 HEX файла начинается не с ':'");
}

TEST_F(HexCheck, NeverReadsPastTheEndOfTheFile) {
    // 240 records of 17 characters fill 4080 bytes; the last line is cut at the page boundary.
    const std::string strRecord = HexRecord(0, 0, {0x11, 0x22}) + "\r\n";
    // A colon, 12 hex digits before the checksum, 2 for the checksum and the CR LF make 17.
    ASSERT_EQ(strRecord.size(), 17u);
    std::string strRecords;
    for (int i = 0; i < 240; ++i)
        strRecords += strRecord;
    // The first text lacks just its final LF, and the second announces 255 data bytes that the
    // file does not hold, so a reader that trusted the count would run far past the end.
    struct Case {
        std::string strText;
        const char* pszStatus;
    } const cases[] = {
        {strRecords + strRecord.substr(0, 16), "Неверное окончание строки 241 HEX файла."},
        {strRecords + ":FF0000000000000", "Неверное окончание строки 241 HEX файла."},
        {strRecords + "0123456789ABCDEF", "Строка 241 HEX файла начинается не с ':'"},
        {":FF000000", "Неверное окончание строки 1 HEX файла."},
        {":", "Неверное окончание строки 1 HEX файла."},
        {"\n", "Строка 1 HEX файла начинается не с ':'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszStatus);
        EXPECT_FALSE(CheckText(c.strText));
        EXPECT_EQ(m_dlg.m_strLastStatus, c.pszStatus);
    }
    // Both sizes must be exactly 4096: in a shorter file a stray read would land in the
    // zero-filled rest of the page and go unnoticed.
    EXPECT_EQ(cases[0].strText.size(), 4096u);
    EXPECT_EQ(cases[1].strText.size(), 4096u);
}

TEST_F(HexCheck, ProblemsWithTheFileItselfAreShownInBoxes) {
    const std::string strDirectory = m_strDir;
    struct Case {
        // The text goes into the edit field as it is, so a case can also be an empty name or a
        // directory. A name that starts with a line break counts as empty.
        std::string strEdit;
        const char* pszBox;
    } const cases[] = {
        {"", "Задайте полное имя HEX файла. "},
        {"\r\nsecond line", "Задайте полное имя HEX файла. "},
        {"/nonexistent/zelkor/test.hex",
         "Приложение не может открыть HEX файл. Возможные причины: \nотсуствие файла, \nошибка в указании "
         "имени или пути, \nфайл занят другим приложением."},
        {strDirectory,
         "Приложение не может открыть HEX файл. Возможные причины: \nотсуствие файла, \nошибка в указании "
         "имени или пути, \nфайл занят другим приложением."},
        {WriteFile("empty.hex", ""), "Нехватает оперативной памяти. Закройте неиспользуемые приложения."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strEdit);
        m_host.m_boxes.clear();
        m_host.m_texts[IDC_HEX_EDIT] = c.strEdit;
        EXPECT_FALSE(m_dlg.CheckHexFile());
        // Exactly one box, checked with ASSERT because its text and type are read by index next.
        ASSERT_EQ(m_host.m_boxes.size(), 1u);
        EXPECT_EQ(m_host.m_boxes[0].strText, c.pszBox);
        EXPECT_EQ(m_host.m_boxes[0].nType, kBoxOk);
        EXPECT_TRUE(m_host.m_statusTexts.empty());
        EXPECT_EQ(m_dlg.HexText().Data(), nullptr);
    }
}

TEST_F(HexCheck, RefusesANameWithALineBreakInsteadOfCuttingIt) {
    // The part before the break names a good file: taking it would check and program another file.
    const std::string strPath = WriteFile("first.hex", kEof + "\r\n");
    const char kRefused[] = "В имени HEX файла есть перевод строки. Переименуйте файл.";
    // A bare CR or LF at the very end is refused as well and not trimmed.
    for (const char* pszTail : {"\r\n/nonexistent/second.hex", "\nline.hex", "\r", "\n"}) {
        SCOPED_TRACE(pszTail);
        m_host.m_statusTexts.clear();
        m_host.m_texts[IDC_HEX_EDIT] = strPath + pszTail;
        EXPECT_FALSE(m_dlg.CheckHexFile());
        EXPECT_EQ(m_host.m_statusTexts, std::vector<std::string>{kRefused});
        EXPECT_EQ(m_dlg.m_strLastStatus, kRefused);
        EXPECT_TRUE(m_host.m_boxes.empty());
        EXPECT_EQ(m_dlg.HexText().Data(), nullptr);
    }
    m_host.m_texts[IDC_HEX_EDIT] = strPath;
    // The same name without the tail passes, which also shows that a refusal leaves nothing behind
    // to block the next check.
    EXPECT_TRUE(m_dlg.CheckHexFile());
}

TEST_F(HexCheck, ASecondCheckReplacesTheMappedText) {
    EXPECT_TRUE(CheckText(HexRecord(0, 0, {1, 2}) + "\n" + kEof + "\n"));
    // The first text is deliberately not released before the second check.
    UseFixture("pic12c508a.hex");
    Choose("PIC12C508A");
    EXPECT_TRUE(m_dlg.CheckHexFile());
    EXPECT_EQ(m_host.m_nProgressMax, 5);
    WORD w = 0;
    ASSERT_TRUE(m_dlg.ReadHexWord(&w));
    // Words are read low byte first, so the first text would have given 0x0201 here.
    EXPECT_EQ(w, 0x0025);
}

} // namespace

TEST_F(HexCheck, ChecksumMustBringTheSumToZeroExactly) {
    // The record's own checksum, and the two next to it: a sum of 0x01 or of 0xFF is as wrong as
    // any other. Sums are taken modulo 256, so a checksum that wraps must still be accepted.
    Choose("PIC16F84A");
    // For the first three records the bytes before the checksum add up to 02 + 12 + 34 = 0x48, so
    // B8 completes 0x100 and its neighbours miss zero by one on either side.
    struct Case {
        std::string strRecord;
        bool bGood;
    } const cases[] = {
        {":020000001234B9", false}, // sum 0x01
        {":020000001234B7", false}, // sum 0xFF
        {":020000001234B8", true},
        {":02000000FF01FE", true}, // 02 + FF + 01 + FE = 0x200
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strRecord);
        m_host.m_statusTexts.clear();
        EXPECT_EQ(CheckText(c.strRecord + "\r\n" + kEof + "\r\n"), c.bGood);
        if (!c.bGood) {
            EXPECT_EQ(m_dlg.m_strLastStatus, "Ошибка контрольной суммы в строке 1 HEX файла.");
        }
    }
}
