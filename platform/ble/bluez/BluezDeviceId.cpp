/*
 * Builds and takes apart the text that identifies a device, so that an id handed out earlier can
 * be turned back into a service, an address and an object path. make() writes the parts in a fixed
 * layout and parse() accepts that layout by position, so a change to one needs the same change in
 * the other. UUID text goes through BluezMessage in both directions.
 */
#include "platform/ble/bluez/BluezDeviceId.h"

#include <cstdio>

#include "platform/ble/bluez/BluezMessage.h"

namespace iotBtWindows::ble::bluez {

namespace {

constexpr const char* kPrefix = "BLUEZ#";

std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

} // namespace

// The address is cut to 48 bits and padded to twelve lower-case digits, so 0x1A2B3C becomes
// "0000001a2b3c"; the thirteenth byte of the buffer is the terminator. With a null service the
// braces are left out as well.
std::wstring BluezDeviceId::make(const Guid* service, uint64_t address, const std::string& path) {
    char digits[13] = {};
    std::snprintf(digits, sizeof(digits), "%012llx",
                  static_cast<unsigned long long>(address & 0xFFFFFFFFFFFFULL));
    std::string id = kPrefix;
    if (service != nullptr) {
        id += "{" + BluezMessage::uuidText(*service) + "}";
    }
    id += std::string("_") + digits + "#" + path;
    return wide(id);
}

// The outputs count only when the result is true: the service may already be written when a later
// check fails. An id made without a service has no brace after the prefix and gives false.
bool BluezDeviceId::parse(const std::wstring& id, Guid* service, uint64_t* address,
                          std::string* path) {
    std::string text;
    for (wchar_t c : id) {
        if (c > 0x7F) {
            return false;
        }
        text.push_back(static_cast<char>(c));
    }
    const std::string prefix = std::string(kPrefix) + "{";
    if (text.rfind(prefix, 0) != 0) {
        return false;
    }
    const size_t close = text.find('}', prefix.size());
    if (close == std::string::npos ||
        !BluezMessage::parseUuid(text.substr(prefix.size(), close - prefix.size()), service)) {
        return false;
    }
    const size_t underscore = close + 1;
    // The search starts at the closing brace because the prefix has a '#' of its own. With a
    // 36-character UUID the brace is at 43, the underscore at 44, the twelve digits at 45 to 56,
    // this '#' at 57 and the path from 58.
    const size_t hash = text.find('#', close);
    if (hash == std::string::npos || hash + 1 >= text.size() || text[hash + 1] != '/' ||
        underscore >= text.size() || text[underscore] != '_' || hash != underscore + 13) {
        return false;
    }
    const std::string digits = text.substr(underscore + 1, 12);
    // Checked before std::stoull, which would accept a sign or leading spaces and throw on text
    // that has no number.
    if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return false;
    }
    *address = std::stoull(digits, nullptr, 16);
    *path = text.substr(hash + 1);
    return true;
}

} // namespace iotBtWindows::ble::bluez
