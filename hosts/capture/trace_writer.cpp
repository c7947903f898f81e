/*
 * Formats trace records as JSON text, one line each, with the string and seconds helpers that the
 * run summary also uses. Each line is built whole in memory and then sent to the stream in one
 * insertion.
 */
#include "hosts/capture/trace_writer.h"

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
    // Adding 1'000'000'000 keeps the leading zeros, and substr drops the added 1: 5,050,000 ns
    // gives "1005050000", then "005050000", and without its trailing zeros "00505". One digit is
    // kept, so whole seconds end in ".0".
    std::string fraction = std::to_string(1'000'000'000 + ns % 1'000'000'000).substr(1);
    while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
    text += fraction;
    return text;
}

void JsonLinesTrace::record(const TraceRecord& record) {
    // Built by appending only: GCC 12 at -O3 misreports `"literal" + std::string` as an
    // overlapping copy (-Wrestrict).
    std::string line = "{\"op\":";
    line += jsonString(record.op);
    line += ",\"t\":";
    line += std::to_string(toWholeNs(record.at));
    line += ",\"polls\":";
    line += std::to_string(record.polls);
    for (const auto& [key, value] : record.fields) {
        line += ',';
        line += jsonString(key);
        line += ':';
        if (const auto* number = std::get_if<std::int64_t>(&value)) {
            line += std::to_string(*number);
        } else if (const auto* flag = std::get_if<bool>(&value)) {
            line += *flag ? "true" : "false";
        } else {
            // Neither an integer nor a flag, so the value has to be a string; std::get throws for
            // any other type.
            line += jsonString(std::get<std::string>(value));
        }
    }
    line += "}\n";
    out_ << line;
}

}  // namespace title1
