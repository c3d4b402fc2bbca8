// The main window's engine: the whole run-time state of the host and every handler.
// It reaches its window only through CZelkorHost and the operating system only through platform/.
// The member functions live in the folder of their subsystem (app, link, protocol, chips, hex, ops).
//
// Each block below belongs to one subsystem; add new members to the block of their subsystem.
#pragma once

#include "app/ControlIds.h"
#include "app/ZelkorHost.h"
#include "link/SerialLink.h"
#include "platform/FileMapping.h"
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "platform/Types.h"

#include <map>
#include <string>

class CZelkorDlg {
public:
    explicit CZelkorDlg(CZelkorHost* pHost);
    virtual ~CZelkorDlg();
    CZelkorDlg(const CZelkorDlg&) = delete;
    CZelkorDlg& operator=(const CZelkorDlg&) = delete;

    CZelkorHost* m_pHost;

    // ---- app: start-up and end (app/ZelkorDlg.cpp) ----
    BOOL OnInitDialog();
    void OnDestroy();
    std::string m_szAppDir; // current directory at start-up; base of Zelkor.ini and Read.txt

    // ---- app: status area and progress bar (app/Status.cpp) ----
    void ShowStatus(std::string strText);
    void ShowStatusNumber(std::string strPrefix, int nNumber, std::string strSuffix);
    void ShowStatusWithNumbers(std::string strText1, int nNumber1, std::string strText2, int nNumber2, int bFlag2,
                               std::string strText3, int nNumber3, int bFlag3);
    std::string FormatHex(int nNumber);
    void SetProgressRange(DWORD dwMax);
    void SetProgressPos(int nPos);
    int m_bStatusShown = 0;
    std::string m_strLastStatus;

    // ---- app: port selection and Vdd combo (app/Ports.cpp) ----
    void SelectPort(std::string strPortName);
    void StopLink();
    void OnCom1();
    void OnCom2();
    void OnCom3();
    void OnCom4();
    void OnVddSelChange();
    void OnVddEditChange();
    void OnVddCloseUp();
    // Device path of a port name: m_mapPortDevices first, then the "com1".."com4" settings, then
    // the system default.
    std::string ResolvePortDevice(const std::string& strPortName);
    std::map<std::string, std::string> m_mapPortDevices; // set by hosts and tests (simulator, ptys)
    int m_nVddIndex = 1;

    // ---- app: settings file (app/Settings.cpp) ----
    int SettingsValue(std::string strKey, std::string& strValue, int bWrite);
    void SaveSettings();

    // ---- app: HEX file choice and viewing (app/HexChoice.cpp) ----
    void OnChooseHex();
    void OnOpenHex();
    // Starts the text editor on a file without waiting; tests replace it.
    bool (*m_pfnStartEditor)(const std::string& strPath);

    // ---- link: the serial link and its threads (link/) ----
    // Opens the device and starts the writer, then the reader thread; FALSE (nothing started) when
    // the port does not open.
    BOOL StartThreads(const std::string& strDevice);
    // Signals the stop event, waits for the writer, closes the port with a break, waits for the
    // reader, resets the stop event. Touches no port when no thread runs.
    void StopThreads();
    CSerialLink m_link;
    CWorkerThread* m_pWriterThread = nullptr;
    CWorkerThread* m_pReaderThread = nullptr;
    CEvent m_hStopEvent{false, true};
    int m_bPortOpen = 0;

    // ---- protocol: primitives, set-up, pre-check, closing step (protocol/Protocol.cpp) ----
    void SendByte(BYTE by);
    int ReceiveByte(BYTE* pby);
    void ResetReceive();
    BOOL SetupChip(int nVddIndex, int bCheckChip, BYTE byMode);
    BOOL SetParam(BYTE bySlot, BYTE byValue);
    void SelectI2CBlock(BYTE& byLastBlock, BYTE byStreamCmd);
    BOOL CheckReady();
    void EndOperation();
    DWORD m_nReplyTimeoutMs = 3000;
    // Called with every byte sent (bSent TRUE) and every byte received, in order; the console
    // front end's --trace sets it.
    void (*m_pfnTraceByte)(void* pContext, int bSent, BYTE by) = nullptr;
    void* m_pTraceContext = nullptr;

    // ---- protocol: error codes (protocol/ErrorCodes.cpp) ----
    void ReportProgrammerError(int nCode);

    // ---- chips: catalogue, chip profile, listing (chips/) ----
    void SelectChip();
    void OnChipSelChange();
    void OnChipEditChange();
    void OnChipCloseUp();
    void OnAjstList();
    WORD m_nChipIndex = 0xFFFF;
    DWORD m_nAlgorithm = 0;
    DWORD m_nProgSize = 0;
    WORD m_nDataSize = 0;
    WORD m_nIdCount = 4;
    WORD m_nCfgCount = 1;
    BYTE m_byChipSub = 0;
    BYTE m_byChipCode = 0;
    BYTE m_byBusParam = 0;
    BYTE m_byBusCode = 0;
    DWORD m_bByteCells = 0;
    BYTE m_cmdBeginProg = 0x08;
    BYTE m_cmdEndProg = 0x0E;
    BYTE m_cmdProgAux = 0x01;
    BYTE m_cmdErasePM = 0x09;
    BYTE m_cmdEraseDM = 0x0B;
    BYTE m_cmdEraseChip = 0x1F;
    DWORD m_bOldFirmwareOk = 0;
    DWORD m_bChipEraseOk = 0;
    DWORD m_nPic18Variant = 0;

    // ---- hex: Intel HEX check and word reader (hex/HexReader.cpp) ----
    BOOL CheckHexFile();
    BOOL ReadHexWord(WORD* pwOut);
    int HexDigit(char ch);
    void ReleaseHexText();
    CFileMapping m_hexMapping;
    const char* m_pHexText = nullptr;
    size_t m_nHexTextSize = 0;
    int m_nHexPos = 0;
    WORD m_nHexAddr = 0;
    WORD m_nHexBytesLeft = 0;
    WORD m_nHexRecType = 0;
    BYTE m_byHexUpper = 0;
    WORD m_wHexWord = 0;
    int m_bHexEof = 0;

    // ---- ops: read chip and read report (ops/Read.cpp, ops/Report.cpp) ----
    void OnRead();
    BOOL ReadChip();
    BOOL CreateReadReport();
    BOOL PutReportByte(BYTE by, DWORD nIndex);
    void ByteToHex(BYTE by, char& chHigh, char& chLow);
    DWORD m_nCellCounter = 0;
    BYTE m_byCfgLow = 0;
    BYTE m_byCfgHigh = 0;
    int m_bReadingIdCfg = 0;
    CFileMapping m_reportMapping;
    char* m_pReportView = nullptr;
    std::string m_strReportPath;

    // ---- ops: verify against HEX (ops/Verify.cpp) ----
    void OnVerify();
    BOOL VerifyHex(int nVddIndex, BOOL bCfgMode);
    BOOL SendHexWords(BOOL bReport);
    int m_bFullVerify = 0;
    int m_nCfgRecordPos = 0;
    std::string m_strVerifyResult;
    int m_nVerifyMismatch = 0;
    WORD m_wExpectedWord = 0;
    WORD m_wReadBack = 0;

    // ---- ops: blank check (ops/Blank.cpp) ----
    void OnBlankCheck();
    int BlankCheck();

    // ---- ops: program from HEX (ops/Program.cpp) ----
    void OnLoad();
    BOOL ProgramHex(BOOL bCfgPass);
    BOOL FinishConfig();
    int m_bNoCfgInHex = 0;
    WORD m_wCfgWord1 = 0;
    WORD m_wCfgWord2 = 0;

    // ---- ops: configuration words (ops/CfgWords.cpp) ----
    BOOL ProgramCfgWords(int nMode);

    // ---- ops: erase (ops/Erase.cpp) ----
    void OnErsPM();
    void OnErsDM();
    void OnErsCFG();
    void AskEraseOptions();
    int m_bEraseBoot = 0;
    int m_bErasePanel1 = 0;
    int m_bErasePanel2 = 0;
    int m_bErasePanel3 = 0;
    int m_bErasePanel4 = 0;
    int m_bErasePanel5 = 0;
    int m_bErasePanel6 = 0;
    int m_bErasePanel7 = 0;
    int m_bErasePanel8 = 0;

    // ---- ops: SPI STATUS register (ops/SpiStatus.cpp) ----
    void AskSpiStatus();
    int m_bWpen = 0;
    int m_bBp1 = 0;
    int m_bBp0 = 0;
};
