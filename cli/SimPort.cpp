#include "cli/SimPort.h"

// The simulator's pty runner is not in the build yet: "--port sim" reports that it cannot start.
struct CCliSimPort::Impl {};

CCliSimPort::CCliSimPort() : m_pImpl(std::make_unique<Impl>()) {}
CCliSimPort::~CCliSimPort() = default;

bool CCliSimPort::Start(const CCliOptions&, int, std::string& strError) {
    strError = "the built-in simulator is not available in this build";
    return false;
}

bool CCliSimPort::Stop(std::string&) {
    return true;
}

std::string CCliSimPort::DevicePath() const {
    return "";
}
