// read --open where no text editor can be started (no launcher on PATH, or one that gives up): the
// read is done all the same, and the status text or a line on standard error says where the
// report is, with its full path.
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

TEST(CliEditor, ReportPlaceIsNamedWhenNoEditorStarts) {
    CTempDir temp("zelkor-editor");
    ASSERT_TRUE(temp.IsValid());
    const std::filesystem::path bin = std::filesystem::path(temp.Path()) / "bin";
    std::filesystem::create_directory(bin);
    // The only launcher there gives up, as xdg-open does without a desktop.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nexit 3\n";
    chmod((bin / "xdg-open").c_str(), 0755);
    const char* pszPath = std::getenv("PATH");
    const std::string strOldPath = pszPath ? pszPath : "";
    setenv("PATH", bin.c_str(), 1);
    const CCliResult inPlace =
        RunZelkorCli({"-p", "sim", "--no-settings", "-c", "PIC16F84A", "--open", "read"}, temp.Path());
    const CCliResult toFile = RunZelkorCli(
        {"-p", "sim", "--no-settings", "-c", "PIC16F84A", "--open", "-o", "out.txt", "read"}, temp.Path());
    setenv("PATH", strOldPath.c_str(), 1);

    EXPECT_EQ(inPlace.nExit, 0) << inPlace.strErr;
    EXPECT_NE(inPlace.strOut.find(
                  "Чтение завершено.\nТекстовый редактор не запущен. Отчёт: " + temp / "Read.txt" + "\n"),
              std::string::npos)
        << inPlace.strOut;
    EXPECT_EQ(toFile.nExit, 0) << toFile.strErr;
    EXPECT_EQ(toFile.strErr,
              "zelkor-cli: no text editor could be started; the report is " + temp / "out.txt" + "\n");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(temp.Path()) / "out.txt"));
}

} // namespace
