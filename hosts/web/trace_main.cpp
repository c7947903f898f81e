// title1-web-trace: the web build's virtual PC and sequence run headless under node, printing
// the run's trace as JSON Lines on stdout, in the format of title1-capture --trace, so that the
// two builds can be compared byte for byte.
//
// Usage: node title1-web-trace.js [--key NAME[+MOD...]@SECONDS]... [--loops-per-second N]
#include <charconv>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "hosts/headless/pass_cost.h"
#include "hosts/headless/run_title.h"
#include "record/keys/key_spec.h"
#include "record/trace/trace_writer.h"

namespace {

std::int64_t parseLoops(std::string_view text) {
    std::int64_t value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > title1::maxLoopsPerSecond) {
        throw std::invalid_argument("--loops-per-second wants a whole number 0-1000000");
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    title1::RunOptions options;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string_view arg = argv[i];
            if (i + 1 >= argc) throw std::invalid_argument(std::string(arg) + " needs a value");
            const std::string_view value = argv[++i];
            if (arg == "--key") {
                options.keys.push_back(title1::parseKeySpec(value));
            } else if (arg == "--loops-per-second") {
                options.costs = title1::costsForLoopsPerSecond(parseLoops(value));
            } else {
                throw std::invalid_argument("unknown option " + std::string(arg));
            }
        }
    } catch (const std::invalid_argument& error) {
        std::cerr << "title1-web-trace: " << error.what() << "\n";
        return 2;
    }
    title1::JsonLinesTrace trace(std::cout);
    options.trace = &trace;
    const title1::RunResult run = title1::runTitle(options);
    std::cout.flush();
    return run.exitStatus;
}
