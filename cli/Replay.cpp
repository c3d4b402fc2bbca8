// The replay plays the programmer's side of a record: the command line of the record runs again,
// on a port whose programmer is the record, and every byte the host sends is compared with it.
#include "cli/Replay.h"

#include "app/SessionRecord.h"
#include "cli/ChipOperation.h"
#include "cli/CliOptions.h"
#include "cli/Options.h"
#include "cli/ReplayPty.h"
#include "link/ReplySourcePort.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const char kReplayHelp[] =
    "usage: zelkor-cli replay [--full-speed] [--pty] FILE\n"
    "\n"
    "Runs the command line recorded in FILE (zelkor-cli --record FILE ...) again, with the\n"
    "programmer's replies of the record instead of a port, and checks that the host sends the same\n"
    "bytes. A trace written by --trace plays back too, at full speed. A record of the window\n"
    "(zelkor --record FILE) holds an operation for each button pressed: each is played in turn.\n"
    "\n"
    "  --full-speed  hand out the replies at once instead of after the recorded pauses\n"
    "  --pty         the record's programmer on a pseudo-terminal, which the host opens\n"
    "                as a serial port (else it answers inside the engine)\n"
    "  -h, --help    this text\n"
    "\n"
    "Exit status: 0 the host sent what the record holds; 1 it did not (the first difference,\n"
    "its byte offset and both bytes are named on standard error); 2 a usage error.\n";

int ReplayUsage(const std::string& strText) {
    std::fprintf(stderr, "zelkor-cli: replay: %s; try 'zelkor-cli replay --help'\n", strText.c_str());
    return 2;
}

// Plays one operation of a record: 0 when the host sent what it holds, else the exit status
// (nExit is the operation's own status).
int ReplayOne(const CSessionRecord& record, bool bFullSpeed, bool bPty, const std::string& strWhich,
              int& nExit) {
    CCliOptions o;
    std::string strError;
    // A record always names its port; a trace with a command line written by hand may not.
    std::vector<std::string> recordedArgs = {"--port", "replay"};
    recordedArgs.insert(recordedArgs.end(), record.args.begin(), record.args.end());
    if (!ParseCliOptions(recordedArgs, o, strError))
        return ReplayUsage("the command line of the record" + strWhich + ": " + strError);
    if (o.command != ECliCommand::kOperation)
        return ReplayUsage("the record holds no chip operation");
    // The record is the programmer now; nothing of the first run is written again.
    o.strPort = "replay";
    o.strTracePath.clear();
    o.strRecordPath.clear();
    o.answers = record.answers;

    CReplaySource source(record, !bFullSpeed);
    if (bPty) {
#ifdef _WIN32
        return ReplayUsage("--pty needs pseudo-terminals (POSIX)");
#else
        CReplayPtyPeer peer(source);
        if (!peer.Start()) {
            std::fprintf(stderr, "zelkor-cli: replay: cannot make a pseudo-terminal\n");
            return 1;
        }
        o.strPort = peer.SlavePath();
        nExit = RunChipOperation(o, {});
        peer.Stop();
#endif
    } else {
        nExit = RunChipOperation(o, [&source]() -> std::unique_ptr<CSerialPort> {
            return std::make_unique<CReplySourcePort>(source);
        });
    }
    const std::string strDifference = source.Difference();
    if (!strDifference.empty()) {
        std::fprintf(stderr, "zelkor-cli: replay: the host differs from the record%s: %s\n", strWhich.c_str(),
                     strDifference.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int RunReplay(const std::vector<std::string>& args) {
    bool bFullSpeed = false;
    bool bPty = false;
    std::string strPath;
    for (const std::string& strArg : args) {
        if (strArg == "-h" || strArg == "--help") {
            std::fputs(kReplayHelp, stdout);
            return 0;
        }
        if (strArg == "--full-speed")
            bFullSpeed = true;
        else if (strArg == "--pty")
            bPty = true;
        else if (!strArg.empty() && strArg[0] == '-')
            return ReplayUsage("unknown option '" + strArg + "'");
        else if (!strPath.empty())
            return ReplayUsage("one record at a time");
        else
            strPath = strArg;
    }
    if (strPath.empty())
        return ReplayUsage("the record to play is missing");

    CSessionRecord record;
    std::string strError;
    if (!ReadSessionRecord(strPath, record, strError))
        return ReplayUsage(strError);
    // A record of many operations (the window's) plays each in turn, until one differs.
    const int nOperations = record.nOperations;
    for (int nOperation = 0; nOperation < std::max(nOperations, 1); ++nOperation) {
        if (nOperation > 0 && !ReadSessionRecord(strPath, record, strError, nOperation))
            return ReplayUsage(strError);
        const std::string strWhich = nOperations > 1 ? " (operation " + std::to_string(nOperation + 1) +
                                                           " of " + std::to_string(nOperations) + ")"
                                                     : "";
        int nExit = 0;
        const int nResult = ReplayOne(record, bFullSpeed, bPty, strWhich, nExit);
        if (nResult != 0)
            return nResult;
        std::fprintf(
            stderr, "zelkor-cli: replay: the host sent what the record holds%s (the operation's status %d)\n",
            strWhich.c_str(), nExit);
    }
    return 0;
}
