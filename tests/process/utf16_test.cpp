#include "process/utf16.h"

#include <gtest/gtest.h>

namespace title1 {
namespace {

struct TextPair {
    const char* what;
    std::u16string utf16;
    std::string utf8;
};

TEST(Utf16, ConvertsBothWays) {
    const TextPair pairs[] = {
        {"empty", u"", ""},
        {"ASCII with a drive", u"C:\\out\\show.gif", "C:\\out\\show.gif"},
        {"Cyrillic, two bytes each", u"ТУРУМУТ.png",
         "\xD0\xA2\xD0\xA3\xD0\xA0\xD0\xA3\xD0\x9C\xD0\xA3\xD0\xA2.png"},
        {"three bytes", u"\u20AC", "\xE2\x82\xAC"},
        {"last of the basic plane", u"\uFFFF", "\xEF\xBF\xBF"},
        {"a surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"the last code point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
    };
    for (const TextPair& pair : pairs) {
        EXPECT_EQ(utf8FromUtf16(pair.utf16), pair.utf8) << pair.what;
        EXPECT_EQ(utf16FromUtf8(pair.utf8), pair.utf16) << pair.what;
    }
}

TEST(Utf16, RefusesWhatTheOtherSideCannotHold) {
    const std::u16string badUtf16[] = {
        {u'a', char16_t{0xD800}},              // a high surrogate at the end
        {char16_t{0xD800}, u'a'},              // followed by no low one
        {char16_t{0xDC00}},                    // a low surrogate alone
        {char16_t{0xD83D}, char16_t{0xD83D}},  // two high ones
    };
    for (const auto& text : badUtf16) EXPECT_FALSE(utf8FromUtf16(text).has_value());

    const std::string badUtf8[] = {
        "\x80",              // a continuation byte first
        "\xC3",              // cut short
        "\xC3\x28",          // no continuation
        "\xC0\xAF",          // overlong '/'
        "\xE0\x80\xAF",      // overlong, three bytes
        "\xED\xA0\x80",      // an encoded surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xFF",              // never a lead byte
    };
    for (const auto& text : badUtf8) EXPECT_FALSE(utf16FromUtf8(text).has_value()) << text;
}

}  // namespace
}  // namespace title1
