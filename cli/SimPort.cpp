/*
 * Runs a simulated programmer for the command line and hands the link a way to reach it. Start
 * prepares the chip from a state file or a chip number, then either launches a pseudo-terminal
 * runner or marks the in-process port as served. DevicePath and InProcessPortFactory answer
 * according to which of the two is active. Stop ends the serving first and saves the state
 * afterwards.
 */
#include "cli/SimPort.h"

#include "platform/Path.h"
#include "sim/SimDirectPort.h"
#include "sim/SimRunners.h"
#include "sim/SimStateFile.h"
#include "sim/Simulator.h"

#include <filesystem>

struct CCliSimPort::Impl {
    CSimulator sim;
    // In-process: the link's writer hands the bytes to the simulator and its reader takes the
    // replies, with no terminal in between.
    bool bPaced = false;
    bool bServing = false;
#ifndef _WIN32
    // On a pseudo-terminal instead (--sim-pty): the host goes through the system's serial port.
    std::unique_ptr<CSimPtyRunner> pRunner;
#endif
    std::string strStatePath;
};

CCliSimPort::CCliSimPort() : m_pImpl(std::make_unique<Impl>()) {}

CCliSimPort::~CCliSimPort() {
#ifndef _WIN32
    // Ends the runner while the simulator it refers to still exists; the state file is written by
    // Stop, not here.
    if (m_pImpl->pRunner)
        m_pImpl->pRunner->Stop();
#endif
}

bool CCliSimPort::Start(const CCliOptions& options, int nChip, std::string& strError) {
    Impl& impl = *m_pImpl;
    impl.strStatePath = options.strSimState;
    std::error_code ec;
    std::string strWhy;
    // A path rejected here fails before any operation runs, not at the save in Stop.
    if (!impl.strStatePath.empty() && !CanUseStateFile(impl.strStatePath, strWhy)) {
        strError = "cannot use the simulator state '" + impl.strStatePath + "': " + strWhy;
        return false;
    }
    if (!impl.strStatePath.empty() && std::filesystem::exists(PathFromUtf8(impl.strStatePath), ec)) {
        if (!impl.sim.LoadState(impl.strStatePath)) {
            strError = "cannot read the simulator state '" + impl.strStatePath + "': not a state file";
            return false;
        }
    } else {
        impl.sim.SetSocketChip(nChip);
    }
    impl.sim.m_faults = options.simFaults;
    // A negative nSimProgramMicros selects the default, while 0 is kept and means no delay per
    // word.
    if (options.bSimPaced) {
        // A paced simulator takes plausible time to program and to scan, as the box does.
        impl.sim.m_nProgramMicrosPerWord = options.nSimProgramMicros >= 0
                                               ? static_cast<unsigned>(options.nSimProgramMicros)
                                               : kDefaultProgramMicrosPerWord;
        impl.sim.m_nScanMicrosPerCell = kDefaultScanMicrosPerCell;
    }
#ifndef _WIN32
    if (options.bSimPty) {
        impl.pRunner = std::make_unique<CSimPtyRunner>(impl.sim);
        if (!impl.pRunner->Start(options.bSimPaced)) {
            impl.pRunner.reset();
            strError = "cannot start the simulator on a pseudo-terminal";
            return false;
        }
        // bServing stays false here, so InProcessPortFactory returns an empty factory and the link
        // opens DevicePath instead.
        return true;
    }
#endif
    impl.bPaced = options.bSimPaced;
    impl.bServing = true;
    return true;
}

bool CCliSimPort::Stop(std::string& strError) {
    Impl& impl = *m_pImpl;
    // The link has closed its port by now.
    impl.bServing = false;
#ifndef _WIN32
    // The runner must end before SaveState, so that it no longer drives the simulator while its
    // state is written.
    if (impl.pRunner) {
        impl.pRunner->Stop();
        impl.pRunner.reset();
    }
#endif
    if (!impl.strStatePath.empty() && !impl.sim.SaveState(impl.strStatePath)) {
        strError = "cannot write the simulator state '" + impl.strStatePath + "'";
        return false;
    }
    return true;
}

std::string CCliSimPort::DevicePath() const {
#ifndef _WIN32
    if (m_pImpl->pRunner)
        return m_pImpl->pRunner->SlavePath();
#endif
    return m_pImpl->bServing ? CSimDirectPort::kDeviceName : "";
}

CCliSimPort::PortFactory CCliSimPort::InProcessPortFactory() const {
    if (!m_pImpl->bServing)
        return {};
    // The factory holds a plain pointer to Impl, so it must not be called after this object is
    // destroyed. Called after Stop, it returns null because bServing is checked again on each
    // call.
    Impl* pImpl = m_pImpl.get();
    return [pImpl]() -> std::unique_ptr<CSerialPort> {
        if (!pImpl->bServing)
            return nullptr;
        return std::make_unique<CSimDirectPort>(pImpl->sim, pImpl->bPaced);
    };
}

CSimulator& CCliSimPort::Simulator() {
    return m_pImpl->sim;
}
