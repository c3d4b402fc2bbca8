#include "cli/SimPort.h"

#include "sim/SimRunners.h"
#include "sim/Simulator.h"

#include <filesystem>

struct CCliSimPort::Impl {
    CSimulator sim;
    std::unique_ptr<CSimPtyRunner> pRunner;
    std::string strStatePath;
};

CCliSimPort::CCliSimPort() : m_pImpl(std::make_unique<Impl>()) {}

CCliSimPort::~CCliSimPort() {
    if (m_pImpl->pRunner)
        m_pImpl->pRunner->Stop();
}

bool CCliSimPort::Start(const CCliOptions& options, int nChip, std::string& strError) {
    Impl& impl = *m_pImpl;
    impl.strStatePath = options.strSimState;
    std::error_code ec;
    if (!impl.strStatePath.empty() && std::filesystem::exists(impl.strStatePath, ec)) {
        if (!impl.sim.LoadState(impl.strStatePath)) {
            strError = "cannot read the simulator state '" + impl.strStatePath + "'";
            return false;
        }
    } else {
        impl.sim.SetSocketChip(nChip);
    }
    impl.sim.m_faults = options.simFaults;
    if (options.bSimPaced) {
        // A paced simulator takes plausible time to program and to scan, as the box does.
        impl.sim.m_nProgramMicrosPerWord = options.nSimProgramMicros >= 0
                                               ? static_cast<unsigned>(options.nSimProgramMicros)
                                               : kDefaultProgramMicrosPerWord;
        impl.sim.m_nScanMicrosPerCell = kDefaultScanMicrosPerCell;
    }
    impl.pRunner = std::make_unique<CSimPtyRunner>(impl.sim);
    if (!impl.pRunner->Start(options.bSimPaced)) {
        impl.pRunner.reset();
        strError = "cannot start the simulator on a pseudo-terminal";
        return false;
    }
    return true;
}

bool CCliSimPort::Stop(std::string& strError) {
    Impl& impl = *m_pImpl;
    if (impl.pRunner) {
        impl.pRunner->Stop();
        impl.pRunner.reset();
    }
    if (!impl.strStatePath.empty() && !impl.sim.SaveState(impl.strStatePath)) {
        strError = "cannot write the simulator state '" + impl.strStatePath + "'";
        return false;
    }
    return true;
}

std::string CCliSimPort::DevicePath() const {
    return m_pImpl->pRunner ? m_pImpl->pRunner->SlavePath() : "";
}
