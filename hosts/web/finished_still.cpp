#include "hosts/web/finished_still.h"

#include <string>
#include <variant>

#include "hosts/headless/run_title.h"
#include "hosts/web/canvas_screen.h"

namespace title1 {
namespace {

constexpr std::string_view heldPhase = "holdPicture";

// Notes when the title starts holding its finished picture.
class HoldWatch final : public TraceSink {
  public:
    bool holding = false;
    void record(const TraceRecord& record) override {
        if (record.op != "phase") return;
        for (const auto& [name, value] : record.fields) {
            const auto* text = std::get_if<std::string>(&value);
            if (name == "name" && text != nullptr && *text == heldPhase) holding = true;
        }
    }
};

// Thrown out of the run once the picture is taken: the rest of the show is not needed.
struct PictureTaken {};

class FirstHeldFrame final : public FrameSink {
  public:
    FirstHeldFrame(const HoldWatch& watch, std::vector<std::uint32_t>& rgba)
        : watch_(watch), rgba_(rgba) {}
    bool wantsFrame(std::int64_t, EmuTime) override { return watch_.holding; }
    void frameCompleted(const Frame& frame) override {
        rgba_.resize(frame.rgb.size());
        for (std::size_t i = 0; i < frame.rgb.size(); ++i) rgba_[i] = toCanvasPixel(frame.rgb[i]);
        throw PictureTaken{};
    }

  private:
    const HoldWatch& watch_;
    std::vector<std::uint32_t>& rgba_;
};

}  // namespace

std::vector<std::uint32_t> finishedPicture(const CostTable& costs) {
    std::vector<std::uint32_t> rgba;
    HoldWatch watch;
    FirstHeldFrame sink(watch, rgba);
    RunOptions options;
    options.costs = costs;
    options.trace = &watch;
    options.frames = &sink;
    try {
        runTitle(options);
    } catch (const PictureTaken&) {
        // the picture is in rgba
    }
    return rgba;
}

}  // namespace title1
