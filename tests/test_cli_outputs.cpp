// zelkor-cli's files in and out, as a user meets them: where read writes (the name's extension, or
// standard output with -o -), the configuration beside it, and the cause named when a file cannot
// be read or written or a command finds nothing.
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {

// Runs zelkor-cli on its built-in simulator and checks what ends up in files, on standard output
// and on standard error, together with the exit status. Read supplies the arguments common to the
// reading tests and runs the program inside the test's own temporary directory; Text and Exists
// then look at what it left there. Runs made through Read within one test share the simulator
// state file chip.sim, so they read the same chip and their outputs can be compared. The tests
// outside Windows also aim the output at full devices and FIFOs, where a write can fail or block.
class CliOutputs : public ::testing::Test {
protected:
    // The common arguments go in front, so a test adds just the options it is about. Relative
    // names in them are resolved in the temporary directory, where Text and Exists look.
    CCliResult Read(std::vector<std::string> args) const {
        args.insert(args.begin(),
                    {"read", "-p", "sim", "--sim-state", m_dir / "chip.sim", "-c", "PIC16F84A"});
        return RunZelkorCli(args, m_dir.Path());
    }
    // Returns an empty string when the file cannot be opened, so a missing file fails a comparison
    // of its start. Binary mode keeps the CR LF line ends as written.
    std::string Text(const std::string& strName) const {
        std::ifstream in(m_dir / strName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& strName) const { return std::filesystem::exists(m_dir / strName); }
    CTempDir m_dir{"zelkor-clioutputs"};
};

// The start of an Intel HEX data record: 16 bytes (10) at address 0000, record type 00.
const char kImageStart[] = ":10000000";
const char kReportStart[] = "00000   3FFF";

TEST_F(CliOutputs, ReadWritesTheFormatItsNameAsksFor) {
    const struct {
        std::vector<std::string> args;
        const char* pszFile;
        const char* pszStart;
    } cases[] = {
        {{"-o", "x.hex"}, "x.hex", kImageStart},
        {{"-o", "x.IHX"}, "x.IHX", kImageStart},
        {{"-o", "x.txt"}, "x.txt", kReportStart},
        {{"-o", "hex"}, "hex", kReportStart},
        {{"-o", "x.hex", "--format", "report"}, "x.hex", kReportStart},
        {{"-o", "x.bin", "--format", "hex"}, "x.bin", kImageStart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszFile);
        // x.hex occurs in two cases, so the earlier file is removed to make sure that the text
        // checked comes from this run.
        std::filesystem::remove(m_dir / c.pszFile);
        const CCliResult r = Read(c.args);
        ASSERT_EQ(r.nExit, 0) << r.strErr;
        EXPECT_EQ(Text(c.pszFile).rfind(c.pszStart, 0), 0u) << Text(c.pszFile).substr(0, 40);
    }
    // Read.txt is the name used when there is no -o, so it must not appear beside the file that
    // was asked for.
    EXPECT_FALSE(Exists("Read.txt"));
}

TEST_F(CliOutputs, DashIsStandardOutputAndTheTextsGoToStandardError) {
    // This run without -o writes Read.txt, which then serves as the reference for what standard
    // output must carry.
    ASSERT_EQ(Read({}).nExit, 0);
    const std::string strReport = Text("Read.txt");
    ASSERT_EQ(strReport.rfind(kReportStart, 0), 0u);

    CCliResult r = Read({"-o", "-"});
    ASSERT_EQ(r.nExit, 0) << r.strErr;
    // Full equality shows that no status text is mixed into the report; those texts are looked for
    // on standard error instead.
    EXPECT_EQ(r.strOut, strReport);
    EXPECT_NE(r.strErr.find("Чтение завершено."), std::string::npos) << r.strErr;
    EXPECT_FALSE(Exists("-"));

    r = Read({"-o", "-", "--format", "hex"});
    ASSERT_EQ(r.nExit, 0) << r.strErr;
    EXPECT_EQ(r.strOut.rfind(kImageStart, 0), 0u);
    // The end record has 11 characters and CR LF adds 2, which makes 13. Nothing may follow it.
    EXPECT_EQ(r.strOut.substr(r.strOut.size() - 13), ":00000001FF\r\n");

    // The configuration after the report; no file of it is written.
    r = Read({"-o", "-", "--decode"});
    ASSERT_EQ(r.nExit, 0) << r.strErr;
    EXPECT_EQ(r.strOut.rfind(strReport + "\n", 0), 0u);
    // The search begins after the report, so a match inside the report itself would not count.
    EXPECT_NE(r.strOut.find("CONFIG=", strReport.size()), std::string::npos) << r.strOut;
    EXPECT_FALSE(Exists("Read-config.txt"));
    // This is the name that would result if "-" were treated like a file name, in the way x.hex
    // leads to x-config.txt.
    EXPECT_FALSE(Exists("--config.txt"));
    EXPECT_EQ(Read({"-o", "-", "--open"}).nExit, 2);

    // Beside the file named, after its name.
    r = Read({"-o", "x.hex", "--decode"});
    ASSERT_EQ(r.nExit, 0) << r.strErr;
    EXPECT_NE(Text("x-config.txt").find("CONFIG="), std::string::npos);
}

#ifndef _WIN32
TEST_F(CliOutputs, StandardOutputThatCannotTakeTheReportFails) {
    // The shell is used here because standard output itself has to be /dev/full, which refuses
    // each write with "No space left on device". The change of directory comes first, so err.txt
    // is created where Text looks for it.
    const std::string strCommand = "cd '" + m_dir.Path() + "' && '" + ZELKOR_CLI_PATH +
                                   "' -p sim -c PIC16F84A read -o - >/dev/full 2>err.txt";
    const int nStatus = std::system(strCommand.c_str());
    ASSERT_TRUE(WIFEXITED(nStatus));
    EXPECT_EQ(WEXITSTATUS(nStatus), 1);
    EXPECT_NE(Text("err.txt").find("zelkor-cli: cannot write '-': No space left on device"),
              std::string::npos)
        << Text("err.txt");
}

// A trace that cannot be written whole fails a run that otherwise passed, and says why.
TEST_F(CliOutputs, TraceThatCannotBeWrittenFailsTheRun) {
    // The list ends with --trace, so the first argument each run appends becomes the name of the
    // trace file. With -q, a failed trace leaves its own message as the whole of standard error.
    const std::vector<std::string> blank = {"-p", "sim", "-c", "PIC16F84A", "-y", "-q", "--trace"};
    std::vector<std::string> args = blank;
    args.insert(args.end(), {"/dev/full", "blank"});
    CCliResult r = RunZelkorCli(args, m_dir.Path());
    EXPECT_EQ(r.nExit, 1);
    EXPECT_EQ(r.strErr, "zelkor-cli: cannot write the trace file '/dev/full': No space left on device\n");
    args = blank;
    args.insert(args.end(), {"trace.txt", "blank"});
    r = RunZelkorCli(args, m_dir.Path());
    EXPECT_EQ(r.nExit, 0) << r.strErr;
    EXPECT_EQ(Text("trace.txt").rfind("> 01\n< ", 0), 0u) << Text("trace.txt");
}

// A device or a FIFO named by -o is written into, as standard output is, and stays what it was: a
// link to it stays a link, nothing is left beside it, and a device that cannot take the report
// fails the read. Root makes its own full device, so that no fault can replace the system's.
TEST_F(CliOutputs, DeviceOrFifoIsWrittenIntoNotReplaced) {
    const std::string strFifo = m_dir / "report.fifo";
    ASSERT_EQ(mkfifo(strFifo.c_str(), 0644), 0);
    std::filesystem::create_symlink(strFifo, m_dir / "fifo.link");
    for (const char* pszTarget : {"report.fifo", "fifo.link"}) {
        SCOPED_TRACE(pszTarget);
        std::string strGot;
        // Opening a FIFO for writing blocks until someone opens it for reading, so the reader
        // needs its own thread while the program runs. It opens the FIFO once and reads to the
        // end, so report and configuration have to arrive through one opening.
        std::thread reader([&] {
            std::ifstream in(strFifo, std::ios::binary);
            strGot.assign(std::istreambuf_iterator<char>(in), {});
        });
        const CCliResult r = Read({"-o", pszTarget, "--decode"});
        // The text belongs to the reader until it has finished, so it is examined after the join.
        reader.join();
        EXPECT_EQ(r.nExit, 0) << r.strErr;
        EXPECT_EQ(strGot.rfind(kReportStart, 0), 0u) << strGot.substr(0, 40);
        EXPECT_NE(strGot.find("CONFIG="), std::string::npos);
    }
    // symlink_status does not follow links, so this sees the entry itself, and a regular file put
    // in its place would be noticed.
    EXPECT_EQ(std::filesystem::symlink_status(strFifo).type(), std::filesystem::file_type::fifo);
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir / "fifo.link"));

    std::string strFull = "/dev/full";
    if (geteuid() == 0) {
        strFull = m_dir / "full";
        // Major 1, minor 7 is the device number of /dev/full on Linux, so this node fails writes
        // in the same way.
        ASSERT_EQ(mknod(strFull.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    }
    std::filesystem::create_symlink(strFull, m_dir / "full.link");
    for (const std::string& strTarget : {strFull, std::string("full.link")}) {
        const CCliResult r = Read({"-o", strTarget});
        EXPECT_EQ(r.nExit, 1) << strTarget;
        EXPECT_NE(r.strErr.find("cannot write '" + strTarget + "': No space left on device"),
                  std::string::npos)
            << r.strErr;
        EXPECT_EQ(std::filesystem::symlink_status(strFull).type(), std::filesystem::file_type::character);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir / "full.link"));
    // Comparing the complete listing finds any leftover, whatever its name. It is sorted because a
    // directory is listed in no particular order.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {"chip.sim", "fifo.link", "full.link", "report.fifo"};
    // "full" sorts directly before "full.link", which puts it at index 2.
    if (geteuid() == 0)
        expected.insert(expected.begin() + 2, "full");
    EXPECT_EQ(names, expected);
}
#endif

// A HEX file with 2K words of program memory: too large for a PIC16F84A.
void WriteTooLargeHex(const std::string& strPath) {
    std::string strText;
    // The addresses count bytes and a program word takes two, so 0x1000 bytes in 256 records of 16
    // make 2048 words.
    for (unsigned nAddr = 0; nAddr < 0x1000; nAddr += 16) {
        // The sum covers the byte count, both address bytes and the data; the record type is 00
        // and adds nothing.
        unsigned nSum = 16 + (nAddr >> 8) + (nAddr & 0xFF);
        char sz[64];
        std::snprintf(sz, sizeof sz, ":10%04X00", nAddr);
        strText += sz;
        for (int i = 0; i < 16; ++i) {
            strText += "12";
            nSum += 0x12;
        }
        // The check byte brings the record's sum to 0 modulo 256. For the first record, 0x10 plus
        // 16 times 0x12 is 0x130, so the byte is 0x100 - 0x30 = D0. The outer mask turns 0x100
        // into 00 when the low byte of the sum is already 0.
        std::snprintf(sz, sizeof sz, "%02X\r\n", (0x100 - (nSum & 0xFF)) & 0xFF);
        strText += sz;
    }
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the program opens it.
    std::ofstream(strPath, std::ios::binary) << strText << ":00000001FF\r\n";
}

TEST_F(CliOutputs, TheCauseIsNamed) {
    WriteTooLargeHex(m_dir / "big.hex");
    // Where the system supplies the reason, the expected start stops before it, because its
    // wording differs between platforms. The full line is compared after the loop for systems
    // other than Windows.
    const struct {
        std::vector<std::string> args;
        int nExit;
        std::string strErrStart; // the start of standard error, one line
        std::string strOut;      // "*": not checked
    } cases[] = {
        {{"check", "-c", "PIC16F84A", "-f", "nosuch.hex"},
         1,
         "zelkor-cli: check failed: cannot read 'nosuch.hex': ",
         ""},
        {{"-p", "sim", "-c", "PIC16F84A", "read", "-o", "/nonexistent/dir/x.txt"},
         1,
         "zelkor-cli: read: cannot write '/nonexistent/dir/x.txt': ",
         ""},
        {{"chips", "zzz"}, 1, "zelkor-cli: no chip of the catalogue has 'zzz' in its name", "*"},
        {{"-q", "-y", "-p", "sim", "-c", "PIC16F84A", "-f", "big.hex", "program"},
         1,
         "zelkor-cli: program failed: Адрес в HEX файле превышает максимальный для заданного МК. См. строку "
         "с адресом 0x810",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CCliResult r = RunZelkorCli(c.args, m_dir.Path());
        EXPECT_EQ(r.nExit, c.nExit);
        EXPECT_EQ(r.strErr.rfind(c.strErrStart, 0), 0u) << r.strErr;
        EXPECT_EQ(SplitLines(r.strErr).size(), 1u) << r.strErr;
        if (c.strOut != "*") {
            EXPECT_EQ(r.strOut, c.strOut);
        }
    }
#ifndef _WIN32
    const CCliResult missing = RunZelkorCli({"check", "-c", "PIC16F84A", "-f", "nosuch.hex"}, m_dir.Path());
    EXPECT_EQ(missing.strErr,
              "zelkor-cli: check failed: cannot read 'nosuch.hex': No such file or directory\n");
#endif
    EXPECT_FALSE(Exists("x.txt.part"));
}

} // namespace
