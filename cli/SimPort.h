// The built-in simulator behind "--port sim": a CSimulator served on a pseudo-terminal.
#pragma once

#include "cli/Options.h"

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
    // The terminal device for the host's port.
    std::string DevicePath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
