// The built-in simulator behind "--port sim": a CSimulator behind a port object that the link
// opens in-process, or (--sim-pty, POSIX only) served on a pseudo-terminal that the link opens as
// a serial port.
#pragma once

#include "cli/Options.h"
#include "link/SerialLink.h"
#include "platform/SerialPort.h"

#include <memory>
#include <string>

class CCliSimPort {
public:
    CCliSimPort();
    ~CCliSimPort();
    CCliSimPort(const CCliSimPort&) = delete;
    CCliSimPort& operator=(const CCliSimPort&) = delete;

    // Loads the state file if there is one (else a blank chip of nChip, -1 for whatever the host
    // sets up), applies the faults and starts serving. false with a message when it cannot.
    bool Start(const CCliOptions& options, int nChip, std::string& strError);
    // Stops serving and saves the state file, if one was named. false with a message when the
    // state could not be saved.
    bool Stop(std::string& strError);
    // The device for the host's port: the pseudo-terminal, or the in-process port's name.
    std::string DevicePath() const;
    // The port factory the link must use to reach this simulator, empty when the host opens
    // DevicePath() as a serial port. Each simulator hands out its own ports, so several can be
    // served in-process at once.
    using PortFactory = CSerialLink::PortFactory;
    PortFactory InProcessPortFactory() const;
    // The simulator itself (its m_mutex serialises access while it is served).
    CSimulator& Simulator();

    struct Impl;

private:
    std::unique_ptr<Impl> m_pImpl;
};
