// The main window's engine: the whole run-time state of the host and every handler.
// It reaches its window only through CZelkorHost and the operating system only through platform/.
// The member functions live in the folder of their subsystem (app, link, protocol, chips, hex, ops).
//
// Each block below belongs to one subsystem; add new members to the block of their subsystem.
#pragma once

#include "app/ControlIds.h"
#include "app/Outcome.h"
#include "app/Session.h"
#include "app/Translate.h"
#include "app/ZelkorHost.h"
#include "chips/Catalogue.h"
#include "chips/ConfigBits.h"
#include "chips/Family.h"
#include "hex/HexAddressMap.h"
#include "hex/HexCursor.h"
#include "hex/HexRecord.h"
#include "link/SerialLink.h"
#include "platform/FileMapping.h"
#include "platform/ReplySource.h"
#include "platform/ReportFile.h"
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "platform/Types.h"
#include "protocol/ProtocolBytes.h"
#include "protocol/ReplyTimeouts.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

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

    // ---- app: outcome of the last handler (app/Outcome.cpp) ----
    // Every operation handler and the port selection leave here how they ended; hosts read it.
    void BeginOutcome();
    // Keeps the first failure: a later, more generic one does not replace it.
    void RecordOutcome(EOutcome nOutcome);
    EOutcome m_nOutcome = EOutcome::kNone;
    // The error code the programmer named in the last handler (0: none), for hosts that record it.
    int m_nProgrammerError = 0;
    // A message box; the engine notes its text as what the operation has said last.
    int ShowBox(const std::string& strText, unsigned nType);
    // The host's box, its answer to a question told to the observer that takes it.
    int AskHost(const std::string& strText, unsigned nType);
    // The confirmation before an operation changes the chip (OK and Cancel, Cancel the default):
    // true on OK. Answered OK, it is no cause of what follows.
    bool Confirm(const std::string& strText);
    // What the handler has said last: its last box (not a confirmation answered OK), else its last
    // status text; and that text as it stood when the first failure was recorded.
    std::string m_strRunBox;
    std::string m_strRunStatus;
    std::string m_strFailureText;
    bool m_bFailureTextFixed = false;

    // ---- app: the session API, for hosts without widgets (app/Session.cpp) ----
    // Chip, HEX file and Vdd level as the user would pick them, each only when given; the rest
    // goes to the host (UseSettings). The port is selected apart, with SelectPort.
    void ApplySettings(const CSessionSettings& settings);
    // A cell report is about to be shown (status text and box): passed to the host's observer.
    void NoteCellReport(ECellReport kind, ECellRegion region, DWORD nAddr);
    // The memory a cell at a HEX byte address (PIC18: bits 16-23 the upper byte) lies in.
    ECellRegion CellRegionOf(DWORD nHexAddr) const;
    void (*m_pfnCellReport)(void* pContext, ECellReport kind, ECellRegion region, DWORD nAddr) = nullptr;
    void* m_pCellReportContext = nullptr;
    // Whether the chosen chip has the operation (its button is enabled in a window).
    bool IsAvailable(EOperation op) const;
    // Runs the operation's handler and says how it ended.
    COperationResult Run(EOperation op);
    // The operations' handlers (ops/), one for each row of the table.
#define ZELKOR_OPERATION_HANDLER(value, command, id, name, handler, ...) void handler();
    ZELKOR_OPERATIONS(ZELKOR_OPERATION_HANDLER)
#undef ZELKOR_OPERATION_HANDLER
    // The program is asked to end: the operation that runs ends at its next reply wait, as from
    // a stop. The event is the one signal handlers set and hosts watch.
    void Interrupt() {
        m_hInterruptEvent.SetEvent();
    }
    bool IsInterrupted() {
        return m_hInterruptEvent.IsSet();
    }
    CEvent& InterruptEvent() {
        return m_hInterruptEvent;
    }
    // Whether the programmer sees a chip in the socket, from the first two exchanges of a set-up
    // (reset, status) with a reply time-out of nTimeoutMs: 1 seated, 0 not, -1 no answer. The
    // reply time-out of the operations stays as it is.
    int ProbeSeated(DWORD nTimeoutMs);
    // Chooses a chip (0xFFFF: none) as the chip list does when it closes.
    void ChooseChip(WORD nIndex);
    // The buttons of the operations that not every chip has: as the chip allows, or all off.
    void EnableChipOperations(bool bChipChosen);
    // The HEX file named (the HEX edit of a window); a path set here is what the user typed.
    std::string HexPath() const;
    // The zelkor-cli arguments that run the operation again as the engine stands now.
    std::vector<std::string> OperationArgs(EOperation op) const;
    void SetHexPath(const std::string& strPath);

    // ---- app: status area and progress bar (app/Status.cpp) ----
    void ShowStatus(std::string strText);
    void ShowStatusNumber(std::string strPrefix, int nNumber, std::string strSuffix);
    void ShowStatusWithNumbers(std::string strText1, int nNumber1, std::string strText2, int nNumber2,
                               int bFlag2, std::string strText3, int nNumber3, int bFlag3);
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
    // the system default. A key that is there but gives no usable path is never replaced by the
    // default: the result is "" and *pstrBadKey receives the key's raw value.
    std::string ResolvePortDevice(const std::string& strPortName, std::string* pstrBadKey = nullptr);
    std::map<std::string, std::string> m_mapPortDevices; // CSessionSettings::portDevices (simulator, ptys)
    int m_nVddIndex = 1;
    // Why the last port selection failed (kNone after one that opened), the device path it tried
    // (or the raw value of a key without a usable path), and the port name that was selected.
    EPortFailure m_portFailure = EPortFailure::kNone;
    CPortBusyCause m_portBusyCause; // what holds the port, after a kBusy failure
    std::string m_strPortFailureDevice;
    std::string m_strPortFailureAddress; // the address a network port tried, "HOST:PORT"
    std::string m_strPortFailurePort;
    // Why the last selection failed, in the user's language, for the port's tool tip: the cause,
    // and for a busy port the lock file and its process, or how to clear a stale exclusive mode.
    std::string PortFailureText() const;
    // Points port nPort (1..4) at strDevice: writes the "comN" key and selects that port again,
    // with the radio button marked. A host's own mapping of that port gives way to the key.
    void AssignPortDevice(int nPort, const std::string& strDevice);

    // ---- app: settings file (app/Settings.cpp) ----
    int SettingsValue(std::string strKey, std::string& strValue, int bWrite);
    void SaveSettings();
    // The settings file: m_strSettingsPath, or Zelkor.ini in m_szAppDir when it is empty. With
    // m_bSettingsOff no file is read, created or written.
    std::string SettingsPath() const;
    std::string m_strSettingsPath;
    bool m_bSettingsOff = false;
    // With m_bSettingsReadOnly the file is read when it is there, never created or written.
    bool m_bSettingsReadOnly = false;
    // How often the settings file could not be read or written (each time its box was shown), for a
    // console that must tell a failed save even when it shows no boxes.
    int m_nSettingsFailures = 0;
    void SettingsFileFailed(); // counts the failure and shows its box
    // The "com1".."com4" keys, which users also write by hand: found line by line in any case of
    // the key, with blanks, CR and LF around the value dropped (ptype and hex_pass keep the byte-wise
    // rules of SettingsValue). 1 when the key is there: strValue is the trimmed value, *pstrRaw the
    // value as stored. A missing or unreadable file counts as no key, without a box.
    int ReadPortSetting(const std::string& strKey, std::string& strValue,
                        std::string* pstrRaw = nullptr) const;
    // Replaces the key's value, or appends the entry after a CR LF; the file is replaced atomically.
    // 0 after the settings box when the file cannot be read or written.
    int WritePortSetting(const std::string& strKey, const std::string& strValue);

    // ---- app: HEX file choice and viewing (app/HexChoice.cpp) ----
    void OnChooseHex();
    // A HEX file name with a CR or LF in it is never used: the edit holds one line and the settings
    // file one value per line, so either would give the name of another file.
    static bool HasLineBreak(const std::string& strPath);
    // For such a name: the status text that says so, and true.
    bool RefuseLineBreakInHexPath(const std::string& strPath);
    void OnOpenHex();
    // Starts the text editor on a file without waiting; tests replace it. Null: the editor of
    // the system when the host is a window (CZelkorHost::OpensEditor), else none.
    bool (*m_pfnStartEditor)(const std::string& strPath) = nullptr;
    // false when an editor was to be started and did not start.
    bool StartEditor(const std::string& strPath);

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
    // On a port served in this process, the calling thread and the link's two threads share one
    // processor until the release: every request and reply passes from one of them to the next.
    // Nothing on any other port, where the line or the system sets the pace. The console front
    // ends bind around each operation (COperationBinding); a window never binds its thread.
    void BindOperationProcessor();
    void ReleaseOperationProcessor();
    CProcessorBinding m_operationProcessor;
    CEvent m_hStopEvent{false, true};
    int m_bPortOpen = 0;
    // The programmer of a port that answers in this thread (CSerialPort::ReplySource): while it is
    // set no worker thread runs, SendByte hands it each byte and ReceiveByte pulls its replies.
    CReplySource* m_pReplySource = nullptr;

    // ---- protocol: primitives, set-up, pre-check, closing step (app/protocol/Protocol.cpp) ----
    void SendByte(BYTE by);
    // One reply byte within the reply time-out: received; nothing (the link is being stopped or
    // the program is ending: no box); or the time-out, after its box.
    enum class EReceive { kReceived = 0, kNothing = 1, kTimedOut = 2 };
    [[nodiscard]] EReceive ReceiveByte(BYTE* pby);
    // The next byte of the receive queue, whose data event has just been taken; traced. The rest
    // of what is queued comes along into m_byRxTaken, so that one lock of the queue serves a run
    // of bytes; they count as queued still (handed out first, dropped with the queue).
    EReceive TakeQueuedByte(BYTE* pby);
    // A wait that the stop request ended: its reply is still owed (EndOnStop takes it).
    EReceive StoppedWithoutReply();
    EReceive HandOutTakenByte(BYTE* pby);
    BYTE m_byRxTaken[256] = {};
    int m_nRxTakenNext = 0;
    int m_nRxTakenEnd = 0;
    void ResetReceive();
    [[nodiscard]] BOOL SetupChip(int nVddIndex, int bCheckChip, BYTE byMode);
    [[nodiscard]] BOOL SetParam(BYTE bySlot, BYTE byValue);
    [[nodiscard]] BOOL SelectI2CBlock(BYTE& byLastBlock, BYTE byStreamCmd, DWORD nHexAddr);
    [[nodiscard]] BOOL CheckReady(EOperation op);
    void EndOperation();
    DWORD m_nReplyTimeoutMs = kReplyTimeoutMs;
    // Where the reply time-outs come from: start-up and the end of a blank check set
    // m_nReplyTimeoutMs back to nReplyMs; the blank scan of a large chip raises it.
    CReplyTimeouts m_replyTimeouts;
    void SetReplyTimeouts(const CReplyTimeouts& timeouts) {
        m_replyTimeouts = timeouts;
        m_nReplyTimeoutMs = timeouts.nReplyMs;
    }
    // The reply time-out has passed: its box, the outcome, kTimedOut.
    EReceive ReplyTimedOut();
    // ReceiveByte on a port whose programmer answers in this thread (m_pReplySource).
    EReceive ReceiveFromSource(BYTE* pby);
    // Text of the last failure box of this layer: the reply time-out or a programmer's error.
    std::string m_strLastFailure;
    // Manual-reset: the operation is to stop (a signal, the window closed). Every reply wait ends
    // at once as a failure without a message, queued bytes or not, so the operation unwinds as
    // from a stop, and its closing step ends it cleanly (EndOnStop); no box is shown once it is set.
    CEvent m_hInterruptEvent{false, true};
    // Called with every byte sent (bSent TRUE) and every byte received, in order; set for a host
    // whose session observer traces the bytes (zelkor-cli --trace).
    void (*m_pfnTraceByte)(void* pContext, int bSent, BYTE by) = nullptr;
    // Told each operation as it starts, as the zelkor-cli arguments that run it again.
    CSessionObserver* m_pOperationArgsObserver = nullptr;
    // Told the answer to each question the host asked.
    CSessionObserver* m_pBoxAnswerObserver = nullptr;
    void* m_pTraceContext = nullptr;
    // Drops the bytes waiting in the receive queue, as stale, and hands them to m_pfnLeftOver;
    // how many there were.
    int DropLeftOver();
    // Called with the bytes that came beyond the replies taken, when the set-up or the closing
    // step drops them; set for a host whose session observer takes them (zelkor-cli --trace, -v).
    // The window sets none.
    void (*m_pfnLeftOver)(void* pContext, const BYTE* pBytes, int nCount) = nullptr;
    void* m_pLeftOverContext = nullptr;

    // ---- protocol: a clean end after a stop request (app/protocol/StopEnd.cpp) ----
    // A stop request (Interrupt) ends the operation at its next reply wait; the programmer is then
    // left as after a normal end: the replies it still owes are taken, an open chunk stream is
    // closed (a blank scan told to stop), and the closing step runs. EndOperation does this when
    // the operation was stopped.
    enum class EStream { kNone, kChunks, kBlankScan };
    // The command that opens a program or verify stream, and the 0xFF that closes it.
    void OpenStream(BYTE byCommand);
    void CloseStream();
    void EndOnStop();
    // One byte within nTimeoutMs, whatever the stop request: received, or nothing (no box).
    EReceive ReceiveQuietly(BYTE* pby, DWORD nTimeoutMs);
    // Takes bytes until the line has been quiet for a short gap; the first may take nFirstMs.
    // false when it still was not quiet after nLimitMs.
    bool SettleLine(DWORD nFirstMs, DWORD nLimitMs);
    // Before the first exchange of an operation: whatever the port holds is stale.
    void DropStaleInput();
    EStream m_openStream = EStream::kNone;
    // A reply wait ended at the stop request without its byte: the programmer still owes it.
    bool m_bStopOwesReply = false;
    // The next set-up exchange is the operation's first.
    bool m_bFirstExchange = false;

    // ---- protocol: error codes (app/protocol/ErrorCodes.cpp) ----
    void ReportProgrammerError(int nCode);

    // ---- chips: chip profile, listing, configuration of the HEX file (app/chips/) ----
    void SelectChip();
    void OnChipSelChange();
    void OnChipEditChange();
    void OnChipCloseUp();
    void OnAjstList();
    // The configuration words of the file named in the HEX edit, decoded for the chosen chip
    // (app/chips/HexConfig.cpp). kBadFile: the file cannot be read or is no Intel HEX text.
    EConfigDecode DecodeHexFileConfig(std::vector<CConfigLine>& lines);
    WORD m_nChipIndex = 0xFFFF;
    // The chosen chip's profile: its catalogue row as SelectChip took it. Before any choice it is
    // the empty row (family 0, no memory, the firmware's default command codes).
    CChipRow m_chip;

    // ---- hex: Intel HEX check and word reader (app/hex/HexReader.cpp, hex/HexCursor.h) ----
    // The file named in the HEX edit is taken as a read-only view at the check and streamed from
    // there: a file rewritten or truncated meanwhile does not change the operation.
    // Every read of the text is bounds-checked, so a position outside the file reads as NUL; a
    // record that lies wholly inside it is checked once and then decoded straight from the text.
    // Lines may end in CR LF or in LF alone. How records become words: hex/HexCursor.h.
    //
    // Checks and maps the file; TRUE with the reader at the start and the progress range set to
    // the record count. On FALSE the user has been told (the text may still be mapped).
    [[nodiscard]] BOOL CheckHexFile();
    // The check's steps: the file named in the HEX edit, mapped (or its patched copy) and handed
    // to the reader (FALSE after a message); the message for the first fault of a record's syntax
    // (line end, digits, checksum, type, base length); a data record's segment and the chip's
    // limits (FALSE after a message, or the user's Cancel).
    BOOL MapHexFile();
    void ShowHexRecordFault(const CHexFileRecord& record, int nLine);
    BOOL CheckHexDataRecord(const CHexFileRecord& record, int nLine, DWORD nBase);
    // After a successful check: names the first data record with a byte outside every memory of
    // the chosen chip and asks whether to go on. FALSE when the user said Cancel (the outcome is
    // "cancelled", nothing sent); OK sets m_bHexOutsideAccepted.
    BOOL AskRecordsOutsideChip();
    // The first data record with a byte outside the chip's memories (records the check has asked
    // about already are passed over): its line number and the full address of that byte (the
    // record's own address when it lies wholly outside). FALSE when there is none.
    BOOL FindRecordOutsideChip(int& nLine, DWORD& nAddr) const;
    // Reading goes on in segment byUpper, as after a type-04 record (the PIC18 configuration
    // records; the start of a pass).
    void StartHexSegment(BYTE byUpper);
    // Delivers the next data word (first byte low) into *pwOut, stepping over address records and
    // records without data. At the end-of-file record m_hex.Eof() is set and TRUE returned without
    // writing *pwOut. FALSE after a message.
    [[nodiscard]] BOOL ReadHexWord(WORD* pwOut);
    // The message of a read that met no ':' (the text is released then) or a broken end record.
    BOOL ReportHexReadFailure(CHexCursor::EStep step);
    static int HexDigit(char ch); // 0..15, 16 for anything that is not a hex digit
    void ReleaseHexText();        // unmaps the text; does nothing when nothing is mapped

    // Repositioning, for the operations (use these instead of counting characters):
    // - m_hex.Seek(pos): read again from the record whose ':' is at pos (m_hex.RecordPos() noted
    //   earlier);
    // - SkipHexRecord: drop the rest of the current record, the next read starts the next record;
    // - ReadHexWordBack: the word that begins nBytesFromEnd bytes before the end of the current
    //   record's (widened) data, e.g. for a failure report after the record has been sent. The
    //   reader's place stays as it is. FALSE (and 0xFFFF) when that word lies outside the record;
    //   no message is shown then;
    // - a copy of m_hex, assigned back, returns to where it was (a look one word ahead).
    void SkipHexRecord();
    [[nodiscard]] BOOL ReadHexWordBack(int nBytesFromEnd, WORD* pwOut) const;

    // Text access, bounds-checked (through the reader's text).
    const CHexText& HexText() const {
        return m_hex.Text();
    } // empty while nothing is mapped
    char HexCharAt(int nPos) const;
    // Value of nDigits characters from nPos, each through HexDigit (a non-digit counts 16).
    int HexFieldAt(int nPos, int nDigits) const;
    // 2 for CR LF at nPos, 1 for LF, 0 for anything else.
    int HexLineEndLength(int nPos) const;
    // Offset of the record that follows the one whose ':' is at nRecordPos.
    int NextHexRecordPos(int nRecordPos) const;
    // 1-based number of the text line that holds nPos.
    int HexLineNumber(int nPos) const;

    // When set, the check hands the text it has read to this routine, which may change it; the
    // operation then streams the changed copy (m_strHexPatched) and the file stays untouched. The
    // console batch writes each unit's serial number this way (its host's session observer).
    void (*m_pfnPatchHexText)(void* pContext, std::string& strText) = nullptr;
    void* m_pPatchHexContext = nullptr;
    std::string m_strHexPatched;

    CFileMapping m_hexMapping;
    // The word reader: its text, record, place and segment. The operations move it only through
    // its own calls (Seek, Skip, StartSegment, SetUpper) and read it through the rest.
    CHexCursor m_hex;
    int m_bHexOutsideAccepted = 0; // the user let data outside the chip's memories go on
    WORD m_wHexWord = 0;           // the word the operations read last (their output of ReadHexWord)

    // ---- ops: read chip and read report (ops/Read.cpp, ops/Report.cpp) ----
    BOOL ReadChip();
    BOOL CreateReadReport();
    BOOL PutReportByte(BYTE by, DWORD nIndex);
    void ByteToHex(BYTE by, char& chHigh, char& chLow);
    DWORD m_nCellCounter = 0;
    BYTE m_byCfgLow = 0;
    BYTE m_byCfgHigh = 0;
    int m_bReadingIdCfg = 0;
    // The report is built in a private copy (the view) and written to its file in runs as it
    // fills; the whole copy goes to the file again at the end, so that nothing another process does
    // to the file meanwhile can fault the read or spoil the finished report.
    CReportFile m_reportFile;
    std::unique_ptr<char[]> m_reportView; // owns what m_pReportView points at
    char* m_pReportView = nullptr;
    size_t m_nReportViewSize = 0;
    size_t m_nReportRunStart = 0; // bytes of the view not yet written to the file: [start, end)
    size_t m_nReportRunEnd = 0;
    int m_bReportStored = 0; // the whole view is in the file
    std::string m_strReportPath;
    bool m_bEditorFailed = false; // the finished report could not be opened in an editor
    bool m_bEditorOff = false;    // no editor is wanted (CSessionSettings::bNoEditor)
    // Where the report is written; empty: Read.txt in m_szAppDir.
    std::string m_strReportTarget;
    // Called with every byte the read puts into the report, at its byte address in the HEX map that
    // program and verify take (the 0x00 high byte of a byte cell included); bytes without a place in
    // that map (the SPI STATUS register) are not passed. Set for a host whose session observer
    // takes the read's bytes (zelkor-cli's HEX image).
    void (*m_pfnReadByte)(void* pContext, DWORD nHexAddr, BYTE by) = nullptr;
    void* m_pReadByteContext = nullptr;
    // The HEX byte address of report byte nIndex of the chip profile; FALSE when it has none.
    BOOL ReportByteHexAddress(DWORD nIndex, DWORD& nAddr);
    DWORD m_nReportIndex = 0; // index of the next byte passed to the report
    // Size of Read.txt for the chip profile; 0 or less when the chip cannot be read (no cells).
    long long ReportSize();
    long long ReportDumpBytes();   // bytes of the memory dump
    long long ReportEntriesBase(); // file offset of the first ID/configuration entry
    // Writes into the view; FALSE (nothing written) when any byte would fall outside it.
    BOOL WriteReport(long long nPos, const char* pText, size_t nLen);
    BOOL PutDumpByte(BYTE by, DWORD nByte, long long nLineStart);
    void ReleaseReadReport();
    // Writes the pending run of the view to the file; FALSE on a write error.
    BOOL FlushReportRun();
    // Writes the whole view to the file, as the finished report (or what a failed read received).
    BOOL StoreReadReport();
    // Receives a read stream's checksum and asks the user when it differs; FALSE to stop.
    BOOL TestReadChecksum(BYTE bySum);
    BOOL ReadMainSection(BYTE& bySum);
    BOOL ReadPic18IdCfg(BYTE& bySum);
    BOOL ReadDataEeprom();
    BOOL ReadWords(BYTE byCount, BYTE& bySum); // PIC18 ID or configuration words, low byte first

    // ---- ops: verify against HEX (ops/Verify.cpp) ----
    // One pass; a pass that fails leaves no match text in m_strVerifyResult (m_strLastFailure then
    // holds the time-out or programmer's error it ran into, if any).
    BOOL VerifyHex(int nVddIndex, BOOL bCfgMode);
    BOOL RunVerifyPass(int nVddIndex, BOOL bCfgMode);
    bool IsConfigRecord() const;
    BOOL VerifyWordByWord();
    BOOL FollowVerifyEepromMode(int& bDataEepromMode);
    BOOL ReceiveVerifyReplies(int nChunkCount, int bRelative);
    BOOL SendHexWords(BOOL bReport);
    int m_bFullVerify = 0;
    int m_nCfgRecordPos = 0;
    std::string m_strVerifyResult;
    int m_nVerifyMismatch = 0;
    WORD m_wExpectedWord = 0;
    WORD m_wReadBack = 0;
    int m_bWordMismatch = 0; // the word-by-word sender stopped at a cell that differs
    // Sends the rest of the record whose word has just been read as one verify chunk (at most 254
    // bytes; what is left goes as the next chunk); nCount is the chunk's data count.
    BOOL SendVerifyRecord(int bDataEeprom, int& nProgress, int& nCount);
    // One mismatch report of the programmer, N bytes before the end of the chunk just sent.
    enum { kMismatchGoOn, kMismatchFailed };
    int HandleVerifyMismatch(BYTE byDistance, int nChunkCount, int bDataEeprom);
    // Title of a mismatch at a HEX byte address (with the trailing "0x"), by region and level.
    enum { kMismatchTitled, kMismatchPlain, kMismatchNoRegion };
    int ClassifyMismatch(DWORD nAddr, std::string& strTitle);

    // ---- ops: blank check (ops/Blank.cpp) ----
    // The composed result text; stopped (a failure, or the user stopped); a PIC18 configuration
    // byte that did not arrive; a checksum that did not match (after its box).
    enum class EBlankResult { kStopped = 0, kComposed = 1, kCfgMissing = 2, kChecksum = 3 };
    EBlankResult BlankCheck();
    // Sends the scan command for a span of bytes, with the time estimate for large chips.
    void StartBlankScan(DWORD nSpan);
    // Scan reports until the end marker; 1 at the end, 0 on a failure or when the user stopped.
    int ScanBlankRegion(DWORD nSpan, int bDataRegion, int& bFound);
    long long UnwrapBlankDistance(long long N, long long& nLastDistance);
    EBlankResult ScanBlankSpi(DWORD nSpan); // family 9: composes the result itself
    // ID words and configuration after the program memory; the results of BlankCheck.
    [[nodiscard]] EBlankResult ReadBlankIdCfg(WORD* pwIds, int& bIdNotBlank, std::string& strCfgText);
    void StopBlankCheck();
    // Factory value of PIC18 configuration byte nIndex for the profile's PIC18 variant (bKnown 0: none).
    BYTE FactoryCfgByte(int nIndex, int& bKnown);

    // ---- ops: program from HEX (ops/Program.cpp, ops/ProgramChunks.cpp) ----
    BOOL ProgramHex(BOOL bCfgPass);
    BOOL FinishConfig();
    // Final text of a successful load, from the mismatch flags and the family.
    std::string LoadResultText();
    // Slots 81, 82, 83 for the programming command codes that differ from the programmer's defaults.
    // Sent by the programming pass and the configuration words alike (ops/ProgramOverrides.cpp).
    BOOL SendProgOverrides();
    // The record loop of one pass, up to (not including) the closing 0xFF.
    BOOL RunProgramLoop(BOOL bCfgPass);
    bool KeepConfigWord(DWORD nWordAddr, BOOL bCfgPass);
    BOOL FollowProgramEepromMode(DWORD nHexAddr);
    // One chunk starting with the word just read; nAddr is its chunk address before the family-5
    // EEPROM halving, nHexAddr its HEX byte address (16 bits).
    BOOL SendRecordChunk(DWORD nAddr, DWORD nHexAddr);
    BOOL SendBlockChunk(DWORD nAddr, DWORD nHexAddr);
    // Sends count, address, data and sum; then takes the replies until 0x85. nEndAddr is the HEX
    // byte address just past the chunk's data.
    BOOL SendProgramChunk(const BYTE* pbyData, int nCount, BYTE byAddrLow, BYTE byAddrHigh, DWORD nEndAddr);
    BOOL ReceiveProgramReplies(const BYTE* pbyData, int nCount, DWORD nEndAddr);
    // Family 9: asks for the protection bits and writes the STATUS register.
    BOOL WriteSpiStatus();
    int m_bNoCfgInHex = 0;
    WORD m_wCfgWord1 = 0;
    WORD m_wCfgWord2 = 0;
    BYTE m_byProgUpper = 0; // upper address byte last announced in the pass
    int m_bProgDataMem = 0; // the pass has switched to the data EEPROM
    int m_bProgIdArea = 0;  // the pass has switched to the PIC18 ID locations
    BYTE m_byProgI2CBlock = 0;
    int m_nProgCounter = 0; // progress position of the next chunk
    // Block chunks carry every cell the file defines in their span, wherever its record stands:
    // the file's records by the 16-byte group they touch, and the words that a block has carried
    // for records the pass has not reached yet (those are not sent again).
    void IndexBlockGroups();
    DWORD BlockCellKey(BYTE byUpper, DWORD nHexAddr) const; // the upper byte counts for PIC18 only
    void FillBlockFromFile(BYTE* pbyGroup, DWORD nGroupHexAddr, int nStart, int nSize, BYTE byUpper);
    // Records that touch each group: the group's key, the position of their ':' and their 16-bit
    // HEX address; sorted by key, in file order within a key.
    struct CBlockGroupRecord {
        DWORD nKey;
        int nPos;
        WORD wAddr;
    };
    std::vector<CBlockGroupRecord> m_blockGroupRecords;
    CHexAddressBits m_blockSentWords;

    // ---- ops: configuration words (ops/CfgWords.cpp) ----
    BOOL ProgramCfgWords(int nMode);
    void SendCfgChunk(BYTE byCommand, bool bTwoWords, const WORD* pwWords);

    // ---- ops: erase (ops/Erase.cpp) ----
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

// One operation of a console front end on the engine's processor binding: bound for its length
// when the port is served in this process, released at the end of the scope.
class COperationBinding {
public:
    explicit COperationBinding(CZelkorDlg& dlg) : m_dlg(dlg) { m_dlg.BindOperationProcessor(); }
    ~COperationBinding() { m_dlg.ReleaseOperationProcessor(); }
    COperationBinding(const COperationBinding&) = delete;
    COperationBinding& operator=(const COperationBinding&) = delete;

private:
    CZelkorDlg& m_dlg;
};

#include "app/hex/HexReadWord.h"
