#pragma once

#include <functional>
#include <string>
#include <vector>

namespace iotSdk::sim {

// One key of a section of the studio's text files: the key, its parser and the error text
// said when the parser refuses a value ("{key}" in it stands for the key as written). A key
// that ends in '.' takes every key that begins with it; its parser gets the rest of the key.
template <typename Target>
struct SimKey {
    // (rest of the key, value, target, error text): false when the value is refused; the
    // parser may replace the error text with a more precise one.
    using Parse = std::function<bool(const std::string& rest, const std::string& value,
                                     Target* target, std::string* error)>;

    std::string key;
    Parse parse;
    std::string error;
};

template <typename Target>
using SimKeyTable = std::vector<SimKey<Target>>;

// The text with every "{key}" replaced by the key.
inline std::string withKey(std::string text, const std::string& key) {
    static const std::string kMark = "{key}";
    for (size_t at = text.find(kMark); at != std::string::npos;
         at = text.find(kMark, at + key.size())) {
        text.replace(at, kMark.size(), key);
    }
    return text;
}

// Reads one "key = value" into the target through the table's row for the key. False with
// *error set when no row takes the key (the unknown text, "{key}" in it standing for the key)
// or the row's parser refuses the value (its error text, "{key}" standing for shownKey, by
// default the key: a nested table shows the whole key of the line).
template <typename Target>
bool applySimKey(const SimKeyTable<Target>& table, const std::string& key, const std::string& value,
                 Target* target, const std::string& unknown, std::string* error,
                 const std::string* shownKey = nullptr) {
    const std::string& shown = shownKey != nullptr ? *shownKey : key;
    for (const SimKey<Target>& row : table) {
        const bool prefix = !row.key.empty() && row.key.back() == '.';
        if (prefix ? key.compare(0, row.key.size(), row.key) != 0 : key != row.key) {
            continue;
        }
        std::string why = withKey(row.error, shown);
        if (row.parse(prefix ? key.substr(row.key.size()) : std::string(), value, target, &why)) {
            return true;
        }
        *error = why;
        return false;
    }
    *error = withKey(unknown, key);
    return false;
}

} // namespace iotSdk::sim
