// Fixture for byte-exact tests of an operation: a scripted host, a CZelkorDlg whose link is served
// by a CScriptedPeer (no port, no link threads), a fresh start-up directory, a short reply time-out.
#pragma once

#include "app/ZelkorDlg.h"
#include "support/ScriptedHost.h"
#include "support/ScriptedPeer.h"
#include "support/TempDir.h"
#include "support/TestChips.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class CPeerTest : public ::testing::Test {
protected:
    CPeerTest() {
        dlg.m_szAppDir = m_strTempDir;
        dlg.m_nReplyTimeoutMs = 200;
        dlg.m_bPortOpen = 1;
    }
    // Runs an operation as a host without widgets does: the chip, the HEX file and the rest in
    // as settings, the outcome and the text of its cause out.
    COperationResult RunOperation(EOperation op, const CSessionSettings& settings = {}) {
        dlg.ApplySettings(settings);
        return dlg.Run(op);
    }
    static CSessionSettings Chip(int nChip, const std::string& strHexPath = {}) {
        CSessionSettings settings;
        settings.nChip = nChip;
        settings.strHexPath = strHexPath;
        return settings;
    }

    CTempDir m_temp{"zelkor-peer"};
    const std::string m_strTempDir = m_temp.Path();
    CScriptedHost host;
    CZelkorDlg dlg{&host};
    CScriptedPeer peer{dlg.m_link}; // destroyed first: finishes and reports a script not played out
};
