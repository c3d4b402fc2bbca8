// zelkor-cli batch: the per-port progress lines and the lines printed above them.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

// The per-port lines on a terminal, redrawn in place, and the lines printed above them.
class CBatchDisplay {
public:
    CBatchDisplay(size_t nPorts, bool bTerminal) : m_lines(nPorts), m_bTerminal(bTerminal) {}

    void Update(size_t nPort, const std::string& strText) {
        // One terminal row each, or moving up over them would miss: line breaks become spaces,
        // and the line is cut to the width of a narrow terminal (UTF-8 counted by characters).
        std::string strLine;
        size_t nChars = 0;
        for (char ch : strText) {
            if (ch == '\n' || ch == '\r' || ch == '\t')
                ch = ' ';
            if (ch == ' ' && !strLine.empty() && strLine.back() == ' ')
                continue;
            const bool bStartsChar = (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
            if (bStartsChar && ++nChars > kMaxColumns)
                break;
            strLine += ch;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_lines[nPort] == strLine)
            return;
        m_lines[nPort] = strLine;
        Redraw();
    }
    // A line of its own on standard output, above the progress lines.
    void Print(const std::string& strLine, std::FILE* pTo = stdout) {
        std::lock_guard<std::mutex> lock(m_mutex);
        Erase();
        std::fprintf(pTo, "%s\n", strLine.c_str());
        std::fflush(pTo);
        Redraw();
    }
    void Finish() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bTerminal = false;
        m_nDrawn = 0;
    }

private:
    static constexpr size_t kMaxColumns = 79;

    void Erase() {
        if (m_bTerminal && m_nDrawn > 0) {
            std::fprintf(stderr, "\033[%dA\r\033[J", m_nDrawn);
            m_nDrawn = 0;
        }
    }
    void Redraw() {
        if (!m_bTerminal)
            return;
        if (m_nDrawn > 0)
            std::fprintf(stderr, "\033[%dA", m_nDrawn);
        for (const std::string& strLine : m_lines)
            std::fprintf(stderr, "\r\033[K%s\n", strLine.c_str());
        m_nDrawn = static_cast<int>(m_lines.size());
        std::fflush(stderr);
    }

    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    bool m_bTerminal;
    int m_nDrawn = 0;
};
