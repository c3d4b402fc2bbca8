#include "sim/Simulator.h"

// Placeholder until the simulator lands.
struct CSimulator::Impl {};

CSimulator::CSimulator() : m_pImpl(std::make_shared<Impl>()) {}
void CSimulator::SetSocketChip(int nChipIndex) { m_nSocketChip = nChipIndex; }
void CSimulator::Receive(BYTE, std::vector<BYTE>&) {}
bool CSimulator::LoadState(const std::string&) { return false; }
bool CSimulator::SaveState(const std::string&) const { return false; }
WORD CSimulator::CellAt(uint32_t) const { return 0xFFFF; }
void CSimulator::SetCellAt(uint32_t, WORD) {}
