// zelkor-cli and the settings file: which file is read and written, what -v says was restored, and
// a HEX path that cannot be read is not remembered.
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

class CliSettings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.IsValid());
        Write("a.hex", ":00000001FF\r\n");
    }
    void Write(const std::string& strName, const std::string& strText) const {
        std::ofstream(m_temp / strName, std::ios::binary) << strText;
    }
    std::string Read(const std::string& strName) const {
        std::ifstream in(m_temp / strName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& strName) const { return std::filesystem::exists(m_temp / strName); }
    // An erase on the simulator, which needs a chip and no HEX file.
    CCliResult Erase(std::vector<std::string> args) const {
        args.insert(args.begin(), {"erase-pm", "-y", "-p", "sim"});
        return RunZelkorCli(args, m_temp.Path());
    }
    CTempDir m_temp{"zelkor-clisettings"};
};

TEST_F(CliSettings, FileGivenIsReadAndWrittenAndVerboseNamesWhatItRestored) {
    const CCliResult first = Erase({"-c", "16F84A", "-f", m_temp / "a.hex", "--settings", "my.ini"});
    EXPECT_EQ(first.nExit, 0) << first.strErr;
    EXPECT_FALSE(Exists("Zelkor.ini"));
    EXPECT_EQ(Read("my.ini"), "ptype=084\r\nhex_pass=" + (m_temp / "a.hex"));

    // The next run takes the chip from that file, and -v says so.
    const CCliResult second = Erase({"--settings", "my.ini", "-v"});
    EXPECT_EQ(second.nExit, 0) << second.strErr;
    EXPECT_NE(second.strErr.find("zelkor-cli: from my.ini: chip 084 (PIC16F84A)\n"), std::string::npos)
        << second.strErr;
    EXPECT_NE(second.strErr.find("zelkor-cli: from my.ini: HEX file " + (m_temp / "a.hex") + "\n"),
              std::string::npos)
        << second.strErr;
    EXPECT_FALSE(Exists("Zelkor.ini"));

    // The default file is not read when another one is given.
    Write("Zelkor.ini", "ptype=084");
    const CCliResult other = Erase({"--settings", "empty.ini", "-v"});
    EXPECT_EQ(other.nExit, 2) << other.strErr; // no chip chosen
    EXPECT_NE(other.strErr.find("zelkor-cli: from empty.ini: no chip, no HEX file\n"), std::string::npos)
        << other.strErr;
    EXPECT_EQ(Read("Zelkor.ini"), "ptype=084");
}

// Zelkor.ini in the current folder is read, never written unless asked for; whatever the
// operation takes from it is named on stderr in every run, -q included.
TEST_F(CliSettings, DefaultFileIsOnlyReadAndWhatItGivesIsNamed) {
    EXPECT_EQ(Erase({"-c", "16F84A"}).nExit, 0);
    EXPECT_FALSE(Exists("Zelkor.ini"));

    const std::string strIni = "ptype=084\r\nhex_pass=" + (m_temp / "a.hex");
    Write("Zelkor.ini", strIni);
    const std::string strFrom = " from ./Zelkor.ini\n";
    const struct {
        std::vector<std::string> args;
        std::string strLine; // empty: no line names the settings
    } cases[] = {
        {{}, "zelkor-cli: chip PIC16F84A and HEX file " + (m_temp / "a.hex") + strFrom},
        {{"-q"}, "zelkor-cli: chip PIC16F84A and HEX file " + (m_temp / "a.hex") + strFrom},
        {{"-c", "PIC16F628"}, "zelkor-cli: HEX file " + (m_temp / "a.hex") + strFrom},
        {{"-f", m_temp / "a.hex"}, "zelkor-cli: chip PIC16F84A" + strFrom},
        {{"-c", "PIC16F628", "-f", m_temp / "a.hex"}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"verify", "-y", "-p", "sim"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CCliResult r = RunZelkorCli(args, m_temp.Path());
        SCOPED_TRACE(r.strErr);
        const size_t nAt = r.strErr.find(" from ");
        if (c.strLine.empty()) {
            EXPECT_EQ(nAt, std::string::npos);
        } else {
            EXPECT_EQ(r.strErr.rfind(c.strLine, 0), 0u);
            EXPECT_EQ(r.strErr.find(" from ", nAt + 1), std::string::npos); // once
        }
        EXPECT_EQ(Read("Zelkor.ini"), strIni);
    }
    // An operation without a HEX file names only the chip; -v names nothing the command line replaced.
    const CCliResult erase = Erase({});
    EXPECT_EQ(erase.strErr, "zelkor-cli: chip PIC16F84A" + strFrom);
    const CCliResult verbose = Erase({"-v", "-c", "PIC16F628"});
    EXPECT_EQ(verbose.nExit, 0) << verbose.strErr;
    EXPECT_EQ(verbose.strErr.find("084"), std::string::npos) << verbose.strErr;
    EXPECT_EQ(Read("Zelkor.ini"), strIni);

    // --save-settings keeps what this run used.
    EXPECT_EQ(Erase({"-c", "PIC16F628", "--save-settings"}).nExit, 0);
    EXPECT_EQ(Read("Zelkor.ini"), "ptype=067\r\nhex_pass=" + (m_temp / "a.hex"));
    EXPECT_EQ(Erase({"--save-settings", "--no-settings"}).nExit, 2);
}

TEST_F(CliSettings, NoSettingsReadsAndWritesNoFile) {
    const CCliResult fresh = Erase({"-c", "16F84A", "--no-settings"});
    EXPECT_EQ(fresh.nExit, 0) << fresh.strErr;
    EXPECT_FALSE(Exists("Zelkor.ini"));

    Write("Zelkor.ini", "ptype=084\r\ncom1=/nonexistent/zelkor-usb");
    const CCliResult ignored = Erase({"--no-settings", "-v"});
    EXPECT_EQ(ignored.nExit, 2) << ignored.strErr; // the stored chip is not taken
    EXPECT_NE(ignored.strErr.find("no chip chosen"), std::string::npos) << ignored.strErr;
    const CCliResult written = Erase({"--no-settings", "-c", "PIC16F628"});
    EXPECT_EQ(written.nExit, 0) << written.strErr;
    EXPECT_EQ(Read("Zelkor.ini"), "ptype=084\r\ncom1=/nonexistent/zelkor-usb");

    EXPECT_EQ(Erase({"--no-settings", "--settings", "my.ini"}).nExit, 2);
}

// A save that was asked for and failed is told on stderr even with -q, which shows no boxes, and
// the run does not pass; --settings FILE alone keeps the operation's status.
TEST_F(CliSettings, SaveThatFailsIsToldAndFailsTheRun) {
    const std::string strMissing = m_temp / "no-such-dir/z.ini";
    const struct {
        std::vector<std::string> args;
        int nExit;
    } cases[] = {
        {{"-q", "-c", "16F84A", "--save-settings", "--settings", strMissing}, 1},
        {{"-q", "-c", "16F84A", "--settings", strMissing}, 0},
        {{"-q", "-c", "16F84A", "--save-settings", "--settings", m_temp / "z.ini"}, 0},
    };
    for (const auto& c : cases) {
        const CCliResult r = Erase(c.args);
        SCOPED_TRACE(c.args.back() + (c.args[3] == "--save-settings" ? " saved" : ""));
        EXPECT_EQ(r.nExit, c.nExit) << r.strErr;
        const bool bTold = r.strErr.find("cannot read or write the settings file") != std::string::npos;
        EXPECT_EQ(bTold, c.nExit == 1 || c.args.back() == strMissing) << r.strErr;
    }
    EXPECT_EQ(Read("z.ini"), "ptype=084");
}

TEST_F(CliSettings, HexPathThatCannotBeReadIsNotSaved) {
    Write("Zelkor.ini", "ptype=084\r\nhex_pass=" + (m_temp / "a.hex"));
    for (const std::string& strBad : {m_temp / "missing.hex", m_temp.Path()}) {
        const CCliResult r = Erase({"--save-settings", "-f", strBad});
        EXPECT_EQ(r.nExit, 0) << r.strErr;
        EXPECT_EQ(Read("Zelkor.ini"), "ptype=084\r\nhex_pass=" + (m_temp / "a.hex")) << strBad;
    }
    Write("b.hex", ":00000001FF\r\n");
    EXPECT_EQ(Erase({"--save-settings", "-f", m_temp / "b.hex"}).nExit, 0);
    EXPECT_EQ(Read("Zelkor.ini"), "ptype=084\r\nhex_pass=" + (m_temp / "b.hex"));
}

// What is not a settings file of a few lines gets the settings box and is left as it is; the
// operation goes on without settings. A FIFO must not hold the run up, /dev/zero must not fill
// the memory: each run has a time limit.
TEST_F(CliSettings, NotASmallRegularFileIsRefusedAndLeftAlone) {
    const std::string strBox = "Не могу открыть файл Zelkor.ini для чтения";
    const std::string strIni = m_temp / "Zelkor.ini";
    const std::string strBig = "ptype=084\r\n" + std::string(size_t{2} << 20, 'x');
    const struct {
        const char* pszName;
        std::function<void()> fnMake;
        std::function<bool()> fnUnchanged;
    } cases[] = {
#ifndef _WIN32
        {"fifo", [&] { ASSERT_EQ(mkfifo(strIni.c_str(), 0600), 0); },
         [&] { return std::filesystem::is_fifo(strIni); }},
        {"link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", strIni); },
         [&] { return std::filesystem::read_symlink(strIni) == "/dev/zero"; }},
#endif
        {"2 MiB", [&] { Write("Zelkor.ini", strBig); }, [&] { return Read("Zelkor.ini") == strBig; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::filesystem::remove(strIni);
        c.fnMake();
        const CCliResult r = RunZelkorCli(
            {"erase-pm", "-y", "-p", "sim", "-c", "16F84A", "-f", m_temp / "a.hex"}, m_temp.Path(), {}, 30);
        EXPECT_EQ(r.nExit, 0) << r.strErr;
        EXPECT_NE(r.strOut.find(strBox), std::string::npos) << r.strOut;
        EXPECT_TRUE(c.fnUnchanged());
    }
}

#ifdef _WIN32
TEST_F(CliSettings, DeviceNameAsSettingsFileIsRefused) {
    // NUL opens as a character device, the console would wait for input.
    const std::string kBox = "Не могу открыть файл Zelkor.ini для чтения";
    for (const char* pszDevice : {"NUL", "CONIN$"}) {
        const CCliResult r = RunZelkorCli(
            {"erase-pm", "-y", "-p", "sim", "-c", "16F84A", "--settings", pszDevice}, m_temp.Path(), {}, 30);
        EXPECT_EQ(r.nExit, 0) << pszDevice << r.strErr;
        // The box for each of the two saves and for the two reads of the port selection: the
        // device is neither written nor read.
        size_t nBoxes = 0;
        for (size_t nAt = r.strOut.find(kBox); nAt != std::string::npos; nAt = r.strOut.find(kBox, nAt + 1))
            ++nBoxes;
        EXPECT_EQ(nBoxes, 4u) << pszDevice << r.strOut;
    }
}
#endif

TEST_F(CliSettings, HexPathWithLineBreakIsAUsageError) {
    // The part before the break names a file that would do: it must not be taken instead.
    Write("new", ":00000001FF\r\n");
    Write("Zelkor.ini", "ptype=084\r\nhex_pass=" + (m_temp / "a.hex"));
    for (const std::string& strPath :
         {std::string("new\nline.hex"), std::string("new\r"), std::string("new\r\n")}) {
        const CCliResult r = Erase({"-c", "16F84A", "-f", strPath});
        EXPECT_EQ(r.nExit, 2) << r.strErr;
        EXPECT_NE(r.strErr.find("line break"), std::string::npos) << r.strErr;
        const CCliResult check = RunZelkorCli({"check", "-c", "16F84A", "-f", strPath}, m_temp.Path());
        EXPECT_EQ(check.nExit, 2) << check.strErr;
        const CCliResult batch =
            RunZelkorCli({"batch", "verify", "-p", "sim", "-c", "16F84A", "-f", strPath}, m_temp.Path());
        EXPECT_EQ(batch.nExit, 2) << batch.strErr;
        EXPECT_NE(batch.strErr.find("line break"), std::string::npos) << batch.strErr;
    }
    EXPECT_EQ(Read("Zelkor.ini"), "ptype=084\r\nhex_pass=" + (m_temp / "a.hex"));
}

TEST_F(CliSettings, LfOnlyFileKeepsEveryEntry) {
    // As an editor leaves it: each line ended by an LF alone, the port key too.
    Write("Zelkor.ini", "ptype=084\nhex_pass=" + (m_temp / "a.hex") + "\ncom2=/nonexistent/zelkor-usb\n");
    const CCliResult first = Erase({"-v", "--save-settings"});
    EXPECT_EQ(first.nExit, 0) << first.strErr;
    EXPECT_NE(first.strErr.find("chip 084 (PIC16F84A)\n"), std::string::npos) << first.strErr;
    EXPECT_NE(first.strErr.find("HEX file " + (m_temp / "a.hex") + "\n"), std::string::npos) << first.strErr;
    // The two entries the program wrote end in CR LF now; the port key stays as it was.
    const std::string strAfter =
        "ptype=084\r\nhex_pass=" + (m_temp / "a.hex") + "\r\ncom2=/nonexistent/zelkor-usb\n";
    EXPECT_EQ(Read("Zelkor.ini"), strAfter);

    // Another chip and the same again: nothing else changes, nothing is lost.
    EXPECT_EQ(Erase({"-c", "PIC16F628", "--save-settings"}).nExit, 0);
    const std::string strOther = strAfter.substr(0, 6) + "067" + strAfter.substr(9);
    EXPECT_EQ(Read("Zelkor.ini"), strOther);
    const CCliResult port = Erase({"-p", "COM2", "-c", "PIC16F628", "--save-settings"});
    EXPECT_EQ(port.nExit, 3) << port.strErr;
    EXPECT_NE(port.strErr.find("/nonexistent/zelkor-usb"), std::string::npos) << port.strErr;
    EXPECT_EQ(Read("Zelkor.ini"), strOther);
}

} // namespace
