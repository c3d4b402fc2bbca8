#include "link/SerialLink.h"

#include "app/ZelkorDlg.h"

// Placeholder until the link lands: open/close and the two loops.
CSerialLink::CSerialLink() = default;

CSerialLink::~CSerialLink() { Close(); }

void CSerialLink::SetPortFactory(std::unique_ptr<CSerialPort> (*pfnFactory)()) { m_pfnPortFactory = pfnFactory; }

BOOL CSerialLink::Open(const std::string&) { return FALSE; }

void CSerialLink::Close() {}

unsigned WriterThreadProc(void*) { return 0; }

unsigned ReaderThreadProc(void*) { return 0; }

BOOL CZelkorDlg::StartThreads(const std::string&) { return FALSE; }

void CZelkorDlg::StopThreads() {}
