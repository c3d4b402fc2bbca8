// What zelkor-cli's command line asks for, as a value.
#pragma once

#include "app/Operations.h"
#include "sim/Simulator.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum class ECliCommand {
    kNone,
    kChips,
    kPorts,
    kCheck,
    kOperation, // a chip operation of the engine's table (CCliOptions::pOperation)
    kDecode,
    kBatch,
    kReplay
};

// What batch takes beyond the options of every command (cli/BatchOptions.cpp).
struct CBatchArguments {
    std::string strJob; // the operation run on every unit
    int nRepeat = -1;   // -1: not given
    bool bContinuous = false;
    std::string strSerial; // ADDR:START[:STEP[:FORMAT]]; empty: no serial numbers
    bool bSerialReset = false;
    std::string strSerialFile = "zelkor-serial.txt";
    std::string strLogPath = "zelkor-batch.log";
};

struct CCliOptions {
    ECliCommand command = ECliCommand::kNone;
    const COperation* pOperation = nullptr; // the chip operation, for kOperation
    std::string strCommand;
    bool bHelp = false;
    bool bVersion = false;

    std::string strPort;      // "COM1".."COM4", a device path, or "sim"
    int nChip = -1;           // catalogue index; -1: what the settings restore
    std::string strHexPath;   // empty: what the settings restore
    int nVddIndex = -1;       // 0 max, 1 +5V, 2 min; -1: "+5V" as every port selection leaves it
    int nAnswer = 0;          // 0 ask or take the default button, 1 OK to every box, 2 Cancel
    bool bOpenReport = false; // start the text editor on Read.txt after a read
    int nMaxReports = 10;     // cell reports shown in full when the boxes are not asked
    int eraseFlags[9] = {};   // boot block, panels 1 to 8
    int bWpen = 0, bBp1 = 0, bBp0 = 0;
    std::string strTracePath;
    std::string strRecordPath; // --record: the session with time stamps (app/SessionRecord.h)
    // --image-bytes: bytes put into the HEX text as it is sent (the serial number a batch wrote)
    std::map<uint32_t, BYTE> hexBytes;
    std::vector<bool> answers;     // replay: the record's answers to the questions, in order
    std::vector<std::string> args; // the command line as given, for the record
    std::string strPattern;        // chips: names containing it; empty: all

    std::string strOutPath;      // read: where the report or image goes; empty: Read.txt as the window
    bool bOutStdout = false;     // read -o -: the report or image on standard output
    bool bHexFormat = false;     // read: an Intel HEX image instead of the report
    bool bFormatGiven = false;   // --format named; else -o FILE.hex or FILE.ihx asks for the image
    bool bSkipBlank = false;     // read --format hex: regions that read erased are left out
    bool bDecode = false;        // read: the configuration decoded into Read-config.txt as well
    int nVerbosity = 0;          // -1 errors only, 1 status texts with time stamps, 2 and the byte trace
    std::string strSettingsPath; // the settings file; empty: Zelkor.ini in the current directory
    bool bNoSettings = false;    // no settings file is read or written
    bool bSaveSettings = false;  // the chip and the HEX file are written to the settings file
    std::string strLang;         // "en" or "ru"; empty: the language of the environment

    // Simulator (--port sim only).
    std::string strSimState;
    bool bSimPaced = false;
    bool bSimPty = false;       // served on a pseudo-terminal, through the system's serial port (POSIX)
    int nSimProgramMicros = -1; // programming time per word when paced; -1: the simulator's default
    bool bSimOptionSeen = false;
    CSimFaults simFaults;

    // A command that parses its own arguments: everything after its name, as given.
    std::vector<std::string> ownArgs;
    CBatchArguments batch;

    bool IsSim() const { return strPort == "sim"; }
    bool IsOperation(EOperation op) const { return pOperation && pOperation->op == op; }
};
