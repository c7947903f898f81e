// The one way the project writes JSON: --summary, --stats and the trace's lines. Compact, with no
// spaces, keys in the order they are written. Numbers are whole numbers, doubles with six
// significant digits (null when not finite), or exact emulated seconds; strings are UTF-8 with
// only what JSON requires escaped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/emu_time.h"

namespace title1 {

// A JSON string literal of UTF-8 text.
std::string jsonString(std::string_view text);
// Emulated seconds with up to nine decimals, always with a decimal point ("0.0", "0.00505").
std::string jsonSeconds(EmuTime t);

// Writes one JSON value, depth first: each value inside an object follows its key(). Commas
// are placed by the writer.
class JsonWriter {
  public:
    JsonWriter& beginObject() { return open('{'); }
    JsonWriter& endObject() { return close('}'); }
    JsonWriter& beginArray() { return open('['); }
    JsonWriter& endArray() { return close(']'); }
    JsonWriter& key(std::string_view name);

    JsonWriter& value(std::int64_t number);
    JsonWriter& value(int number) { return value(std::int64_t{number}); }
    JsonWriter& value(std::size_t number);
    JsonWriter& value(double number);
    JsonWriter& value(bool flag);
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& seconds(EmuTime t);
    JsonWriter& null();

    // key(name) and value(v) in one.
    template <typename T>
    JsonWriter& field(std::string_view name, const T& v) {
        key(name);
        return value(v);
    }

    const std::string& text() const { return text_; }
    std::string take() { return std::move(text_); }

  private:
    JsonWriter& open(char bracket);
    JsonWriter& close(char bracket);
    void beforeValue();

    std::string text_;
    std::vector<bool> firstInLevel_;  // per open object or array: nothing in it yet
    bool afterKey_ = false;
};

}  // namespace title1
