// Serial numbers of the console batch: how a number is written into a unit's image, and the
// counter file that hands the numbers out.
#pragma once

#include "platform/Types.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

enum class ESerialFormat { kLe16, kBe16, kLe32, kBe32, kAscii, kBcd };

// --serial ADDR:START[:STEP[:FORMAT]]; ADDR is a HEX byte address in the file's own address map.
struct CSerialNumbering {
    uint32_t nAddr = 0;
    uint64_t nStart = 0;
    uint64_t nStep = 1;
    ESerialFormat format = ESerialFormat::kLe16;
    int nDigits = 0; // ascii:N and bcd:N
};

// false with a message naming the part that is wrong.
bool ParseSerialOption(const std::string& strOption, CSerialNumbering& numbering, std::string& strError);

// The number's bytes in the order they go into memory: little- or big-endian binary, N decimal
// digits as ASCII (most significant first), or N digits packed two to a byte (most significant
// first, a leading 0 nibble when N is odd). false when the number does not fit the format.
bool SerialBytes(const CSerialNumbering& numbering, uint64_t nNumber, std::vector<BYTE>& bytes,
                 std::string& strError);

// Where the bytes of a number go, by full HEX byte address, for the chosen chip. In PIC program
// memory each byte becomes one RETLW instruction (0x08nn on 12-bit PICs, 0x34nn on 14-bit PICs,
// 0x0Cnn on PIC18), so that code can fetch it; in memories of one byte per HEX word (data EEPROM,
// byte-organised serial EEPROMs) each byte fills the low half of its word; elsewhere the bytes
// lie one after the other. false when ADDR must be even there and is not.
bool PlaceSerialBytes(DWORD nAlgorithm, DWORD nProgSize, bool bByteCells, uint32_t nAddr,
                      const std::vector<BYTE>& bytes, std::map<uint32_t, BYTE>& placed,
                      std::string& strError);

// Writes the bytes into an Intel HEX text: digits and checksums of the records that hold them are
// rewritten in place, and bytes that no record holds are added as records before the end record.
// false (text unchanged) when the text has no end record.
bool PatchHexText(std::string& strText, const std::map<uint32_t, BYTE>& bytes);

// Such bytes as a list ADDR=XX,ADDR=XX (both in hex), as --image-bytes takes them and a batch unit's
// record names them; false with a message naming the item that is wrong.
bool ParseHexBytes(const std::string& strList, std::map<uint32_t, BYTE>& bytes, std::string& strError);
std::string FormatHexBytes(const std::map<uint32_t, BYTE>& bytes);

// The counter file: the next fresh number, and the numbers below it that no unit has kept (a unit
// failed, or the batch ended before it had verified). Numbers are taken for units in flight and
// kept only once the unit verified; a number taken and not kept goes back for the next unit, so
// none is used twice and none is skipped. The file is replaced atomically at every keep:
//   <next number>
//   free <n> <n> ...
class CSerialCounter {
public:
    // Reads the file; a missing file starts at nStart. false with a message when it cannot be read.
    bool Load(const std::string& strPath, uint64_t nStart, uint64_t nStep, std::string& strError);
    // Whether Load found the file.
    bool FromFile() const { return m_bFromFile; }
    // Starts again at nStart, whatever the file held; the file is rewritten at the next keep.
    void Restart(uint64_t nStart);
    // Numbers that units have already kept (from the audit log): they are not handed out again.
    void MarkKept(const std::vector<uint64_t>& kept);
    // The lowest number not kept and not in flight.
    uint64_t Take();
    // The unit verified: the number is kept for good. false when the file could not be written.
    bool Keep(uint64_t nNumber);
    // The unit did not verify: the number goes back.
    void GiveBack(uint64_t nNumber);

    uint64_t Next() const { return m_nNext; }
    std::set<uint64_t> Free() const { return m_free; }

private:
    bool Save();
    void KeepLocked(uint64_t nNumber);

    std::mutex m_mutex;
    std::string m_strPath;
    uint64_t m_nStep = 1;
    uint64_t m_nNext = 0;
    bool m_bFromFile = false;
    std::set<uint64_t> m_free;
    std::set<uint64_t> m_inFlight;
};
