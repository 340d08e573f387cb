// The text of mesh files: lines, words and numbers, read and written the same way whatever
// the program's locale, and the byte-order mark some editors put in front.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hostapp::meshtext {

// The bytes after a leading UTF-8 byte-order mark (all of them when there is none).
std::string_view skipByteOrderMark(std::string_view text);

// A text read line by line, each line's number counted from 1. A line ends at "\n" (Unix),
// "\r\n" (Windows) or a "\r" alone (old Macintosh files).
class Lines {
public:
    explicit Lines(std::string_view text) : m_sRest(text) {}
    // The next line, false at the end of the text.
    bool next(std::string_view* line);
    int number() const { return m_iNumber; }
    // What follows the line last read.
    std::string_view rest() const { return m_sRest; }

private:
    std::string_view m_sRest;
    const char* m_pNewline = nullptr;  // the next "\n" in the text (or its end), once found
    int m_iNumber = 0;
};

// The next word of `line` (split at spaces and tabs), taken off its front; false when only
// blanks are left.
bool nextWord(std::string_view* line, std::string_view* word);
// The line with blanks taken off both ends.
std::string_view trimmed(std::string_view line);

// The whole word as a number (a leading "+" allowed, "nan" and "inf" read as such: finite
// values are the caller's to check). False when the word is not one number. A decimal
// beyond the type's range reads as strtof and strtod read it: too small, zero (or a
// subnormal) with its sign; too large, infinite, whatever its notation.
bool toFloat(std::string_view word, float* value);
bool toDouble(std::string_view word, double* value);
bool toInteger(std::string_view word, int64_t* value);

// The word as it may stand in a message: at most 20 characters, bytes that are not
// printable ASCII shown as "?".
std::string printable(std::string_view word);

// The text made one line: control characters (line ends among them) as spaces, blanks
// taken off both ends.
std::string singleLine(std::string text);

// Appends the shortest decimal text that reads back as exactly `value`.
void appendFloat(std::string& out, float value);
// Appends "x y z", each as appendFloat writes it.
void appendFloats(std::string& out, float x, float y, float z);

}  // namespace hostapp::meshtext
