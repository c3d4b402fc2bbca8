/*
 * Queues outgoing bytes on the link and empties its receive queue; the remaining members return
 * fixed values or do nothing.
 */
#include "app/ZelkorDlg.h"

// Placeholder until the protocol lands.
void CZelkorDlg::SendByte(BYTE by) { m_link.m_txQueue.Put(by); }
int CZelkorDlg::ReceiveByte(BYTE*) { return 2; }
void CZelkorDlg::ResetReceive() { m_link.m_rxQueue.Clear(); }
BOOL CZelkorDlg::SetupChip(int, int, BYTE) { return FALSE; }
BOOL CZelkorDlg::SetParam(BYTE, BYTE) { return FALSE; }
void CZelkorDlg::SelectI2CBlock(BYTE&, BYTE) {}
BOOL CZelkorDlg::CheckReady() { return FALSE; }
void CZelkorDlg::EndOperation() {}
