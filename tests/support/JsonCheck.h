// Whether a text is one valid JSON object (strict: no trailing text), for tests of JSON output.
#pragma once

#include <cctype>
#include <string>

// A strict JSON parser that only says whether the text is one valid object.
class CJsonCheck {
public:
    // The brace test keeps out the other values that Value accepts, and the final position test
    // rejects trailing text: {"a":1} ends with m_n at 7, its size, while {"a":1}x stops at 7 of 8.
    static bool IsObject(const std::string& str) {
        CJsonCheck check(str);
        return check.Peek() == '{' && check.Value() && check.m_n == str.size();
    }

private:
    explicit CJsonCheck(const std::string& str) : m_str(str) {}
    // The end of the text reads as '\0', so callers can look ahead without a bounds check of their
    // own, and Value falls through to Number, which fails.
    char Peek() const { return m_n < m_str.size() ? m_str[m_n] : '\0'; }
    bool Eat(char ch) { return Peek() == ch ? (++m_n, true) : false; }
    bool Word(const char* psz) {
        const std::string strWord(psz);
        // A text cut short, such as "tru", simply compares unequal and m_n stays where it was.
        if (m_str.compare(m_n, strWord.size(), strWord) != 0)
            return false;
        m_n += strWord.size();
        return true;
    }
    bool String() {
        if (!Eat('"'))
            return false;
        while (m_n < m_str.size() && m_str[m_n] != '"') {
            const unsigned char ch = static_cast<unsigned char>(m_str[m_n++]);
            // Raw control characters fail the string; the unsigned type keeps bytes from 0x80 up
            // from comparing as negative.
            if (ch < 0x20)
                return false;
            if (ch == '\\') {
                const char esc = Peek();
                if (std::string("\"\\/bfnrt").find(esc) != std::string::npos && esc)
                    ++m_n;
                else if (esc == 'u' && m_n + 5 <= m_str.size())
                    m_n += 5;
                else
                    return false;
            }
        }
        return Eat('"');
    }
    bool Number() {
        const size_t nStart = m_n;
        Eat('-');
        while (std::isdigit(static_cast<unsigned char>(Peek())))
            ++m_n;
        return m_n > nStart;
    }
    bool Value() {
        switch (Peek()) {
        case '{':
            ++m_n;
            if (Eat('}'))
                return true;
            // A comma demands another member, so {"a":1,} fails when String meets the brace.
            do {
                if (!String() || !Eat(':') || !Value())
                    return false;
            } while (Eat(','));
            return Eat('}');
        case '"':
            return String();
        case 't':
            return Word("true");
        case 'f':
            return Word("false");
        case 'n':
            return Word("null");
        default:
            return Number();
        }
    }
    const std::string& m_str;
    size_t m_n = 0;
};
