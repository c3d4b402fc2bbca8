// The engine driven without widgets: what the console, batch and the tests hand it, and what an
// operation gives back.
#pragma once

#include "app/OperationList.h"
#include "app/Outcome.h"
#include "platform/Types.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CSerialPort;

// The chip operations, in the order of the windows' buttons (the table: app/Operations.h).
enum class EOperation {
#define ZELKOR_OPERATION_VALUE(value, ...) value,
    ZELKOR_OPERATIONS(ZELKOR_OPERATION_VALUE)
#undef ZELKOR_OPERATION_VALUE
};

// How the boxes that ask are answered by a host without a window.
enum class EAnswers {
    kAsk, // ask on the terminal when there is one, else take the default button
    kYes, // OK to every box
    kNo,  // Cancel to every box
};

struct CSessionSettings {
    int nChip = -1;                    // catalogue index; -1: the chip stays as it is
    std::string strHexPath;            // empty: the HEX file stays as it is
    int nVddIndex = -1;                // 0 max, 1 +5V, 2 min; -1: the level stays as it is
    std::string strPort;               // "COM1".."COM4", a device path, or a name a host maps
    int eraseFlags[9] = {};            // what the erase-options dialog returns: boot block, panels 1 to 8
    int bWpen = 0, bBp1 = 0, bBp0 = 0; // what the STATUS dialog returns
    EAnswers answers = EAnswers::kAsk;

    // Where the engine keeps and finds its files, each only when given (set before the port is
    // selected, which reads and saves the settings):
    std::string strSettingsPath;    // the settings file instead of Zelkor.ini beside the program
    bool bNoSettingsFile = false;   // no settings file is read, created or written
    bool bSettingsReadOnly = false; // the settings file is read when it is there, never written
    std::string strReportTarget;    // the read report instead of Read.txt beside the program
    bool bNoEditor = false;         // the report and the HEX file are never opened in an editor
    bool bOpenEditor = false;       // they are opened in the system's text editor, as a window does
    // Ports: device paths by port name ahead of the com keys of the settings, and what opens a
    // port (a simulator in this process); neither is to be changed while a port is open.
    std::map<std::string, std::string> portDevices;
    std::function<std::unique_ptr<CSerialPort>()> fnPortFactory;
};

// A report of one cell that an operation shows in a box of its own: what it says, and where.
enum class ECellReport { kMismatch, kNotProgrammed, kNotBlank };
enum class ECellRegion { kProgram, kData, kId, kConfig, kMemory };

// What a host without widgets hears beyond its texts and boxes. Each kind is passed on only when
// the host wants it (asked when the settings are applied); the window hears none of them.
class CSessionObserver {
public:
    virtual ~CSessionObserver() = default;
    // Every byte sent and received, in order.
    virtual bool TracesBytes() const { return false; }
    virtual void TraceByte(bool /*bSent*/, BYTE /*by*/) {}
    // Bytes that came from the programmer beyond the replies taken, dropped as stale.
    virtual bool TakesLeftOver() const { return false; }
    virtual void LeftOverBytes(const BYTE* /*pBytes*/, int /*nCount*/) {}
    // Every byte a read puts into its report, at its HEX byte address (the read's HEX image).
    virtual bool TakesReadBytes() const { return false; }
    virtual void ReadByte(DWORD /*nHexAddr*/, BYTE /*by*/) {}
    // A cell report, just before its status text and its box; nAddr as the text shows it.
    virtual bool TakesCellReports() const { return false; }
    virtual void CellReport(ECellReport /*kind*/, ECellRegion /*region*/, DWORD /*nAddr*/) {}
    // The HEX text after the check, before it is streamed; the file stays as it is.
    virtual bool PatchesHexText() const { return false; }
    virtual void PatchHexText(std::string& /*strText*/) {}
    // Each operation as it starts, before its first byte: the zelkor-cli arguments that run it
    // again from the engine's state (chip, HEX file, Vdd, erase options, STATUS bits, operation).
    virtual bool TakesOperationArgs() const { return false; }
    virtual void OperationArgs(const std::vector<std::string>& /*args*/) {}
    // The answer the user gave to each question (a box with OK and Cancel), as it is given.
    virtual bool TakesBoxAnswers() const { return false; }
    virtual void BoxAnswered(bool /*bOk*/) {}
};

// How an operation ended.
struct COperationResult {
    EOutcome nOutcome = EOutcome::kNone;
    // The text of the failure that stopped it (or of the exceptions passed over); after "done",
    // the last status text.
    std::string strText;
    std::string strLastStatus; // the last status text the operation showed
    int nProgrammerError = 0;  // the error code the programmer named (0: none)
};
