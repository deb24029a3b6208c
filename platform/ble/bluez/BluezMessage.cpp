/*
 * Translates between D-Bus messages and the layer's own values, and between text and number forms
 * of addresses and UUIDs. The message readers are nested: objects are read as dictionaries of
 * interfaces, those as dictionaries of properties, and those as variants, with one template doing
 * the dictionary work at each level. They move the read position of the message, so each must
 * consume exactly its own part for the next to start in the right place. Replies are judged
 * separately, by their error name.
 */
#include "platform/ble/bluez/BluezMessage.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace iotBtWindows::ble::bluez {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The caller must make sure that the text holds all the digits asked for, as there is no length
// check here. Each step shifts by one digit: "1f" gives 1 * 16 + 15 = 31. The output is left alone
// on failure, and up to sixteen digits fit.
bool hexNumber(const std::string& text, size_t from, size_t digits, uint64_t* out) {
    uint64_t value = 0;
    for (size_t i = from; i < from + digits; ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0) {
            return false;
        }
        value = value * 16 + static_cast<uint64_t>(digit);
    }
    *out = value;
    return true;
}

bool startsWith(const char* text, const char* prefix) {
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

// The read position must be at a variant, and on success it is just behind it. The type found
// inside decides which field of the value is filled; on a negative result the value may be partly
// set.
int BluezMessage::readValue(sd_bus_message* message, BluezValue* value) {
    const char* contents = nullptr;
    int r = sd_bus_message_peek_type(message, nullptr, &contents);
    if (r < 0) {
        return r;
    }
    // Zero means that there is nothing left to read here, which is an error for a caller that
    // expects a value.
    if (r == 0 || contents == nullptr) {
        return -EBADMSG;
    }
    r = sd_bus_message_enter_container(message, SD_BUS_TYPE_VARIANT, contents);
    if (r < 0) {
        return r;
    }
    const std::string type = contents;
    *value = BluezValue{};
    if (type == "s" || type == "o") {
        const char* text = nullptr;
        r = sd_bus_message_read_basic(message, type[0], &text);
        value->kind = BluezValue::Kind::Text;
        // The text read belongs to the message, so it is copied to outlive it.
        value->text = text != nullptr ? text : "";
    } else if (type == "b") {
        // sd-bus stores a boolean as an int, so reading into a bool would write past it.
        int flag = 0;
        r = sd_bus_message_read_basic(message, 'b', &flag);
        value->kind = BluezValue::Kind::Flag;
        value->flag = flag != 0;
    } else if (type == "n") {
        // sd-bus writes exactly the width of the type code, so each integer type needs a variable
        // of its own size before it is widened.
        int16_t number = 0;
        r = sd_bus_message_read_basic(message, 'n', &number);
        value->kind = BluezValue::Kind::Number;
        value->number = number;
    } else if (type == "q") {
        uint16_t number = 0;
        r = sd_bus_message_read_basic(message, 'q', &number);
        value->kind = BluezValue::Kind::Number;
        value->number = number;
    } else if (type == "i") {
        int32_t number = 0;
        r = sd_bus_message_read_basic(message, 'i', &number);
        value->kind = BluezValue::Kind::Number;
        value->number = number;
    } else if (type == "u") {
        uint32_t number = 0;
        r = sd_bus_message_read_basic(message, 'u', &number);
        value->kind = BluezValue::Kind::Number;
        value->number = number;
    } else if (type == "ay") {
        const void* data = nullptr;
        size_t size = 0;
        r = sd_bus_message_read_array(message, 'y', &data, &size);
        value->kind = BluezValue::Kind::Bytes;
        // The bytes lie inside the message and are copied; an empty array leaves the list empty.
        if (r >= 0 && size > 0) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            value->bytes.assign(bytes, bytes + size);
        }
    } else if (type == "as") {
        char** texts = nullptr;
        r = sd_bus_message_read_strv(message, &texts);
        value->kind = BluezValue::Kind::Texts;
        if (r >= 0 && texts != nullptr) {
            // Unlike the other reads, this one hands over allocated memory: each string and then
            // the array itself must be freed here.
            for (char** t = texts; *t != nullptr; ++t) {
                value->texts.emplace_back(*t);
                std::free(*t);
            }
        }
        std::free(texts);
    } else {
        // A type that is not handled is stepped over and the value keeps its default state, so one
        // unfamiliar property does not make the whole dictionary fail.
        r = sd_bus_message_skip(message, contents);
    }
    if (r < 0) {
        return r;
    }
    return sd_bus_message_exit_container(message);
}

namespace {

// A dictionary a{KV}: each key (of the basic type keyType) with its value read by readEntry.
template <typename Map, typename ReadEntry>
int readDictionary(sd_bus_message* message, char keyType, const char* entry, Map* out,
                   ReadEntry readEntry) {
    // Entering an array needs the type of its elements: the entry "sv" becomes "{sv}", and the
    // entry of an object list becomes "{oa{sa{sv}}}".
    const std::string array = std::string("{") + entry + "}";
    int r = sd_bus_message_enter_container(message, SD_BUS_TYPE_ARRAY, array.c_str());
    if (r < 0) {
        return r;
    }
    // A positive result means that another entry was opened, zero that the array is at its end,
    // and a negative one an error. An error leaves the entries read so far in the map; a repeated
    // key keeps the last value.
    while ((r = sd_bus_message_enter_container(message, SD_BUS_TYPE_DICT_ENTRY, entry)) > 0) {
        const char* key = nullptr;
        r = sd_bus_message_read_basic(message, keyType, &key);
        if (r < 0) {
            return r;
        }
        typename Map::mapped_type value;
        r = readEntry(message, &value);
        if (r < 0) {
            return r;
        }
        (*out)[key] = std::move(value);
        // The entry must be closed before the next can be opened.
        r = sd_bus_message_exit_container(message);
        if (r < 0) {
            return r;
        }
    }
    if (r < 0) {
        return r;
    }
    return sd_bus_message_exit_container(message);
}

} // namespace

int BluezMessage::readProperties(sd_bus_message* message, BluezProperties* out) {
    // The three readers differ only in key type, entry type and the reader for the level below.
    return readDictionary(message, 's', "sv", out, &BluezMessage::readValue);
}

int BluezMessage::readInterfaces(sd_bus_message* message, BluezInterfaces* out) {
    return readDictionary(message, 's', "sa{sv}", out, &BluezMessage::readProperties);
}

int BluezMessage::readObjects(sd_bus_message* message, BluezObjects* out) {
    return readDictionary(message, 'o', "oa{sa{sv}}", out, &BluezMessage::readInterfaces);
}

bool BluezMessage::isError(sd_bus_message* reply) {
    // A null reply counts as an error, so callers can use this one test for a failed call and for
    // no reply at all.
    return reply == nullptr || sd_bus_message_is_method_error(reply, nullptr) > 0;
}

std::string BluezMessage::errorText(sd_bus_message* reply) {
    if (reply == nullptr) {
        return "no connection to BlueZ";
    }
    const sd_bus_error* error = sd_bus_message_get_error(reply);
    if (error == nullptr) {
        return "no error";
    }
    std::string text = error->name != nullptr ? error->name : "unnamed error";
    if (error->message != nullptr && error->message[0] != '\0') {
        text += ": ";
        text += error->message;
    }
    return text;
}

// The null case has to come before the error is fetched from the reply. An error without a name,
// or with one not listed here, becomes ProtocolError.
GattCommunicationStatus BluezMessage::statusOf(sd_bus_message* reply) {
    if (!isError(reply)) {
        return GattCommunicationStatus::Success;
    }
    if (reply == nullptr) {
        return GattCommunicationStatus::Unreachable;
    }
    const sd_bus_error* error = sd_bus_message_get_error(reply);
    const char* name = error != nullptr ? error->name : nullptr;
    if (name == nullptr) {
        return GattCommunicationStatus::ProtocolError;
    }
    // Tested before the general D-Bus prefix below, which AccessDenied also begins with and which
    // would turn it into Unreachable.
    if (std::strcmp(name, "org.bluez.Error.NotPermitted") == 0 ||
        std::strcmp(name, "org.bluez.Error.NotAuthorized") == 0 ||
        std::strcmp(name, "org.freedesktop.DBus.Error.AccessDenied") == 0) {
        return GattCommunicationStatus::AccessDenied;
    }
    // The device, its object or BlueZ itself is not there (any more).
    if (std::strcmp(name, "org.bluez.Error.NotConnected") == 0 ||
        std::strcmp(name, "org.bluez.Error.DoesNotExist") == 0 ||
        startsWith(name, "org.freedesktop.DBus.Error.")) {
        return GattCommunicationStatus::Unreachable;
    }
    return GattCommunicationStatus::ProtocolError;
}

bool BluezMessage::parseAddress(const std::string& text, uint64_t* address) {
    if (text.size() != 17) {
        return false;
    }
    uint64_t value = 0;
    // Pair i starts at position 3 * i, and the colon after it is required for all but the last.
    // The first pair ends up highest, so "AA:BB:CC:DD:EE:FF" gives 0xAABBCCDDEEFF.
    for (size_t i = 0; i < 6; ++i) {
        uint64_t byte = 0;
        if (!hexNumber(text, i * 3, 2, &byte) || (i < 5 && text[i * 3 + 2] != ':')) {
            return false;
        }
        value = (value << 8) | byte;
    }
    *address = value;
    return true;
}

bool BluezMessage::parseUuid(const std::string& text, Guid* uuid) {
    // The length test comes first, as it makes the fixed positions used below valid. Braces around
    // the UUID are not accepted.
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
        text[23] != '-') {
        return false;
    }
    uint64_t a = 0;
    uint64_t b = 0;
    uint64_t c = 0;
    uint64_t d = 0;
    uint64_t e = 0;
    if (!hexNumber(text, 0, 8, &a) || !hexNumber(text, 9, 4, &b) || !hexNumber(text, 14, 4, &c) ||
        !hexNumber(text, 19, 4, &d) || !hexNumber(text, 24, 12, &e)) {
        return false;
    }
    Guid out;
    out.data1 = static_cast<uint32_t>(a);
    out.data2 = static_cast<uint16_t>(b);
    out.data3 = static_cast<uint16_t>(c);
    // The last two groups are stored byte by byte in the order they are written. For
    // "8000-00805f9b34fb" the bytes are 80 00 and then 00 80 5f 9b 34 fb; the shift falls from 40
    // to 0 to take the highest byte first.
    out.data4[0] = static_cast<uint8_t>(d >> 8);
    out.data4[1] = static_cast<uint8_t>(d);
    for (int i = 0; i < 6; ++i) {
        out.data4[2 + i] = static_cast<uint8_t>(e >> (8 * (5 - i)));
    }
    *uuid = out;
    return true;
}

std::string BluezMessage::uuidText(const Guid& uuid) {
    // Room for 36 characters and the terminator. The digits are lower case and padded with zeros,
    // which code that compares UUIDs as text depends on.
    char text[37] = {};
    std::snprintf(text, sizeof(text), "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  uuid.data1, uuid.data2, uuid.data3, uuid.data4[0], uuid.data4[1], uuid.data4[2],
                  uuid.data4[3], uuid.data4[4], uuid.data4[5], uuid.data4[6], uuid.data4[7]);
    return text;
}

} // namespace iotBtWindows::ble::bluez
