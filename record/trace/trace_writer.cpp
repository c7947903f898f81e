/*
 * Turns each trace record into a line of JSON on a stream that must outlive the recorder.
 */
#include "record/trace/trace_writer.h"

#include <variant>

#include "record/json/json_writer.h"

namespace title1 {

void JsonLinesTrace::record(const TraceRecord& record) {
    JsonWriter line;
    line.beginObject()
        .field("op", record.op)
        .field("t", toWholeNs(record.at))
        .field("polls", record.polls);
    for (const auto& [key, value] : record.fields) {
        line.key(key);
        // The generic lambda hands value() the field as whichever type the variant holds.
        std::visit([&line](const auto& v) { line.value(v); }, value);
    }
    line.endObject();
    out_ << line.text() << '\n';
}

}  // namespace title1
