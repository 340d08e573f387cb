#include "meshtext.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

namespace hostapp::meshtext {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// from_chars reads no leading "+"; a sign alone is not a number.
std::string_view withoutPlus(std::string_view word) {
    if (word.size() > 1 && word.front() == '+' && word[1] != '-') word.remove_prefix(1);
    return word;
}

// A decimal number outside the type's range as strtof or strtod reads it (in the C locale,
// whatever the program's): too small, zero with its sign; too large, infinite.
template <class T>
T outOfRange(std::string_view word) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const std::string text(word);
    if constexpr (std::is_same_v<T, float>) return strtof_l(text.c_str(), nullptr, c);
    else return strtod_l(text.c_str(), nullptr, c);
}

template <class T>
bool parseWhole(std::string_view word, T* value) {
    word = withoutPlus(word);
    if (word.empty()) return false;
    const char* end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, *value);
    if (stop != end) return false;
    if constexpr (std::is_floating_point_v<T>) {
        // from_chars leaves the value alone when it rounds to zero or to infinity.
        if (error == std::errc::result_out_of_range) {
            *value = outOfRange<T>(word);
            return true;
        }
    }
    return error == std::errc();
}

}  // namespace

std::string_view skipByteOrderMark(std::string_view text) {
    if (text.substr(0, 3) == std::string_view("\xEF\xBB\xBF", 3)) text.remove_prefix(3);
    return text;
}

bool Lines::next(std::string_view* line) {
    if (m_sRest.empty()) return false;
    // The next "\n" is looked for once and kept: a text whose lines end at a "\r" alone is
    // not searched to its end again for each of its lines.
    if (!m_pNewline || m_pNewline < m_sRest.data()) {
        const void* found = std::memchr(m_sRest.data(), '\n', m_sRest.size());
        m_pNewline = found ? static_cast<const char*>(found) : m_sRest.data() + m_sRest.size();
    }
    size_t end = static_cast<size_t>(m_pNewline - m_sRest.data());
    size_t next = end + 1;
    const size_t carriage = m_sRest.substr(0, end).find('\r');
    if (carriage != std::string_view::npos) {
        end = carriage;
        next = carriage + 1 < m_sRest.size() && m_sRest[carriage + 1] == '\n' ? carriage + 2 : carriage + 1;
    }
    *line = m_sRest.substr(0, end);
    m_sRest.remove_prefix(std::min(next, m_sRest.size()));
    ++m_iNumber;
    return true;
}

bool nextWord(std::string_view* line, std::string_view* word) {
    size_t start = 0;
    while (start < line->size() && isBlank((*line)[start])) ++start;
    size_t end = start;
    while (end < line->size() && !isBlank((*line)[end])) ++end;
    *word = line->substr(start, end - start);
    line->remove_prefix(end);
    return !word->empty();
}

std::string_view trimmed(std::string_view line) {
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
    return line;
}

bool toFloat(std::string_view word, float* value) { return parseWhole(word, value); }
bool toDouble(std::string_view word, double* value) { return parseWhole(word, value); }
bool toInteger(std::string_view word, int64_t* value) { return parseWhole(word, value); }

std::string printable(std::string_view word) {
    std::string out;
    for (char c : word.substr(0, 20)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    if (word.size() > 20) out += "...";
    return out;
}

std::string singleLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return std::string(trimmed(text));
}

void appendFloat(std::string& out, float value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, error == std::errc() ? end : buffer);
}

void appendFloats(std::string& out, float x, float y, float z) {
    appendFloat(out, x);
    out += ' ';
    appendFloat(out, y);
    out += ' ';
    appendFloat(out, z);
}

}  // namespace hostapp::meshtext
