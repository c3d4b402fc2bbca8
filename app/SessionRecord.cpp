/*
 * Writes the traffic of a session to a text file, parses such a file back into bursts, and plays
 * them to the engine in place of the programmer. The recorder groups bytes by direction, and the
 * reader accepts those lines again and rejects malformed ones with their line number. For playback
 * the bursts are flattened into one byte list with a single cursor, m_nNext, which sending,
 * receiving and dropping all move forward. The first difference ends the playback: after it no
 * reply is given and no further byte is compared.
 */
#include "app/SessionRecord.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#ifdef _WIN32
#include "platform/win32/Text.h"
#endif

namespace {

// The -1 lets the parser use one call both as the test for a hex digit and for its value.
int HexValue(char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}

std::string Hex(BYTE by) {
    char sz[4];
    std::snprintf(sz, sizeof sz, "%02X", by);
    return sz;
}

} // namespace

bool CSessionRecorder::Open(const std::string& strPath, const std::vector<std::string>& args) {
    // A recorder that is already open finishes its old file first, so the handle is not lost when
    // m_pFile is overwritten.
    Close();
#ifdef _WIN32
    m_pFile = _wfopen(WideFromUtf8(strPath).c_str(), L"wb");
#else
    m_pFile = std::fopen(strPath.c_str(), "wb");
#endif
    if (!m_pFile)
        return false;
    std::fputs("# zelkor session: one line per burst of bytes on the line: '>' from the host, '<' from the\n"
               "# programmer, '!' arrived and dropped unread; the time from the first byte in ms; the bytes\n"
               "# in hex. The command line follows, one argument a line.\n",
               m_pFile);
    for (const std::string& strArg : args)
        std::fprintf(m_pFile, "# arg: %s\n", strArg.c_str());
    std::fflush(m_pFile);
    m_chBurst = 0;
    m_bStarted = false;
    return true;
}

void CSessionRecorder::Byte(char chDirection, BYTE by) {
    if (!m_pFile)
        return;
    // A steady clock keeps the times from jumping when the system time is changed.
    const Clock::time_point now = Clock::now();
    if (!m_bStarted) {
        m_start = now;
        m_bStarted = true;
    }
    // Only a change of direction starts a new line, so the time is that of the burst's first byte.
    // Sending 02 and 30, then receiving 31 after 13 ms, gives "> 0ms 02 30" and "< 13ms 31".
    if (chDirection != m_chBurst) {
        if (m_chBurst)
            std::fputc('\n', m_pFile);
        const long long nMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_start).count();
        std::fprintf(m_pFile, "%c %lldms", chDirection, nMs);
        m_chBurst = chDirection;
    }
    std::fprintf(m_pFile, " %02X", by);
    std::fflush(m_pFile);
}

void CSessionRecorder::Operation(const std::vector<std::string>& args) {
    if (!m_pFile)
        return;
    if (m_chBurst)
        std::fputc('\n', m_pFile);
    std::fputs("# operation\n", m_pFile);
    for (const std::string& strArg : args)
        std::fprintf(m_pFile, "# arg: %s\n", strArg.c_str());
    std::fflush(m_pFile);
    // Both are reset: the next byte opens a line of its own, whatever its direction, and restarts
    // the time at 0 ms.
    m_chBurst = 0;
    m_bStarted = false;
}

void CSessionRecorder::Answer(bool bOk) {
    if (!m_pFile)
        return;
    if (m_chBurst)
        std::fputc('\n', m_pFile);
    std::fputs(bOk ? "# answer: OK\n" : "# answer: Cancel\n", m_pFile);
    std::fflush(m_pFile);
    // The next byte must open a new line even in the same direction, or it would be appended to
    // the comment. m_bStarted stays set, so the times run on across the answer.
    m_chBurst = 0;
}

void CSessionRecorder::Close() {
    if (!m_pFile)
        return;
    // Burst lines are left without a line end while they may still grow, so the last one is ended
    // here.
    if (m_chBurst)
        std::fputc('\n', m_pFile);
    std::fclose(m_pFile);
    m_pFile = nullptr;
    m_chBurst = 0;
}

bool ReadSessionRecord(const std::string& strPath, CSessionRecord& record, std::string& strError,
                       int nOperation) {
#ifdef _WIN32
    std::ifstream in(std::filesystem::path(WideFromUtf8(strPath)), std::ios::binary);
#else
    std::ifstream in(strPath, std::ios::binary);
#endif
    if (!in) {
        strError = "cannot read '" + strPath + "'";
        return false;
    }
    record = CSessionRecord();
    std::string strLine;
    int nLine = 0;
    while (std::getline(in, strLine)) {
        // Blank lines and comments count too, so the number in an error message matches the one an
        // editor shows.
        ++nLine;
        // The file is opened in binary, so the CR of a CR LF line end is still there.
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        if (strLine.empty())
            continue;
        if (strLine == "# operation") {
            // Only the section asked for is read: what came before the first (the window's
            // start-up) is left out, and the other operations are only counted.
            if (++record.nOperations == nOperation + 1) {
                // With nOperation 1, the second marker brings the count to 2 and the reading
                // starts afresh here. The lines between the first and second markers were skipped
                // below, so only those ahead of the first are discarded.
                record.args.clear();
                record.bursts.clear();
                record.answers.clear();
            }
            continue;
        }
        // A count of 0 lets lines through, which is how a record or trace without any marker is
        // read whole.
        if (record.nOperations != 0 && record.nOperations != nOperation + 1)
            continue;
        if (strLine == "# answer: OK" || strLine == "# answer: Cancel") {
            record.answers.push_back(strLine == "# answer: OK");
            continue;
        }
        if (strLine[0] == '#') {
            static const std::string kArg = "# arg: ";
            if (strLine.compare(0, kArg.size(), kArg) == 0)
                record.args.push_back(strLine.substr(kArg.size()));
            continue;
        }
        // Always returns false, so a caller can set the message and leave in one statement. The
        // record then holds whatever was parsed before the bad line.
        const auto Bad = [&](const std::string& strWhat) {
            strError = strPath + ":" + std::to_string(nLine) + ": " + strWhat;
            return false;
        };
        if ((strLine[0] != '>' && strLine[0] != '<' && strLine[0] != '!') ||
            (strLine.size() > 1 && strLine[1] != ' '))
            return Bad("not '>', '<' or '!' and the bytes");
        CRecordedBurst burst;
        burst.chDirection = strLine[0];
        std::istringstream tokens(strLine.substr(1));
        std::string strToken;
        bool bFirst = true;
        while (tokens >> strToken) {
            // Only the first token may be a time, and it needs at least one character before "ms";
            // in any later place it is reported as a bad byte.
            if (bFirst && strToken.size() > 2 && strToken.compare(strToken.size() - 2, 2, "ms") == 0) {
                long long nMs = 0;
                // The limit is tested before each multiplication, so nMs stays near 10^13 at most
                // and cannot overflow. "12ms" gives 1, then 12.
                for (size_t i = 0; i + 2 < strToken.size(); ++i) {
                    if (!std::isdigit(static_cast<unsigned char>(strToken[i])) || nMs > 1000000000000LL)
                        return Bad("'" + strToken + "' is not a time in ms");
                    nMs = nMs * 10 + (strToken[i] - '0');
                }
                burst.nMs = nMs;
            } else if (strToken.size() == 2 && HexValue(strToken[0]) >= 0 && HexValue(strToken[1]) >= 0) {
                burst.bytes.push_back(static_cast<BYTE>(HexValue(strToken[0]) * 16 + HexValue(strToken[1])));
            } else {
                return Bad("'" + strToken + "' is not a byte in hex");
            }
            bFirst = false;
        }
        // A burst without bytes would leave nothing in the replay's byte list, and its time would
        // be lost with it.
        if (burst.bytes.empty())
            return Bad("a line without bytes");
        record.bursts.push_back(burst);
    }
    return true;
}

// Just the first byte of a burst carries the time; the rest get -1, which Pause ignores, so a
// burst is played without gaps.
CReplaySource::CReplaySource(const CSessionRecord& record, bool bPaced) : m_bPaced(bPaced) {
    for (const CRecordedBurst& burst : record.bursts)
        for (size_t i = 0; i < burst.bytes.size(); ++i)
            m_bytes.push_back({burst.chDirection, i == 0 ? burst.nMs : -1, burst.bytes[i]});
}

// A non-empty m_strDifference is also the flag by which the other methods know that the playback
// has ended.
void CReplaySource::Differ(const std::string& strText) {
    if (m_strDifference.empty())
        m_strDifference = strText;
}

void CReplaySource::Pause(long long nMs) {
    if (!m_bPaced || nMs < 0 || !m_bStarted)
        return;
    // Waits for a point counted from the first host byte, not for a length of time, so delays do
    // not add up. A burst at 13 ms that is asked for at 20 ms goes out at once.
    std::this_thread::sleep_until(m_start + std::chrono::milliseconds(nMs));
}

void CReplaySource::HostSent(BYTE by) {
    if (!m_bStarted) {
        m_bStarted = true;
        m_start = std::chrono::steady_clock::now();
    }
    // Offsets count from 0, and the count goes on after a difference.
    const size_t nOffset = m_nSent++;
    if (!m_strDifference.empty())
        return;
    if (m_nNext < m_bytes.size() && m_bytes[m_nNext].chDirection == '>') {
        const BYTE byRecorded = m_bytes[m_nNext++].by;
        if (byRecorded != by)
            Differ("byte " + std::to_string(nOffset) + " sent: " + Hex(by) +
                   ", recorded: " + Hex(byRecorded));
        return;
    }
    // The host sent a byte where the record has none from it: either something from the programmer
    // comes first, or the record is at its end.
    Differ("byte " + std::to_string(nOffset) + " sent: " + Hex(by) + ", recorded: " +
           (m_nNext < m_bytes.size() ? "a reply (" + Hex(m_bytes[m_nNext].by) + ") first" : "none"));
}

// The timeout is not used: whether a reply comes is decided by the record alone, and a missing one
// is reported without waiting.
bool CReplaySource::NextReply(DWORD, BYTE* pby) {
    if (!m_strDifference.empty())
        return false;
    if (m_nNext < m_bytes.size() && m_bytes[m_nNext].chDirection == '>') {
        Differ("byte " + std::to_string(m_nSent) +
               " sent: none (the host waits for a reply), recorded: " + Hex(m_bytes[m_nNext].by));
        return false;
    }
    if (m_nNext >= m_bytes.size() || m_bytes[m_nNext].chDirection != '<')
        return false; // the record has no reply here: silence, as the session had
    Pause(m_bytes[m_nNext].nMs);
    *pby = m_bytes[m_nNext++].by;
    return true;
}

// Unlike NextReply it also hands out the '!' bytes, and a host byte that is still due is no
// difference here, just a reason to wait.
bool CReplaySource::NextToSend(BYTE* pby) {
    if (!m_strDifference.empty() || m_nNext >= m_bytes.size() || m_bytes[m_nNext].chDirection == '>')
        return false;
    Pause(m_bytes[m_nNext].nMs);
    *pby = m_bytes[m_nNext++].by;
    return true;
}

// Takes only the run of '!' bytes at the cursor and stops at the first byte of another kind, so
// replies that the engine still expects stay in place.
void CReplaySource::DropArrived(std::vector<BYTE>& dropped) {
    while (m_nNext < m_bytes.size() && m_bytes[m_nNext].chDirection == '!')
        dropped.push_back(m_bytes[m_nNext++].by);
}

// Without an earlier difference, the rest of the record is searched for the first byte that was
// due from either side. Leftover '!' bytes are passed over, since the host never had to take them.
// The cursor does not move.
std::string CReplaySource::Difference() const {
    if (!m_strDifference.empty())
        return m_strDifference;
    for (size_t i = m_nNext; i < m_bytes.size(); ++i) {
        if (m_bytes[i].chDirection == '>')
            return "byte " + std::to_string(m_nSent) +
                   " sent: none (the session ended), recorded: " + Hex(m_bytes[i].by);
        if (m_bytes[i].chDirection == '<')
            return "reply " + Hex(m_bytes[i].by) + " recorded after byte " + std::to_string(m_nSent) +
                   " was never taken";
    }
    return std::string();
}
