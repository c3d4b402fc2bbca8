// Why a port of Windows did not open, as the port tells it and as zelkor-cli says it on standard
// error. (test_link_port_failures and test_cli_ports show the same on pseudo-terminals.)
#include "platform/SerialPort.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

class PortReasons : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.IsValid());
        std::ofstream(m_strPlain) << "not a port";
    }
    CTempDir m_temp{"zelkor-reasons"};
    const std::string m_strPlain = m_temp / "plain";
};

TEST_F(PortReasons, EachFailureHasItsReason) {
    // Another program holds the file without sharing, as a program that has a port open does.
    HANDLE hHeld = CreateFileA((m_temp / "held").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
    const struct {
        std::string strDevice;
        EPortFailure failure;
        const char* pszWords; // after "zelkor-cli: DEVICE: "
    } kCases[] = {
        {"\\\\.\\COM99", EPortFailure::kNotFound, "not found"},
        {m_temp / "no such folder\\port", EPortFailure::kNotFound, "not found"},
        {m_strPlain, EPortFailure::kNotSerial, "not a serial device"},
        {m_temp / "held", EPortFailure::kBusy, "in use by another program"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.strDevice);
        auto pPort = CreateSystemSerialPort();
        EXPECT_FALSE(pPort->Open(c.strDevice));
        EXPECT_EQ(pPort->LastFailure(), c.failure);
        const CCliResult r =
            RunZelkorCli({"--no-settings", "-p", c.strDevice, "-c", "PIC16F84A", "read"}, m_temp.Path());
        EXPECT_EQ(r.nExit, 3) << r.strOut << r.strErr;
        EXPECT_NE(r.strErr.find("zelkor-cli: " + c.strDevice + ": " + c.pszWords + "\n"), std::string::npos)
            << r.strErr;
    }
    CloseHandle(hHeld);
    // Once free, it opens, and is no serial device.
    auto pPort = CreateSystemSerialPort();
    EXPECT_FALSE(pPort->Open(m_temp / "held"));
    EXPECT_EQ(pPort->LastFailure(), EPortFailure::kNotSerial);
}

TEST_F(PortReasons, PortKeyTakesAnyComNumber) {
    std::ofstream(m_temp / "Zelkor.ini", std::ios::binary) << "com1=COM12\r\ncom2=\\\\.\\COM13";
    for (const char* psz : {"COM1", "COM2"}) {
        const CCliResult r = RunZelkorCli({"-p", psz, "-c", "PIC16F84A", "read"}, m_temp.Path());
        EXPECT_EQ(r.nExit, 3) << r.strOut << r.strErr;
        const std::string strDevice = std::string("\\\\.\\COM1") + (psz[3] == '1' ? "2" : "3");
        EXPECT_NE(r.strErr.find("zelkor-cli: " + strDevice + ": not found\n"), std::string::npos) << r.strErr;
    }
}

} // namespace
