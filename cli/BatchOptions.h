// zelkor-cli batch: its command line, and the ports it lists.
#pragma once

#include "app/Operations.h"
#include "cli/BatchSerial.h"
#include "cli/CliOptions.h"
#include "sim/Simulator.h"

#include <string>
#include <vector>

namespace CLI {
class App;
}

struct CBatchOptions {
    std::string strCommand;
    const COperation* pCommand = nullptr;
    std::vector<std::string> ports;
    int nChip = -1;
    std::string strHexPath;
    int nRepeat = 0;
    bool bContinuous = false;
    bool bSerial = false;
    bool bSerialReset = false; // --serial START wins over the counter file's next number
    CSerialNumbering serial;
    std::string strSerialFile = "zelkor-serial.txt";
    std::string strLogPath = "zelkor-batch.log";
    bool bSimPaced = false;
    int nSimProgramMicros = -1;
    std::string strSimStatePrefix; // each simulator's chip saved at the end to <prefix><N>.hex
    std::string strRecordPrefix;   // each unit's session recorded to <prefix>port<N>-unit<M>.rec
    // As zelkor-cli takes them: the Vdd level of verify and blank, the PIC18F areas of erase-pm,
    // the STATUS bits of an SPI EEPROM.
    int nVddIndex = -1;
    int eraseFlags[9] = {};
    int bWpen = 0, bBp1 = 0, bBp0 = 0;
    int nVerbosity = 0; // -1: only the units that did not pass, no summary
};

// A port of the list: a device or port name, or "sim" with faults of its own after colons
// (sim:silent-from=400:error-code=5).
struct CBatchPortEntry {
    std::string strName;
    bool bSim = false;
    CSimFaults faults;
};

// One entry of --port; false with the usage error's text.
bool ParsePortEntry(const std::string& strOption, CBatchPortEntry& entry, std::string& strError);

// batch's own options and its JOB, registered on its command of zelkor-cli's parser.
void AddBatchArguments(CLI::App& command, CCliOptions& options);
// The batch as the parsed command line asks for it; false with the usage error's text.
bool BatchOptionsFrom(const CCliOptions& cli, CBatchOptions& options, std::string& strError);
// Text of batch --help.
std::string BatchUsage();
