// Files that change or run out under the host: a report on a full disk, a HEX file truncated or
// rewritten in place while it is being programmed.
#include "support/CliRun.h"
#include "support/SimHarness.h"
#include "support/TempDir.h"
#include "support/TestChips.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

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
    h.m_dlg.OnLoad();
    h.Stop();

    ASSERT_TRUE(bChanged);
    EXPECT_EQ(h.m_host.m_strStatus, "HEX файл успешно загружен\n\nПроверка:     ОК");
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
