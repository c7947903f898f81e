// What the virtual PC reports of itself, in order: every service call with the integer
// arguments actually handed to it, and the happenings (phases, keys, timer events, transfers,
// the exit, errors). Recorders turn these into files; nothing here formats them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/emu_time.h"

namespace title1 {

using TraceValue = std::variant<std::int64_t, bool, std::string>;

struct TraceRecord {
    std::string_view op;
    EmuTime at = 0;
    std::int64_t polls = 0;  // pollEvents calls so far
    std::vector<std::pair<std::string_view, TraceValue>> fields;
};

class TraceSink {
  public:
    virtual ~TraceSink() = default;
    virtual void record(const TraceRecord& record) = 0;
};

}  // namespace title1
