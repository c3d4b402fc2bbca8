#include "platform/SerialPort.h"

#include "platform/NetPort.h"

#include "platform/posix/ParityMarks.h"
#include "platform/posix/UucpLock.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <shared_mutex>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// How long a write waits for room in the driver's output buffer. Without flow control a real
// line frees a byte every 0.52 ms; only a stalled device or a peer that stopped reading a
// pseudo-terminal keeps it full. Then the byte is dropped, and so is every later one while the
// stall lasts, so that the writer can still empty its queue and the stop completes.
constexpr int kWriteRoomTimeoutMs = 1000;

// Termios for the programmer's line: raw 19 200 baud 8N1, receiver on, modem lines ignored, no
// flow control.
//
// Breaks are told from data by parity marking: with PARMRK on, INPCK off and BRKINT/IGNBRK off,
// the line discipline delivers a break as FF 00 00 and a received FF as FF FF; parity and framing
// errors are not checked (INPCK off), so the byte arrives as received. A received 0xFF therefore
// can never be taken for a break, and CParityMarkDecoder turns FF FF back into one FF.
bool ConfigureLine(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | INPCK | ISTRIP | INLCR | IGNCR | ICRNL |
                                          IXON | IXOFF | IXANY | IMAXBEL | IUCLC);
    tio.c_iflag |= PARMRK;
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    // VMIN 1: a read with nothing waiting gives EAGAIN (the descriptor is non-blocking), so a
    // read of 0 bytes always means end of file, i.e. the line was hung up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, B19200);
    cfsetospeed(&tio, B19200);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

// USB-serial adapters otherwise hold received bytes for up to 16 ms; this protocol is one reply
// per request. Drivers without the setting (ptys, some adapters) refuse it, which is fine.
void RequestLowLatency(int fd) {
    serial_struct ss{};
    if (ioctl(fd, TIOCGSERIAL, &ss) != 0)
        return;
    if (ss.flags & ASYNC_LOW_LATENCY)
        return;
    ss.flags |= ASYNC_LOW_LATENCY;
    [[maybe_unused]] int rc = ioctl(fd, TIOCSSERIAL, &ss);
}

// Takes the terminal's exclusive mode. A terminal that is in it already belongs to another program:
// root may open it all the same, so the mode is asked for and such a port counts as busy. bOwn
// tells whether the mode is ours to clear at the close.
enum class EClaim { kClaimed, kHeldByOther, kFailed };
EClaim ClaimExclusiveMode(int fd, bool& bOwn) {
    bOwn = false;
    int nExclusive = 0;
    const bool bKnown = ioctl(fd, TIOCGEXCL, &nExclusive) == 0;
    if (bKnown && nExclusive != 0)
        return EClaim::kHeldByOther;
    if (ioctl(fd, TIOCEXCL) != 0)
        return EClaim::kFailed;
    // Kernels before 3.8 cannot be asked; there only an open without root proves the mode was off.
    bOwn = bKnown || geteuid() != 0;
    return EClaim::kClaimed;
}

// The reason an open(2) of the device failed, by its errno.
EPortFailure FailureOfOpenError(int nErrno) {
    switch (nErrno) {
    case ENOENT:
    case ENOTDIR:
    case ENODEV: // a device node without a driver behind it
    case ENXIO:  // a device node whose device has gone (an adapter unplugged)
        return EPortFailure::kNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return EPortFailure::kPermission;
    case EBUSY: // a terminal in another program's exclusive mode
        return EPortFailure::kBusy;
    case EISDIR:
        return EPortFailure::kNotSerial;
    default:
        return EPortFailure::kOther;
    }
}

class CPosixSerialPort final : public CSerialPort {
public:
    explicit CPosixSerialPort(std::string strLockDir) : m_strLockDir(std::move(strLockDir)) {}
    ~CPosixSerialPort() override { Close(); }

    bool Open(const std::string& strDevice) override;
    bool IsOpen() const override { return m_fd.load() >= 0; }
    EPortFailure LastFailure() const override { return m_lastFailure; }
    CPortBusyCause LastBusyCause() const override { return m_busyCause; }
    void SetBreak() override;
    void Close() override;
    bool WriteByte(BYTE by) override;
    int Write(const BYTE* pData, int nCount) override;
    WaitResult WaitEvent(CEvent& stopEvent) override;
    int Read(BYTE* pBuffer, int nMax) override;

private:
    // The reader waits on the descriptor while the main thread closes the port: the waits and
    // reads hold m_lock shared, Close holds it exclusively, and m_evClosing wakes a wait first,
    // so the descriptor is never closed (and its number reused) under a thread still using it.
    std::shared_mutex m_lock;
    std::atomic<int> m_fd{-1};
    CEvent m_evClosing{false, true};

    // Used only by the main thread, which opens and closes the port.
    const std::string m_strLockDir;
    CUucpLock m_lockFile;
    bool m_bOwnExclusive = false;
    EPortFailure m_lastFailure = EPortFailure::kNone;
    CPortBusyCause m_busyCause;

    // Used only by the reader thread.
    CParityMarkDecoder m_decoder;
    // Used only by the writer thread: the last write found no room in time.
    bool m_bStalled = false;
};

bool CPosixSerialPort::Open(const std::string& strDevice) {
    Close();
    m_busyCause = CPortBusyCause();
    // The lock file comes first, so that a port a terminal program holds is not even opened (an
    // open may raise the modem lines).
    if (!m_lockFile.Acquire(m_strLockDir, strDevice)) {
        m_lastFailure = EPortFailure::kBusy;
        m_busyCause = m_lockFile.BusyCause();
        return false;
    }
    int fd = open(strDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_lastFailure = FailureOfOpenError(errno);
        m_lockFile.Release();
        return false;
    }
    // Only a terminal is a serial port: a path from the settings must not make us write into a file.
    // The flock keeps out every program that locks the port as well, including a second opener in
    // this process; taken before the exclusive mode is asked for, it also keeps such programs from
    // setting the mode between our question and our TIOCEXCL. TIOCEXCL keeps other users' programs
    // out, but not root.
    bool bOwnExclusive = false;
    EPortFailure failure = EPortFailure::kNone;
    if (!isatty(fd))
        failure = EPortFailure::kNotSerial;
    else if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        failure = errno == EWOULDBLOCK ? EPortFailure::kBusy : EPortFailure::kOther;
    else if (EClaim claim = ClaimExclusiveMode(fd, bOwnExclusive); claim != EClaim::kClaimed) {
        failure = EPortFailure::kBusy;
        // The mode outlives its owner where something else keeps the terminal open (the program
        // serving a pty, another holder of the port); a lock file just replaced because its
        // process had ended names the likely owner.
        if (claim == EClaim::kHeldByOther && m_lockFile.ReplacedStalePid() > 0)
            m_busyCause = {CPortBusyCause::kStaleExclusive, m_lockFile.LockPath(),
                           m_lockFile.ReplacedStalePid()};
    } else if (!ConfigureLine(fd)) {
        failure = EPortFailure::kOther;
    }
    if (failure != EPortFailure::kNone) {
        if (bOwnExclusive)
            ioctl(fd, TIOCNXCL);
        close(fd);
        m_lockFile.Release();
        m_lastFailure = failure;
        return false;
    }
    m_lastFailure = EPortFailure::kNone;
    m_bOwnExclusive = bOwnExclusive;
    RequestLowLatency(fd);
    m_decoder.Reset();
    m_bStalled = false;
    m_evClosing.ResetEvent();
    std::unique_lock lock(m_lock);
    m_fd.store(fd);
    return true;
}

void CPosixSerialPort::SetBreak() {
    std::shared_lock lock(m_lock);
    int fd = m_fd.load();
    if (fd < 0)
        return;
    // Let what the writer handed to the driver leave the line first; TIOCSBRK does not wait.
    tcdrain(fd);
    ioctl(fd, TIOCSBRK);
}

void CPosixSerialPort::Close() {
    if (m_fd.load() < 0)
        return;
    m_evClosing.SetEvent();
    std::unique_lock lock(m_lock);
    int fd = m_fd.exchange(-1);
    if (fd < 0)
        return;
    // The exclusive mode lives on the terminal, which a pty's other holders keep alive; a mode
    // that was there before us is left to its owner.
    if (m_bOwnExclusive)
        ioctl(fd, TIOCNXCL);
    m_bOwnExclusive = false;
    close(fd); // also releases the flock
    m_lockFile.Release();
}

bool CPosixSerialPort::WriteByte(BYTE by) {
    return Write(&by, 1) == 1;
}

int CPosixSerialPort::Write(const BYTE* pData, int nCount) {
    std::shared_lock lock(m_lock);
    int fd = m_fd.load();
    if (fd < 0)
        return 0;
    int nDone = 0; // handed over or dropped
    int nWritten = 0;
    while (nDone < nCount) {
        // As much as the driver has room for; the rest after it has made room.
        ssize_t n = write(fd, pData + nDone, static_cast<size_t>(nCount - nDone));
        if (n > 0) {
            m_bStalled = false;
            nDone += static_cast<int>(n);
            nWritten += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return nWritten; // hung up or gone: the rest is lost
        pollfd fds[2] = {{fd, POLLOUT, 0}, {m_evClosing.PollFd(), POLLIN, 0}};
        if (!m_bStalled)
            CountRoomWait();
        int rc = poll(fds, 2, m_bStalled ? 0 : kWriteRoomTimeoutMs);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0 || (rc > 0 && (fds[1].revents != 0 || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)))))
            return nWritten; // closing, or the device failed: the rest is lost
        if (rc == 0) {
            // No room in time: this byte is dropped, and each one after it that finds no room at
            // once, until the driver takes a byte again.
            m_bStalled = true;
            ++nDone;
        }
    }
    return nWritten;
}

CSerialPort::WaitResult CPosixSerialPort::WaitEvent(CEvent& stopEvent) {
    if (m_decoder.BreakSeen())
        return kBreak;
    std::shared_lock lock(m_lock);
    int fd = m_fd.load();
    if (fd < 0)
        return kFailed;
    pollfd fds[3] = {{fd, POLLIN, 0}, {stopEvent.PollFd(), POLLIN, 0}, {m_evClosing.PollFd(), POLLIN, 0}};
    for (;;) {
        int rc = poll(fds, 3, -1);
        CountWaitRound();
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return kFailed;
        }
        // A port being closed has nothing more to give; checked first so that a flood of input
        // cannot hold off the Close waiting for this wait to end.
        if (fds[2].revents & POLLIN)
            return kFailed;
        // Received bytes come before the stop, as in every wait of the link.
        if (fds[0].revents & (POLLERR | POLLNVAL))
            return kFailed;
        if (fds[0].revents & POLLIN)
            return kReceived;
        if (fds[0].revents & POLLHUP)
            return kFailed;
        if (fds[1].revents & POLLIN)
            return kStopped;
    }
}

int CPosixSerialPort::Read(BYTE* pBuffer, int nMax) {
    if (nMax <= 0 || m_decoder.BreakSeen())
        return 0;
    std::shared_lock lock(m_lock);
    int fd = m_fd.load();
    if (fd < 0 || m_evClosing.TryAcquire())
        return -1;
    for (;;) {
        ssize_t n = read(fd, pBuffer, static_cast<size_t>(nMax));
        if (n > 0)
            return m_decoder.Decode(pBuffer, static_cast<int>(n));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return 0;
        return -1; // 0: end of file after a hang-up; EIO: the device is gone
    }
}

} // namespace

std::unique_ptr<CSerialPort> CreateDeviceSerialPort(std::string strLockDir) {
    return std::make_unique<CPosixSerialPort>(std::move(strLockDir));
}

std::unique_ptr<CSerialPort> CreateSystemSerialPort() {
    return CreateSystemSerialPort("/var/lock");
}

std::string DefaultDeviceForPort(const std::string& strPortName) {
    if (strPortName.size() == 4 && strPortName.compare(0, 3, "COM") == 0 && strPortName[3] >= '1' &&
        strPortName[3] <= '4')
        return "/dev/ttyS" + std::string(1, static_cast<char>(strPortName[3] - 1));
    return strPortName;
}

std::string DeviceForPortSetting(const std::string& strValue) {
    return strValue;
}

bool PortAccessByGroup() {
    return true;
}
