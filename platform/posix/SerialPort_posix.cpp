#include "platform/SerialPort.h"

// Placeholder until the termios port lands.
namespace {
class CPosixSerialPort final : public CSerialPort {
public:
    bool Open(const std::string&) override { return false; }
    bool IsOpen() const override { return false; }
    void SetBreak() override {}
    void Close() override {}
    bool WriteByte(BYTE) override { return false; }
    WaitResult WaitEvent(CEvent&) override { return kFailed; }
    int Read(BYTE*, int) override { return -1; }
};
} // namespace

std::unique_ptr<CSerialPort> CreateSystemSerialPort() { return std::make_unique<CPosixSerialPort>(); }

std::string DefaultDeviceForPort(const std::string& strPortName) {
    if (strPortName.size() == 4 && strPortName.compare(0, 3, "COM") == 0 && strPortName[3] >= '1' &&
        strPortName[3] <= '4')
        return "/dev/ttyS" + std::string(1, static_cast<char>(strPortName[3] - 1));
    return strPortName;
}
