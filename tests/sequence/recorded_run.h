// Test support: runs the title on a fresh virtual PC and keeps every trace record, with a copy
// of the display taken as each phase starts and at the exit.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "hosts/headless/pass_cost.h"
#include "platform/virtual_pc.h"
#include "sequence/title_sequence.h"

namespace title1::testing {

struct Snapshot {
    std::string phase;  // the phase starting, or "exit"
    Display display;
};

struct RecordedRun : TraceSink {
    explicit RecordedRun(const CostTable& costs = periodMachine, std::vector<ScriptedKey> keys = {})
        : pc(costs) {
        pc.setTraceSink(this);
        pc.scheduleKeys(std::move(keys));
        TitleSequence sequence(pc);
        exitStatus = sequence.run();
        loopsPerSecond = sequence.state().loopsPerSecond;
    }

    void record(const TraceRecord& r) override {
        records.push_back({std::string(r.op), r.at, r.polls, {}});
        for (const auto& [key, value] : r.fields) {
            records.back().fields.push_back({std::string(key), value});
        }
        if (r.op == "phase")
            snapshots.push_back({std::get<std::string>(r.fields[0].second), pc.display()});
        if (r.op == "exit") snapshots.push_back({"exit", pc.display()});
    }

    struct Record {
        std::string op;
        EmuTime at;
        std::int64_t polls;
        std::vector<std::pair<std::string, TraceValue>> fields;

        std::int64_t integer(const std::string& key) const {
            for (const auto& [k, v] : fields) {
                if (const auto* n = std::get_if<std::int64_t>(&v); k == key && n) return *n;
            }
            return -1;
        }
        std::string text(const std::string& key) const {
            for (const auto& [k, v] : fields) {
                if (const auto* t = std::get_if<std::string>(&v); k == key && t) return *t;
            }
            return {};
        }
    };

    std::vector<std::string> phaseNames() const {
        std::vector<std::string> names;
        for (const Record& r : records) {
            if (r.op == "phase") names.push_back(r.text("name"));
        }
        return names;
    }

    // The records from the start of the n-th run of a phase to the start of the next phase.
    std::vector<Record> phaseRecords(const std::string& name, int occurrence = 0) const {
        std::vector<Record> out;
        bool inside = false;
        int seen = 0;
        for (const Record& r : records) {
            if (r.op == "phase") {
                if (inside) break;
                inside = r.text("name") == name && seen++ == occurrence;
                continue;
            }
            if (inside) out.push_back(r);
        }
        return out;
    }

    // Polls made by a phase: from its start to the next phase's start or the exit.
    std::int64_t phasePolls(const std::string& name) const {
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (records[i].op != "phase" || records[i].text("name") != name) continue;
            for (std::size_t j = i + 1; j < records.size(); ++j) {
                if (records[j].op == "phase" || records[j].op == "exit") {
                    return records[j].polls - records[i].polls;
                }
            }
        }
        return -1;
    }

    // The instants a phase started and ended, in an unskipped run.
    std::pair<EmuTime, EmuTime> phaseWindow(const std::string& name) const {
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (records[i].op != "phase" || records[i].text("name") != name) continue;
            for (std::size_t j = i + 1; j < records.size(); ++j) {
                if (records[j].op == "phase" || records[j].op == "exit") {
                    return {records[i].at, records[j].at};
                }
            }
        }
        return {-1, -1};
    }

    // The display as the named phase started (that is, as the phase before it left it).
    const Display& displayAt(const std::string& phase) const {
        return std::find_if(snapshots.begin(), snapshots.end(),
                            [&](const Snapshot& s) { return s.phase == phase; })
            ->display;
    }

    VirtualPc pc;
    int exitStatus = -1;
    Single loopsPerSecond = 0;
    std::vector<Record> records;
    std::vector<Snapshot> snapshots;
};

inline std::vector<std::string> allPhaseNames() {
    std::vector<std::string> names;
    names.reserve(titlePhases.size());
    for (const PhaseEntry& p : titlePhases) names.emplace_back(p.name);
    return names;
}

inline ScriptedKey keyAt(EmuTime at, std::uint8_t scanCode = scan::esc,
                         std::uint8_t shiftState = 0) {
    return {at, {scanCode, shiftState}};
}

}  // namespace title1::testing
