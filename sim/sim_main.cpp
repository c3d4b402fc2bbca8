// zelkor-sim: the programmer simulator as a program of its own. It creates a pseudo-terminal,
// prints the path of the end the host opens, and serves the box's protocol there until it is
// stopped with SIGINT or SIGTERM; the chip's memories can be kept in a state file between runs.
#include "chips/Catalogue.h"
#include "sim/SimRunners.h"
#include "sim/SimStateFile.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>
#include <sys/stat.h>

namespace {

// Turns the command line into simulator settings, then serves the simulator on a pseudo-terminal
// until a stop signal arrives. ParseArgs fills CSimOptions and writes the faults straight into the
// simulator's m_faults; PrepareSimulator then applies chip, state file and pace. Both steps return
// kGoOn or an exit status: 0 for help and version, 1 for a state file that cannot be used, 2 for a
// usage error. All settings are made before the runner starts, and the state is saved only after
// it has stopped.
const char kUsage[] =
    "usage: zelkor-sim [options]\n"
    "  -c, --chip CHIP         chip in the socket: catalogue name or index 0..169\n"
    "                          (default: whatever chip the host's set-up describes)\n"
    "  -s, --state FILE        load the chip's memories from FILE (when it exists), save them there at the "
    "end\n"
    "      --paced             both directions cross a 19 200 baud line; programming, erase and\n"
    "                          scans take their time\n"
    "      --program-us N      programming time per word when paced (default 2000)\n"
    "faults:\n"
    "      --not-seated        the status reply says the chip is not seated\n"
    "      --firmware N        firmware code of the status reply (2 = old firmware)\n"
    "      --wrong-sum         answer the set-up packet with a wrong sum\n"
    "      --double-sum N      send the sum in reply to the N-th set-up packet twice\n"
    "      --double-done N     send the reply 0x85 to the N-th chunk twice\n"
    "      --silent-from N     fall silent from the N-th byte received on\n"
    "      --error-on-chunk N  answer the N-th chunk with 0xAA and the error code\n"
    "      --error-in-read N   inside read streams, send 0xAA, code, one byte instead of cell N\n"
    "      --error-code N      the code of the two faults above (default 3)\n"
    "      --stuck A[,A...]    cells (HEX byte addresses) that do not program\n"
    "      --weak-min A[,A...] cells that read back wrong at Vddmin only\n"
    "      --weak-max A[,A...] cells that read back wrong at Vddmax only\n"
    "      --bad-checksum      corrupt the checksum of read streams\n"
    "      --garbage P[,SEED]  replace each reply byte by a random one with probability P\n"
    "  -h, --help              this text\n"
    "      --version           the version\n";

// Base 0 lets the prefix choose the radix: "16", "0x10" and "020" all give 16. The whole string
// must be used up, so "12x" and an empty string fail; n is overwritten even then.
bool ParseNumber(const char* psz, unsigned long long& n) {
    char* pEnd = nullptr;
    n = std::strtoull(psz, &pEnd, 0);
    return *psz && *pEnd == '\0';
}

// Adds to out without clearing it. Items ahead of a bad one stay in the set, which does no harm
// here because the caller then ends the program.
bool ParseAddresses(const char* psz, std::set<uint32_t>& out) {
    std::string str(psz);
    size_t nPos = 0;
    // The test is <= so that a trailing comma still yields an item: for "5," the second round
    // starts at nPos 2, equal to the size, and the empty item is refused. With < the list would
    // pass.
    while (nPos <= str.size()) {
        size_t nComma = str.find(',', nPos);
        std::string strItem =
            str.substr(nPos, nComma == std::string::npos ? std::string::npos : nComma - nPos);
        unsigned long long n;
        // Checked before the cast, which would otherwise turn 0x100000000 into cell 0.
        if (!ParseNumber(strItem.c_str(), n) || n > 0xFFFFFFFFull)
            return false;
        out.insert(static_cast<uint32_t>(n));
        if (nComma == std::string::npos)
            break;
        nPos = nComma + 1;
    }
    return true;
}

// Returns the exit status so that a caller can report and leave in one statement. The text goes to
// stderr because stdout is where the pseudo-terminal's path is printed.
int Usage(const std::string& strProblem) {
    std::fprintf(stderr, "zelkor-sim: %s (see --help)\n", strProblem.c_str());
    return 2;
}

// The arguments, taken one by one; an option's value is the next argument.
struct CArgCursor {
    int argc;
    char** argv;
    // Index of the argument taken last, not of the next one.
    int i;
    // Steps i onto the value, so the ++i of the loop in ParseArgs goes on behind it. Whatever
    // follows is taken, even if it looks like an option: "--state --paced" names a file "--paced".
    bool Value(const char*& psz) {
        if (i + 1 >= argc)
            return false;
        psz = argv[++i];
        return true;
    }
    // nMax itself is allowed. There is no lower limit, so callers that cannot accept 0 test for it
    // themselves.
    bool Number(unsigned long long& n, unsigned long long nMax) {
        const char* psz = nullptr;
        return Value(psz) && ParseNumber(psz, n) && n <= nMax;
    }
};

// What an option asks for that is not a fault of the box.
struct CSimOptions {
    std::string strChip, strState;
    bool bPaced = false;
    // -1 means not given, which keeps an explicit 0 (no programming delay) distinct from the
    // default. It is read only when bPaced is set.
    long long nProgramUs = -1;
};

// ParseArgs and its parts give this to go on, or else the exit status.
const int kGoOn = -1;

// A fault option (or an unknown one): kGoOn or the exit status of a usage error.
int ParseFaultOption(const std::string& strArg, CArgCursor& args, CSimFaults& faults) {
    const char* psz = nullptr;
    unsigned long long n = 0;
    if (strArg == "--not-seated") {
        faults.bNotSeated = true;
    } else if (strArg == "--firmware") {
        // The code shares its byte with the seated flag in bit 7, so only seven bits are free for
        // it.
        if (!args.Number(n, 0x7F))
            return Usage("--firmware needs a code 0..127");
        faults.byFirmwareCode = static_cast<BYTE>(n);
    } else if (strArg == "--wrong-sum") {
        faults.bWrongSetupSum = true;
    } else if (strArg == "--double-sum") {
        // 0 would switch the fault off without a word, since these counters start at 1; it is
        // refused here and in the counter options below. ~0ull sets no upper limit.
        if (!args.Number(n, ~0ull) || n == 0)
            return Usage("--double-sum needs a set-up number from 1");
        faults.nDoubleSumAt = n;
    } else if (strArg == "--double-done") {
        if (!args.Number(n, ~0ull) || n == 0)
            return Usage("--double-done needs a chunk number from 1");
        faults.nDoubleDoneAt = n;
    } else if (strArg == "--silent-from") {
        if (!args.Number(n, ~0ull) || n == 0)
            return Usage("--silent-from needs a byte number from 1");
        faults.nSilentFromByte = n;
    } else if (strArg == "--error-on-chunk") {
        if (!args.Number(n, ~0ull) || n == 0)
            return Usage("--error-on-chunk needs a chunk number from 1");
        faults.nErrorOnChunk = n;
    } else if (strArg == "--error-in-read") {
        if (!args.Number(n, ~0ull) || n == 0)
            return Usage("--error-in-read needs a cell number from 1");
        faults.nErrorInReadAt = n;
    } else if (strArg == "--error-code") {
        if (!args.Number(n, 0xFF))
            return Usage("--error-code needs a code 0..255");
        faults.byErrorCode = static_cast<BYTE>(n);
    } else if (strArg == "--stuck" || strArg == "--weak-min" || strArg == "--weak-max") {
        // A reference to the chosen set, so repeating an option adds cells: "--stuck 1 --stuck 2"
        // leaves both 1 and 2 in stuckCells.
        std::set<uint32_t>& cells = strArg == "--stuck"      ? faults.stuckCells
                                    : strArg == "--weak-min" ? faults.weakAtVddMin
                                                             : faults.weakAtVddMax;
        if (!args.Value(psz) || !ParseAddresses(psz, cells))
            return Usage(strArg + " needs HEX byte addresses separated by commas");
    } else if (strArg == "--bad-checksum") {
        faults.bBadReadChecksum = true;
    } else if (strArg == "--garbage") {
        if (!args.Value(psz))
            return Usage("--garbage needs a probability");
        char* pEnd = nullptr;
        double d = std::strtod(psz, &pEnd);
        // strtod stops at the first character it cannot use. "0.01,7" leaves pEnd on the comma and
        // goes on to the seed 7; "0.01x" is refused, as is text with no number at all.
        if (pEnd == psz || d < 0.0 || d > 1.0 || (*pEnd != '\0' && *pEnd != ','))
            return Usage(std::string("--garbage: not a probability 0..1: ") + psz);
        faults.dGarbageRate = d;
        if (*pEnd == ',') {
            // A comma promises a seed, so "0.01," fails on the empty rest. Without a comma
            // nGarbageSeed keeps its value.
            if (!ParseNumber(pEnd + 1, n) || n > 0xFFFFFFFFull)
                return Usage(std::string("--garbage: not a seed: ") + (pEnd + 1));
            faults.nGarbageSeed = static_cast<uint32_t>(n);
        }
    } else {
        // ParseArgs tries its own options first, so what ends up here is known to neither
        // function. That includes plain words, as the program takes no operands.
        return Usage("unknown option " + strArg);
    }
    return kGoOn;
}

// The command line: kGoOn, or the exit status (help, version, a usage error).
int ParseArgs(int argc, char** argv, CSimOptions& opt, CSimFaults& faults) {
    CArgCursor args = {argc, argv, 1};
    for (; args.i < argc; ++args.i) {
        std::string strArg = argv[args.i];
        const char* psz = nullptr;
        unsigned long long n = 0;
        // Acts at once: a usage error in an earlier argument has already ended the run, while
        // later arguments are not looked at.
        if (strArg == "-h" || strArg == "--help") {
            std::printf("%s", kUsage);
            return 0;
        } else if (strArg == "--version") {
            std::printf("zelkor-sim %s\n", ZELKOR_VERSION);
            return 0;
        } else if (strArg == "-c" || strArg == "--chip") {
            if (!args.Value(psz))
                return Usage("--chip needs a chip name or index");
            opt.strChip = psz;
        } else if (strArg == "-s" || strArg == "--state") {
            if (!args.Value(psz))
                return Usage("--state needs a file name");
            opt.strState = psz;
        } else if (strArg == "--paced") {
            opt.bPaced = true;
        } else if (strArg == "--program-us") {
            if (!args.Number(n, 10000000))
                return Usage("--program-us needs a number of microseconds");
            opt.nProgramUs = static_cast<long long>(n);
        } else if (int nStatus = ParseFaultOption(strArg, args, faults); nStatus != kGoOn) {
            return nStatus;
        }
    }
    return kGoOn;
}

// The chip in the socket, the state file and the pace: kGoOn or the exit status.
int PrepareSimulator(const CSimOptions& opt, CSimulator& sim) {
    const std::string& strChip = opt.strChip;
    const std::string& strState = opt.strState;

    if (!strChip.empty()) {
        unsigned long long nIndex;
        // A number within the catalogue is an index; any other text, including a number too large,
        // is looked up as a name. A negative result means neither matched.
        int nChip = ParseNumber(strChip.c_str(), nIndex) && nIndex < kChipCount
                        ? static_cast<int>(nIndex)
                        : FindChipByName(strChip.c_str());
        if (nChip < 0)
            return Usage("unknown chip " + strChip);
        sim.SetSocketChip(nChip);
    }
    // A state file that cannot serve is refused now, not found out at the end with the chip lost.
    std::string strWhy;
    if (!strState.empty() && !CanUseStateFile(strState, strWhy)) {
        std::fprintf(stderr, "zelkor-sim: cannot use the state file %s: %s\n", strState.c_str(),
                     strWhy.c_str());
        return 1;
    }
    struct stat st;
    // A file that does not exist yet is no error: the simulator starts without it and main creates
    // it when saving.
    if (!strState.empty() && stat(strState.c_str(), &st) == 0) {
        // Noted before LoadState, which may put the file's chip into the socket. If the named chip
        // differs, setting it again below erases the memories just loaded; if it is the same, that
        // call is skipped and they survive.
        int nChip = sim.SocketChip();
        if (!sim.LoadState(strState)) {
            std::fprintf(stderr, "zelkor-sim: %s is not a state file\n", strState.c_str());
            return 1;
        }
        // A chip named on the command line wins over the one in the file.
        if (!strChip.empty() && sim.SocketChip() != nChip)
            sim.SetSocketChip(nChip);
    }
    if (opt.bPaced) {
        // Without --paced both times stay 0 and add no delay. The cast cannot lose anything, as
        // ParseArgs admits at most 10000000.
        sim.m_nProgramMicrosPerWord =
            opt.nProgramUs >= 0 ? static_cast<unsigned>(opt.nProgramUs) : kDefaultProgramMicrosPerWord;
        sim.m_nScanMicrosPerCell = kDefaultScanMicrosPerCell;
    }
    return kGoOn;
}

} // namespace

int main(int argc, char** argv) {
    CSimulator sim;
    CSimOptions opt;
    if (int nStatus = ParseArgs(argc, argv, opt, sim.m_faults); nStatus != kGoOn)
        return nStatus;
    if (int nStatus = PrepareSimulator(opt, sim); nStatus != kGoOn)
        return nStatus;

    // The runner's thread must not take the stop signals; the main thread waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Hanging up the terminal counts as a normal stop too, so the state is still saved.
    sigaddset(&stopSignals, SIGHUP);
    // Has to come before runner.Start, because a new thread inherits the signal mask of its
    // creator. A signal that arrives before sigwait stays pending and is picked up there.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    CSimPtyRunner runner(sim);
    if (!runner.Start(opt.bPaced)) {
        std::fprintf(stderr, "zelkor-sim: no pseudo-terminal could be created\n");
        return 1;
    }
    std::printf("%s\n", runner.SlavePath().c_str());
    // stdout is fully buffered when it is a pipe, and main blocks next; without the flush a script
    // waiting for the path would not get it until the program ends.
    std::fflush(stdout);

    int nSignal = 0;
    sigwait(&stopSignals, &nSignal);
    // Ends the serving before the simulator is saved and m_protocolErrors is read, since main does
    // not take m_mutex for either.
    runner.Stop();

    int nResult = 0;
    // A failed save sets the exit status but does not return, so the protocol errors below are
    // still printed. Those errors leave the status as it is.
    if (!opt.strState.empty() && !sim.SaveState(opt.strState)) {
        std::fprintf(stderr, "zelkor-sim: cannot write %s\n", opt.strState.c_str());
        nResult = 1;
    }
    for (const std::string& str : sim.m_protocolErrors)
        std::fprintf(stderr, "zelkor-sim: unexpected from the host: %s\n", str.c_str());
    return nResult;
}
