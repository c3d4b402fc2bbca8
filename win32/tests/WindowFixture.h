// The fixture of the Windows window's tests: the window on the in-process simulator, its boxes
// answered by the test, and the helpers that click its controls.
#pragma once

#include "app/ControlIds.h"
#include "app/Translate.h"
#include "chips/Catalogue.h"
#include "ops/EraseOptionsDlg.h"
#include "platform/win32/Text.h"
#include "sim/SimDirectPort.h"
#include "sim/Simulator.h"
#include "support/TempDir.h"
#include "win32/Layout.h"
#include "win32/ZelkorWin.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

inline CSimulator* g_pSim = nullptr;

inline bool g_bPacedSim = false; // the port opened next crosses a 19 200 baud line
inline std::unique_ptr<CSerialPort> CreateSimPort() {
    return std::make_unique<CSimDirectPort>(*g_pSim, g_bPacedSim);
}

// Posts a close to the window once the engine has received this many bytes.
inline HWND g_hCloseAfterBytes = nullptr;
inline int g_nBytesBeforeClose = 0;
inline void PostCloseAfterBytes(void*, int bSent, BYTE) {
    if (!bSent && g_hCloseAfterBytes && --g_nBytesBeforeClose == 0)
        PostMessageW(g_hCloseAfterBytes, WM_CLOSE, 0, 0);
}

inline std::vector<std::string> g_editorPaths;
inline bool RecordEditor(const std::string& strPath) {
    g_editorPaths.push_back(strPath);
    return true;
}

inline std::string TextOf(HWND hWnd) {
    wchar_t sz[1024] = {};
    GetWindowTextW(hWnd, sz, 1024);
    return Utf8FromWide(sz);
}

struct CBox {
    std::string strText;
    unsigned nType;
};

class Win32Window : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.IsValid());
        g_pSim = &m_sim;
        g_editorPaths.clear();
        ASSERT_TRUE(m_window.Create());
        m_window.m_bQuitOnDestroy = false;
        CZelkorDlg& dlg = m_window.Engine();
        dlg.m_szAppDir = m_temp.Path();
        dlg.m_link.SetPortFactory(&CreateSimPort);
        dlg.m_mapPortDevices["COM1"] = CSimDirectPort::kDeviceName;
        dlg.m_pfnStartEditor = &RecordEditor;
        m_window.m_answerBox = [this](const std::string& strText, unsigned nType) {
            m_boxes.push_back({strText, nType});
            int nAnswer = kAnswerOk;
            if (!m_answers.empty()) {
                nAnswer = m_answers.front();
                m_answers.pop_front();
            }
            return nAnswer;
        };
        m_window.StartUp();
        Pump();
    }

    void TearDown() override {
        if (m_window.Window())
            PostMessageW(m_window.Window(), WM_CLOSE, 0, 0);
        Pump();
    }

    // Handles every queued message, as the message loop would.
    void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (m_window.Window() && IsDialogMessageW(m_window.Window(), &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    void Click(int nId) {
        PostMessageW(m_window.Control(nId), BM_CLICK, 0, 0);
        Pump();
    }

    // Picks a chip as the user does: the list drops, an item is selected, the list closes.
    void PickChip(const char* pszName) {
        const int nIndex = FindChipByName(pszName);
        ASSERT_GE(nIndex, 0) << pszName;
        HWND hCombo = m_window.Control(IDC_CHIP_COMBO);
        PostMessageW(hCombo, CB_SHOWDROPDOWN, TRUE, 0);
        PostMessageW(hCombo, CB_SETCURSEL, static_cast<WPARAM>(nIndex), 0);
        PostMessageW(hCombo, CB_SHOWDROPDOWN, FALSE, 0);
        Pump();
        ASSERT_EQ(m_window.Engine().m_nChipIndex, nIndex);
    }

    void SetHexPath(const std::string& strPath) {
        SendMessageW(m_window.Control(IDC_HEX_EDIT), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(WideFromUtf8(strPath).c_str()));
    }

    std::string StatusShown() {
        HWND h = m_window.StatusText();
        return IsWindowVisible(h) ? TextOf(h) : std::string();
    }

    CTempDir m_temp{"zelkor-window"};
    CSimulator m_sim;
    CZelkorWin m_window;
    std::vector<CBox> m_boxes;
    std::deque<int> m_answers;
};
