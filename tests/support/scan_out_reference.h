// Test support: the show played in-process with the same costs and keys as a title1-capture
// command, to tell what the screen showed at given emulated instants: the frame current at an
// instant is the last one completed at or before it (the first frame before it completes).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hosts/headless/run_title.h"
#include "record/keys/key_spec.h"
#include "record/trace/summary.h"

namespace title1::recording_test {

// FNV-1a over a picture's pixels.
template <typename Pixels>
std::uint64_t pictureHash(const Pixels& pixels) {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint32_t p : pixels) hash = (hash ^ p) * 1099511628211ull;
    return hash;
}

using ScreenRgb = std::array<std::uint32_t, screenWidth * screenHeight>;

// For each instant, the hash of the frame current then; for the instants asked to keep, the
// frame itself.
class CurrentFrames : public FrameSink {
  public:
    CurrentFrames(std::vector<EmuTime> instants, std::vector<EmuTime> kept)
        : instants_(std::move(instants)),
          kept_(std::move(kept)),
          hashes_(instants_.size()),
          keptFrames_(kept_.size()) {}

    bool wantsFrame(std::int64_t index, EmuTime completesAt) override {
        const EmuTime until = frameCompleteInstant(index + 1);
        auto covers = [&](const std::vector<EmuTime>& list) {
            for (EmuTime t : list) {
                if ((index == 0 || t >= completesAt) && t < until) return true;
            }
            return false;
        };
        return covers(instants_) || covers(kept_);
    }
    void frameCompleted(const Frame& frame) override {
        const std::uint64_t hash = pictureHash(frame.rgb);
        for (std::size_t i = 0; i < instants_.size(); ++i) {
            if (frame.index == 0 || instants_[i] >= frame.completedAt) hashes_[i] = hash;
        }
        for (std::size_t i = 0; i < kept_.size(); ++i) {
            if ((frame.index == 0 || kept_[i] >= frame.completedAt) &&
                kept_[i] < frameCompleteInstant(frame.index + 1)) {
                keptFrames_[i] = std::make_shared<Frame>(frame);
            }
        }
    }

    const std::vector<std::uint64_t>& hashes() const { return hashes_; }
    const Frame& kept(std::size_t i) const { return *keptFrames_[i]; }

  private:
    std::vector<EmuTime> instants_, kept_;
    std::vector<std::uint64_t> hashes_;
    std::vector<std::shared_ptr<const Frame>> keptFrames_;
};

inline RunOptions runOptionsFor(const std::vector<std::string>& keySpecs) {
    RunOptions options;
    for (const std::string& spec : keySpecs) options.keys.push_back(parseKeySpec(spec));
    return options;
}

// The phases' start instants of a run, by name.
inline std::map<std::string, EmuTime> phaseStarts(RunOptions options, EmuTime* duration) {
    PhaseLog phases;
    options.trace = &phases;
    const RunResult result = runTitle(options);
    *duration = result.duration;
    std::map<std::string, EmuTime> starts;
    for (const PhaseLog::Entry& entry : phases.phases()) starts[entry.name] = entry.start;
    return starts;
}

}  // namespace title1::recording_test
