// The one JSON writer: strings, exact seconds, numbers and the commas between nested values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "record/json/json_writer.h"

namespace title1 {
namespace {

TEST(JsonSeconds, WholeNanosecondsWithAtLeastOneDecimal) {
    const struct {
        EmuTime t;
        std::string_view expected;
    } cases[] = {
        {0, "0.0"},
        {microseconds(5050), "0.00505"},
        {seconds(1), "1.0"},
        {nanoseconds(1), "0.000000001"},
        {nanoseconds(1) + unitsPerNs - 1, "0.000000001"},  // parts of a ns are dropped
        {unitsPerNs - 1, "0.0"},
        {nanoseconds(2'971'502'500), "2.9715025"},
        {seconds(12'345) + nanoseconds(10), "12345.00000001"},
        {seconds(100'000), "100000.0"},
    };
    for (const auto& c : cases) { EXPECT_EQ(jsonSeconds(c.t), c.expected) << c.t; }
}

TEST(JsonString, EscapesWhatJsonRequiresAndPassesUtf8) {
    const struct {
        std::string_view text;
        std::string_view expected;
    } cases[] = {
        {"", R"("")"},
        {"plain text", R"("plain text")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(a\b)", R"("a\\b")"},
        {"line\nnext", R"("line\nnext")"},
        {"tab\there", R"("tab\u0009here")"},
        {"\x01\x1f", R"("\u0001\u001f")"},
        {std::string_view("a\0b", 3), R"("a\u0000b")"},
        {"п.Ясень", "\"п.Ясень\""},
        {"€ 😀", "\"€ 😀\""},
    };
    for (const auto& c : cases) { EXPECT_EQ(jsonString(c.text), c.expected); }
}

// The comma state has to survive nesting: "list" needs one after the empty array closes, and null
// needs one after the inner object closes, but a value right after its key or an opening bracket
// gets none.
TEST(JsonWriter, CommasOnlyBetweenValuesAtEveryDepth) {
    JsonWriter json;
    json.beginObject()
        .field("a", 1)
        .key("empty")
        .beginArray()
        .endArray()
        .key("list")
        .beginArray()
        .value(std::int64_t{-2})
        .beginObject()
        .field("x", true)
        .endObject()
        .null()
        .endArray()
        .key("inner")
        .beginObject()
        .field("text", "a\"b")
        .key("t")
        .seconds(milliseconds(1500))
        .endObject()
        .endObject();
    EXPECT_EQ(json.text(),
              R"({"a":1,"empty":[],"list":[-2,{"x":true},null],"inner":{"text":"a\"b","t":1.5}})");
}

// Six significant digits, not six decimals: 1234567 becomes 1.23457e+06. JSON has no notation for
// infinity or NaN, hence null.
TEST(JsonWriter, DoublesWithSixDigitsAndNonFiniteAsNull) {
    const struct {
        double number;
        std::string_view expected;
    } cases[] = {
        {0.0, "0"},
        {0.01, "0.01"},
        {-0.00123456789, "-0.00123457"},
        {1234567.0, "1.23457e+06"},
        {std::numeric_limits<double>::infinity(), "null"},
        {std::nan(""), "null"},
    };
    for (const auto& c : cases) {
        // A new writer for each number, so that no text carries over from the case before.
        JsonWriter json;
        json.beginArray().value(c.number).endArray();
        std::string expected = "[";
        expected += c.expected;
        expected += ']';
        EXPECT_EQ(json.text(), expected) << c.number;
    }
}

}  // namespace
}  // namespace title1
