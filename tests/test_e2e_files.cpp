// Files that change or run out under the host: a report on a full disk, a report's name taken by a
// link, a folder or a FIFO, a report truncated while it is being read, a HEX file truncated or
// rewritten in place while it is being programmed.
#include "support/CliRun.h"
#include "support/HexRecords.h"
#include "support/SimHarness.h"
#include "support/TempDir.h"
#include "support/TestChips.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A directory on a tmpfs of 64 KiB: far too small for the report of a PIC18F452.
class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.IsValid());
        if (geteuid() != 0 || mount("tmpfs", m_strDir.c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
        m_bMounted = true;
    }
    void TearDown() override {
        if (m_bMounted)
            umount2(m_strDir.c_str(), MNT_DETACH);
    }
    CTempDir m_temp{"zelkor-full"};
    const std::string m_strDir = m_temp.Path();
    bool m_bMounted = false;
};

TEST_F(FullDisk, ReadThatCannotHaveItsReportFailsWithTheMappingBox) {
    // The process must end normally (a store into an unreserved page of the mapping would kill it
    // with SIGBUS), with the mapping box and the read's failure text.
    const CCliResult r = RunZelkorCli({"-p", "sim", "-c", "PIC18F452", "read"}, m_strDir);
    ASSERT_GE(r.nExit, 0) << "killed by a signal";
    EXPECT_EQ(r.nExit, 1);
    EXPECT_NE(r.strOut.find("File map for reading could not be opened."), std::string::npos) << r.strOut;
    EXPECT_NE(r.strOut.find("Чтение не удалось."), std::string::npos) << r.strOut;
    // The blocks reserved in vain are given back: the empty report does not keep the disk full.
    EXPECT_EQ(std::filesystem::file_size(m_strDir + "/Read.txt"), 0u);
    // A chip whose report fits still reads on the same disk.
    const CCliResult small = RunZelkorCli({"-p", "sim", "-c", "I2C 2Kx8", "read"}, m_strDir);
    EXPECT_EQ(small.nExit, 0) << small.strOut;
}

std::string ReadWhole(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names in the folder that a report's temporary would have: <name>.<pid>.<n>.tmp.
std::vector<std::string> Temporaries(const std::string& strDir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(strDir)) {
        const std::string strName = entry.path().filename().string();
        if (strName.size() > 4 && strName.compare(strName.size() - 4, 4, ".tmp") == 0)
            names.push_back(strName);
    }
    return names;
}

TEST_F(FullDisk, ReadThatCannotHaveItsReportKeepsTheOldOne) {
    const CCliResult small = RunZelkorCli({"-p", "sim", "-c", "I2C 2Kx8", "read"}, m_strDir);
    ASSERT_EQ(small.nExit, 0) << small.strOut;
    const std::string strOld = ReadWhole(m_strDir + "/Read.txt");
    ASSERT_EQ(strOld.size(), 128u * 49);

    const CCliResult r = RunZelkorCli({"-p", "sim", "-c", "PIC18F452", "read"}, m_strDir);
    ASSERT_GE(r.nExit, 0) << "killed by a signal";
    EXPECT_EQ(r.nExit, 1);
    EXPECT_NE(r.strOut.find("File map for reading could not be opened."), std::string::npos) << r.strOut;
    EXPECT_EQ(ReadWhole(m_strDir + "/Read.txt"), strOld);
    EXPECT_TRUE(Temporaries(m_strDir).empty());
}

// Under a file size limit too small for the report, the read fails as on a full disk instead of
// being killed by SIGXFSZ, and the old report stays.
TEST(FileSizeLimit, ReadThatCannotHaveItsReportKeepsTheOldOne) {
    const CTempDir dir("zelkor-fsize");
    ASSERT_TRUE(dir.IsValid());
    const CCliResult small =
        RunZelkorCli({"--no-settings", "-p", "sim", "-c", "PIC16F84A", "read"}, dir.Path());
    ASSERT_EQ(small.nExit, 0) << small.strOut;
    const std::string strOld = ReadWhole(dir / "Read.txt");
    ASSERT_EQ(strOld.size(), 6717u);

    // The child inherits the limit; this process writes nothing near it meanwhile.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    limit.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const CCliResult r = RunZelkorCli({"--no-settings", "-p", "sim", "-c", "PIC18F452", "read"}, dir.Path());
    setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_GE(r.nExit, 0) << "killed by a signal";
    EXPECT_EQ(r.nExit, 1);
    EXPECT_NE(r.strOut.find("File map for reading could not be opened."), std::string::npos) << r.strOut;
    EXPECT_EQ(ReadWhole(dir / "Read.txt"), strOld);
    EXPECT_TRUE(Temporaries(dir.Path()).empty());
}

// Under a file size limit the other files fail as on a full disk too, with the cause named: the
// trace of a program run that outgrows the limit ends the run with status 1, not SIGXFSZ.
TEST(FileSizeLimit, TraceBeyondTheLimitFailsTheRunInsteadOfKillingIt) {
    const CTempDir dir("zelkor-fsize-trace");
    ASSERT_TRUE(dir.IsValid());
    std::string strHex;
    for (unsigned nAddr = 0; nAddr < 0x400; nAddr += 16)
        strHex += HexRecord(nAddr, {0x12, 0x00, 0x34, 0x00, 0x12, 0x00, 0x34, 0x00, 0x12, 0x00, 0x34, 0x00,
                                    0x12, 0x00, 0x34, 0x00});
    std::ofstream(dir / "f84.hex", std::ios::binary) << strHex << HexEnd();

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    limit.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const CCliResult r = RunZelkorCli({"--no-settings", "-p", "sim", "-c", "PIC16F84A", "-f", "f84.hex", "-y",
                                       "-q", "--trace", "trace.txt", "program"},
                                      dir.Path());
    setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_GE(r.nExit, 0) << "killed by a signal";
    EXPECT_EQ(r.nExit, 1);
    EXPECT_EQ(r.strErr, "zelkor-cli: cannot write the trace file 'trace.txt': File too large\n");
    EXPECT_EQ(std::filesystem::file_size(dir / "trace.txt"), 4096u);
}

// What stands at the report's name before a read. A link is replaced by the report (what it points
// at stays as it was); a folder or a FIFO is left alone and the read fails.
struct CReportNameCase {
    const char* pszName;
    const char* pszSetUp; // shell commands run in the folder; ../outside.txt lies beside it
    int nExit;
    const char* pszText; // expected in the output
};

void PrintTo(const CReportNameCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class ReportName : public ::testing::TestWithParam<CReportNameCase> {};

TEST_P(ReportName, IsNeverWrittenThrough) {
    const CReportNameCase& c = GetParam();
    const CTempDir root("zelkor-name");
    ASSERT_TRUE(root.IsValid());
    const std::string strDir = root / "run";
    const std::string strOutside = root / "outside.txt";
    std::filesystem::create_directory(strDir);
    std::ofstream(strOutside, std::ios::binary) << "not a report\n";
    chmod(strOutside.c_str(), 0600);
    ASSERT_EQ(std::system(("cd '" + strDir + "' && " + c.pszSetUp).c_str()), 0);
    struct stat before {};
    const bool bWasThere = lstat((strDir + "/Read.txt").c_str(), &before) == 0;

    const CCliResult r = RunZelkorCli({"--no-settings", "-p", "sim", "-c", "PIC16F84A", "read"}, strDir);
    ASSERT_GE(r.nExit, 0) << "killed by a signal";
    EXPECT_EQ(r.nExit, c.nExit) << r.strOut << r.strErr;
    EXPECT_NE(r.strOut.find(c.pszText), std::string::npos) << r.strOut;

    // Whatever the name led to is untouched, and nothing was made where a link pointed.
    EXPECT_EQ(ReadWhole(strOutside), "not a report\n");
    struct stat outside {};
    ASSERT_EQ(stat(strOutside.c_str(), &outside), 0);
    EXPECT_EQ(outside.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(root / "missing.txt"));
    EXPECT_TRUE(Temporaries(strDir).empty());

    struct stat after {};
    ASSERT_EQ(lstat((strDir + "/Read.txt").c_str(), &after), 0);
    if (c.nExit == 0) {
        EXPECT_TRUE(S_ISREG(after.st_mode));
        EXPECT_EQ(after.st_nlink, 1u);
        EXPECT_EQ(after.st_size, 6717);
        // A report that was private stays private.
        if (bWasThere && S_ISREG(before.st_mode)) {
            EXPECT_EQ(after.st_mode & 0777, before.st_mode & 0777);
        }
    } else {
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportName,
    ::testing::Values(
        CReportNameCase{"Nothing", "true", 0, "Чтение завершено."},
        CReportNameCase{"LinkToAFile", "ln -s ../outside.txt Read.txt", 0, "Чтение завершено."},
        CReportNameCase{"DanglingLink", "ln -s ../missing.txt Read.txt", 0, "Чтение завершено."},
        CReportNameCase{"HardLink", "ln ../outside.txt Read.txt", 0, "Чтение завершено."},
        CReportNameCase{"PrivateReport", "echo old > Read.txt && chmod 600 Read.txt", 0, "Чтение завершено."},
        CReportNameCase{"Folder", "mkdir Read.txt && echo kept > Read.txt/inside", 1,
                        "Ошибка открытия файла для чтения."},
        CReportNameCase{"Fifo", "mkfifo Read.txt", 1, "File map for reading could not be opened."}),
    [](const auto& p) { return std::string(p.param.pszName); });

// read --format hex writes its image through a temporary beside it: a link put at the temporary's
// name is removed, not written through.
TEST(HexImageTemporary, ThatIsALinkIsNotWrittenThrough) {
    const CTempDir root("zelkor-hexpart");
    ASSERT_TRUE(root.IsValid());
    const std::string strDir = root / "run";
    std::filesystem::create_directory(strDir);
    std::ofstream(root / "outside.txt", std::ios::binary) << "not an image\n";
    std::filesystem::create_symlink("../outside.txt", strDir + "/Read.hex.part");

    const CCliResult r =
        RunZelkorCli({"--no-settings", "-p", "sim", "-c", "I2C 2Kx8", "read", "--format", "hex"}, strDir);
    EXPECT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    EXPECT_EQ(ReadWhole(root / "outside.txt"), "not an image\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(strDir + "/Read.hex")));
    EXPECT_EQ(ReadWhole(strDir + "/Read.hex").compare(0, 9, ":10000000"), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(strDir + "/Read.hex.part")));
}

// From outside: zelkor-cli reads at the line's pace while another thread truncates the report as
// soon as its first lines are in the file. The read ends normally with the whole report.
TEST(ReportChangedUnderTheConsole, TruncatedDuringAPacedReadEndsWithTheWholeReport) {
    const CTempDir dir("zelkor-rtrunc");
    ASSERT_TRUE(dir.IsValid());
    const std::string strRun = dir / "run";
    const std::string strReference = dir / "reference";
    std::filesystem::create_directory(strRun);
    std::filesystem::create_directory(strReference);
    const std::vector<std::string> args = {"--no-settings", "-p", "sim", "-c", "PIC16F873A", "read"};
    const CCliResult ref = RunZelkorCli(args, strReference);
    ASSERT_EQ(ref.nExit, 0) << ref.strOut;
    const std::string strExpected = ReadWhole(strReference + "/Read.txt");
    ASSERT_EQ(strExpected.size(), 25925u);

    std::vector<std::string> paced = args;
    paced.insert(paced.begin() + 3, "--sim-paced");
    CCliResult r;
    std::thread run([&] { r = RunZelkorCli(paced, strRun); });
    bool bTruncated = false;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         std::chrono::steady_clock::now() < until && !bTruncated;) {
        if (ReadWhole(strRun + "/Read.txt").compare(0, 8, "00000   ") == 0) {
            std::filesystem::resize_file(strRun + "/Read.txt", 0);
            bTruncated = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    run.join();
    ASSERT_TRUE(bTruncated) << r.strOut;
    ASSERT_GE(r.nExit, 0) << "killed by a signal";
    EXPECT_EQ(r.nExit, 0) << r.strOut;
    EXPECT_TRUE(ReadWhole(strRun + "/Read.txt") == strExpected);
}

// A 2 KiB serial EEPROM image; the file is changed under the host after the first chunk.
class FileChangedDuringLoad : public ::testing::TestWithParam<const char*> {};

TEST_P(FileChangedDuringLoad, LoadProgramsTheTextAsItWasChecked) {
    CSimHarness h(kI2C2Kx8);
    std::map<uint32_t, WORD> image;
    for (uint32_t n = 0; n < 2048; ++n)
        image[2 * n] = static_cast<WORD>((n * 7 + 3) & 0xFF);
    const std::string strPath = h.WriteHexFile(CSimHarness::HexFromWords(image));
    std::map<uint32_t, WORD> other;
    for (uint32_t n = 0; n < 2048; ++n)
        other[2 * n] = 0x55;
    const std::string strOther = CSimHarness::HexFromWords(other);

    const std::string strChange = GetParam();
    bool bChanged = false;
    h.m_host.m_onProgressPos = [&](int nPos) {
        if (bChanged || nPos < 2)
            return;
        bChanged = true;
        if (strChange == "truncate")
            std::filesystem::resize_file(strPath, 0);
        else // rewritten in place: same inode, other contents
            std::ofstream(strPath, std::ios::binary | std::ios::in | std::ios::out) << strOther;
    };
    h.m_host.m_boxAnswers = {kAnswerOk};
    h.Run(EOperation::kProgram);
    h.Stop();

    ASSERT_TRUE(bChanged);
    EXPECT_EQ(h.m_host.m_strStatus, "HEX файл успешно загружен\n\nПроверка:     ОК");
    EXPECT_EQ(h.m_result.nOutcome, EOutcome::kDone);
    for (uint32_t n = 0; n < 2048; n += 97)
        EXPECT_EQ(h.m_sim.CellAt(2 * n) & 0xFF, (n * 7 + 3) & 0xFF) << "cell " << n;
    EXPECT_EQ(h.m_sim.CellAt(2 * 2047) & 0xFF, (2047 * 7 + 3) & 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Change, FileChangedDuringLoad, ::testing::Values("truncate", "rewrite"),
                         [](const auto& p) { return std::string(p.param); });

// From outside: zelkor-cli loads at the line's pace while another thread truncates the file as
// soon as the trace shows the load under way, as a build that rewrites its output would.
TEST(FileChangedUnderTheConsole, TruncatedDuringAPacedLoadLoadsWhatWasChecked) {
    const CTempDir dir("zelkor-trunc");
    ASSERT_TRUE(dir.IsValid());
    std::map<uint32_t, WORD> image;
    for (uint32_t n = 0; n < 2048; ++n)
        image[2 * n] = static_cast<WORD>((n * 5 + 1) & 0xFF);
    const std::string strText = CSimHarness::HexFromWords(image);
    std::ofstream(dir / "image.hex", std::ios::binary) << strText;
    std::ofstream(dir / "copy.hex", std::ios::binary) << strText;

    const std::vector<std::string> common = {"-p", "sim", "--sim-state", "chip.sim", "-c", "I2C 2Kx8"};
    std::vector<std::string> load = common;
    load.insert(load.end(),
                {"--sim-paced", "-f", dir / "image.hex", "-y", "--trace", "trace.txt", "program"});
    CCliResult r;
    std::thread run([&] { r = RunZelkorCli(load, dir.Path()); });
    // A line of the trace is 5 characters: a few thousand bytes are the data going out.
    bool bTruncated = false;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         std::chrono::steady_clock::now() < until;) {
        std::error_code ec;
        if (std::filesystem::file_size(dir / "trace.txt", ec) > 8192 && !ec) {
            std::filesystem::resize_file(dir / "image.hex", 0);
            bTruncated = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.join();
    ASSERT_TRUE(bTruncated) << r.strOut;
    ASSERT_GE(r.nExit, 0) << "killed by a signal";
    EXPECT_EQ(r.nExit, 0) << r.strOut;
    EXPECT_NE(r.strOut.find("HEX файл успешно загружен"), std::string::npos) << r.strOut;
    // The chip holds the text as it was checked.
    std::vector<std::string> verify = common;
    verify.insert(verify.end(), {"-f", dir / "copy.hex", "verify"});
    const CCliResult v = RunZelkorCli(verify, dir.Path());
    EXPECT_EQ(v.nExit, 0) << v.strOut;
}

} // namespace
