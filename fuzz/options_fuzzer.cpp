// The title1-capture command line: any list of arguments either parses or is refused with an
// OptionError whose message is one line; nothing else may come out of the parser.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/capture/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    // The arguments are the input split at its NUL bytes, as argv holds them.
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    std::vector<std::string_view> args;
    for (std::size_t start = 0; start <= text.size();) {
        const auto end = std::min(text.find('\0', start), text.size());
        args.emplace_back(text.data() + start, end - start);
        start = end + 1;
    }
    try {
        const title1::CaptureOptions options = title1::parseOptions(args);
        for (const title1::ScriptedKey& key : options.keys) {
            if (key.at < 0 || key.at > title1::seconds(100'000)) std::abort();
        }
    } catch (const title1::OptionError& error) {
        // The message echoes arguments; a newline in it that no argument brought is a fault.
        const bool argumentHasNewline = std::any_of(
            args.begin(), args.end(),
            [](std::string_view arg) { return arg.find('\n') != std::string_view::npos; });
        if (!argumentHasNewline &&
            std::string_view(error.what()).find('\n') != std::string_view::npos) {
            std::abort();
        }
    }
    return 0;
}
