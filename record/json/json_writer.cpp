/*
 * Builds JSON text by appending to one string, with no tree in between. Every value, key and
 * opening bracket first passes through beforeValue(), which decides on the comma from a stack
 * holding one flag per open level. A key sets afterKey_, so that the value after it takes no
 * comma.
 */
#include "record/json/json_writer.h"

#include <cmath>
#include <cstdio>

namespace title1 {

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                // The cast keeps UTF-8 bytes from 0x80 up out of this branch where char is signed.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

std::string jsonSeconds(EmuTime t) {
    const std::int64_t ns = toWholeNs(t);
    std::string text = std::to_string(ns / 1'000'000'000);
    text += '.';
    // The added 1 keeps the leading zeros: 5,050,000 ns gives "1005050000", then "005050000", and
    // trimmed "00505". One digit always stays, so a whole second ends in ".0".
    std::string fraction = std::to_string(1'000'000'000 + ns % 1'000'000'000).substr(1);
    while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
    text += fraction;
    return text;
}

void JsonWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!firstInLevel_.empty()) {
        if (!firstInLevel_.back()) text_ += ',';
        firstInLevel_.back() = false;
    }
}

JsonWriter& JsonWriter::open(char bracket) {
    // Must come before the push: the comma belongs to the enclosing level, whose flag this clears.
    beforeValue();
    text_ += bracket;
    firstInLevel_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::close(char bracket) {
    text_ += bracket;
    firstInLevel_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    beforeValue();
    text_ += jsonString(name);
    text_ += ':';
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::int64_t number) {
    beforeValue();
    text_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(std::size_t number) {
    beforeValue();
    text_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(double number) {
    // null() places its own comma, so this returns before beforeValue() is called here.
    if (!std::isfinite(number)) return null();
    beforeValue();
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.6g", number);
    text_ += digits;
    return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
    beforeValue();
    text_ += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    beforeValue();
    text_ += jsonString(text);
    return *this;
}

JsonWriter& JsonWriter::seconds(EmuTime t) {
    beforeValue();
    text_ += jsonSeconds(t);
    return *this;
}

JsonWriter& JsonWriter::null() {
    beforeValue();
    text_ += "null";
    return *this;
}

}  // namespace title1
