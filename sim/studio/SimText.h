#pragma once

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// Small text helpers shared by the code-table and scenario readers.
namespace iotSdk::sim {

inline std::string trimText(const std::string& text) {
    const char* spaces = " \t\r\n";
    const size_t first = text.find_first_not_of(spaces);
    if (first == std::string::npos) {
        return std::string();
    }
    const size_t last = text.find_last_not_of(spaces);
    return text.substr(first, last - first + 1);
}

// A decimal or 0x-hexadecimal number; false when the text is anything else.
inline bool parseNumber(const std::string& text, int64_t* out) {
    const std::string t = trimText(text);
    if (t.empty()) {
        return false;
    }
    const bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
    char* end = nullptr;
    const long long value = std::strtoll(t.c_str(), &end, hex ? 16 : 10);
    if (end == t.c_str() || *end != '\0' || value < 0) {
        return false;
    }
    *out = value;
    return true;
}

inline std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == ',') {
            if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

// A list of byte values; false when a word is not a number from 0 to 255.
inline bool parseBytes(const std::string& text, std::vector<uint8_t>* out) {
    out->clear();
    for (const std::string& word : splitWords(text)) {
        int64_t value = 0;
        if (!parseNumber(word, &value) || value > 0xFF) {
            return false;
        }
        out->push_back(static_cast<uint8_t>(value));
    }
    return true;
}

// The lines of one of the studio's texts, one at a time: trimmed, without the blank ones and
// those that begin with a comment mark, each with its number for the error texts.
class SimTextLines {
public:
    // kind names the text in error texts ("scenario", "codes").
    SimTextLines(const std::string& text, std::string kind, std::string commentMarks)
        : in(text), kind(std::move(kind)), marks(std::move(commentMarks)) {}

    // The next line; false at the end of the text.
    bool next(std::string* line) {
        std::string raw;
        while (std::getline(in, raw)) {
            ++lineNumber;
            *line = trimText(raw);
            if (!line->empty() && marks.find((*line)[0]) == std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // The number of the line read last (at the end, of the last line).
    int number() const { return lineNumber; }
    // The error text for the line read last.
    std::string error(const std::string& why) const {
        return kind + " line " + std::to_string(lineNumber) + ": " + why;
    }

private:
    std::istringstream in;
    std::string kind;
    std::string marks;
    int lineNumber = 0;
};

// The key and the value of a "key = value" line, both trimmed; false without '='.
inline bool splitKeyValue(const std::string& line, std::string* key, std::string* value) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
        return false;
    }
    *key = trimText(line.substr(0, equals));
    *value = trimText(line.substr(equals + 1));
    return true;
}

} // namespace iotSdk::sim
