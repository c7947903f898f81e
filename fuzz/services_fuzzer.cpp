// Drives the virtual PC's display and event services with random sequences of calls and
// arguments: NaN, infinities, huge, negative and fractional numbers, block buffers too small or
// with made-up headers, keys in every shift state. Every call must either do what the services
// promise or end with "Illegal function call"; the sanitizers catch undefined behaviour and any
// read or write outside the screen, the palette or the caller's buffer.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "platform/virtual_pc.h"

namespace {

using namespace title1;
using Number = VirtualPc::Number;

// A broken promise: stop with the fuzzer's crash report.
void require(bool condition) {
    if (!condition) std::abort();
}

Number number(FuzzedDataProvider& data) {
    constexpr Number inf = std::numeric_limits<Number>::infinity();
    static constexpr std::array<Number, 24> edges = {
        0,      1,     -1,       0.5L,     1.5L,  2.5L,
        -0.5L,  63,    64,       255,      256,   319,
        320,    199,   200,      0x3F3F3F, 1e18L, 9e18L,
        -9e18L, 1e30L, -1e4000L, inf,      -inf,  std::numeric_limits<Number>::quiet_NaN()};
    switch (data.ConsumeIntegralInRange(0, 3)) {
        case 0:
            return edges[data.ConsumeIntegralInRange<std::size_t>(0, edges.size() - 1)];
        case 1:
            return data.ConsumeIntegralInRange(-400, 400);
        case 2:
            return data.ConsumeIntegralInRange(-400, 400) + 0.5L;
        default:
            return data.ConsumeFloatingPoint<double>();
    }
}

// What the traps promised so far: each trap transfers at most once until it is disabled.
struct TrapBook {
    std::array<bool, 26> transferred{};
    std::array<int, 26> continuation{};
};

int trapIndex(std::int64_t slot) {
    return slot >= firstUserKeySlot && slot <= lastUserKeySlot ? static_cast<int>(slot) : -1;
}

std::int64_t nearest(Number value) {
    return roundHalfEven(value);
}

bool between(std::int64_t v, std::int64_t low, std::int64_t high) {
    return v >= low && v <= high;
}

bool onScreen(std::int64_t x, std::int64_t y) {
    return between(x, 0, screenWidth - 1) && between(y, 0, screenHeight - 1);
}

// Pixel i of a block: four to an element after the header, the first in the lowest byte.
std::uint8_t blockPixel(const std::vector<std::uint32_t>& buffer, std::int64_t i) {
    return static_cast<std::uint8_t>(buffer.at(1 + i / 4) >> (8 * (i % 4)));
}

void checkScreenState(const VirtualPc& pc) {
    const Display& display = pc.display();
    require(between(display.textRow(), 1, textRows));
    require(between(display.textColumn(), 1, textColumns + 1));
    require(between(display.textColor(), 0, 255));
    require(pc.traps().queueLength() <= lastUserKeySlot - firstUserKeySlot + 2);
    for (const Rgb666& c : display.palette()) require(c.red <= 63 && c.green <= 63 && c.blue <= 63);
}

void oneCall(VirtualPc& pc, FuzzedDataProvider& data, std::vector<std::uint32_t>& buffer,
             TrapBook& book) {
    const Display& display = pc.display();
    switch (data.ConsumeIntegralInRange(0, 20)) {
        case 0:
            pc.setGraphicsMode();
            break;
        case 1: {
            const Number attr = number(data), color = number(data);
            pc.setPaletteEntry(attr, color);
            const auto c = nearest(color);
            const Rgb666 expected{static_cast<std::uint8_t>(c & 0xFF),
                                  static_cast<std::uint8_t>((c >> 8) & 0xFF),
                                  static_cast<std::uint8_t>(c >> 16)};
            require(display.palette()[nearest(attr)] == expected);
            break;
        }
        case 2:
            pc.resetPalette();
            break;
        case 3:
            pc.setTextColor(number(data));
            break;
        case 4:
            pc.locateText(number(data), number(data));
            break;
        case 5:
            pc.printLine(data.ConsumeRandomLengthString(120));
            break;
        case 6: {
            const Number x = number(data), y = number(data), attr = number(data);
            pc.setPixel(x, y, attr);
            const auto px = nearest(x), py = nearest(y);
            if (onScreen(px, py)) {
                require(display.attributeAt(static_cast<int>(px), static_cast<int>(py)) ==
                        (nearest(attr) & 0xFF));
            }
            break;
        }
        case 7:
            pc.drawBox(number(data), number(data), number(data), number(data), number(data));
            break;
        case 8: {
            const Number x1 = number(data), y1 = number(data), x2 = number(data), y2 = number(data),
                         attr = number(data);
            pc.fillBox(x1, y1, x2, y2, attr);
            // Filled: the corners of the part on the screen hold the attribute.
            const auto left = std::max<std::int64_t>(std::min(nearest(x1), nearest(x2)), 0);
            const auto right = std::min<std::int64_t>(std::max(nearest(x1), nearest(x2)), 319);
            const auto top = std::max<std::int64_t>(std::min(nearest(y1), nearest(y2)), 0);
            const auto bottom = std::min<std::int64_t>(std::max(nearest(y1), nearest(y2)), 199);
            if (left <= right && top <= bottom) {
                for (const auto& [x, y] : {std::pair{left, top}, std::pair{right, bottom}}) {
                    require(display.attributeAt(static_cast<int>(x), static_cast<int>(y)) ==
                            (nearest(attr) & 0xFF));
                }
            }
            break;
        }
        case 9: {
            // A fresh buffer of any size: a block too large for it must be refused.
            buffer.assign(data.ConsumeIntegralInRange<std::size_t>(0, 1600), 0);
            const Number x1 = number(data), y1 = number(data), x2 = number(data), y2 = number(data);
            pc.captureBlock(x1, y1, x2, y2, buffer);
            // Taken: both corners are on the screen, and the block is what the screen shows.
            const auto left = std::min(nearest(x1), nearest(x2)),
                       top = std::min(nearest(y1), nearest(y2));
            const auto width = std::abs(nearest(x2) - nearest(x1)) + 1,
                       height = std::abs(nearest(y2) - nearest(y1)) + 1;
            require(onScreen(nearest(x1), nearest(y1)) && onScreen(nearest(x2), nearest(y2)));
            require((buffer[0] & 0xFFFF) == width && (buffer[0] >> 16) == height);
            for (std::int64_t i = 0; i < width * height; ++i) {
                require(blockPixel(buffer, i) ==
                        display.attributeAt(static_cast<int>(left + i % width),
                                            static_cast<int>(top + i / width)));
            }
            break;
        }
        case 10: {
            // Sometimes a made-up header, as a stray buffer would have.
            if (!buffer.empty() && data.ConsumeBool()) {
                const auto width = data.ConsumeIntegralInRange<std::uint32_t>(0, 400);
                const auto height = data.ConsumeIntegralInRange<std::uint32_t>(0, 250);
                buffer[0] = data.ConsumeBool() ? data.ConsumeIntegral<std::uint32_t>()
                                               : width | height << 16;
            }
            const Number x = number(data), y = number(data);
            pc.pasteBlock(x, y, buffer);
            // Pasted: the whole block lies on the screen and shows there, attribute 0 included.
            require(!buffer.empty());
            const std::int64_t width = buffer[0] & 0xFFFF, height = buffer[0] >> 16;
            const auto left = nearest(x), top = nearest(y);
            require(onScreen(left, top) && left + width <= screenWidth &&
                    top + height <= screenHeight);
            for (std::int64_t i = 0; i < width * height; ++i) {
                require(blockPixel(buffer, i) ==
                        display.attributeAt(static_cast<int>(left + i % width),
                                            static_cast<int>(top + i / width)));
            }
            break;
        }
        case 11:
            pc.defineUserKey(number(data), number(data), number(data));
            break;
        case 12: {
            const Number slot = number(data);
            const int id = data.ConsumeIntegralInRange(1, 1000);
            pc.onKeyTrap(slot, Continuation{id});
            book.continuation[trapIndex(nearest(slot))] = id;
            break;
        }
        case 13:
            pc.enableKeyTrap(number(data));
            break;
        case 14: {
            const Number slot = number(data);
            pc.disableKeyTrap(slot);
            book.transferred[trapIndex(nearest(slot))] = false;
            break;
        }
        case 15: {
            const Number period = number(data);
            const int id = data.ConsumeIntegralInRange(1, 1000);
            pc.onTimerTrap(period, Continuation{id});
            book.continuation[timerTrap] = id;
            break;
        }
        case 16:
            pc.enableTimerTrap();
            break;
        case 17:
            pc.disableTimerTrap();
            book.transferred[timerTrap] = false;
            break;
        case 18:
            pc.pressKeyNow(
                {data.ConsumeIntegral<std::uint8_t>(), data.ConsumeIntegral<std::uint8_t>()});
            break;
        case 19:
            pc.exitProgram(data.ConsumeIntegralInRange(0, 255));
            break;
        default: {
            const int polls = data.ConsumeIntegralInRange(1, 3000);
            for (int i = 0; i < polls; ++i) {
                try {
                    pc.pollEvents();
                } catch (const Transfer& transfer) {
                    const int trap = transfer.trap;
                    require(trap == timerTrap || trapIndex(trap) >= 0);
                    require(!book.transferred[trap]);
                    require(transfer.continuation.id == book.continuation[trap]);
                    book.transferred[trap] = true;
                }
            }
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    // Pass costs from the smallest unit to a few frames, so that polls cross timer ticks, frame
    // ends and scripted keys at every spacing.
    CostTable costs;
    costs.pollEvents = data.ConsumeIntegralInRange<EmuTime>(1, milliseconds(50));
    VirtualPc pc(costs);
    std::vector<ScriptedKey> keys(data.ConsumeIntegralInRange(0, 16));
    for (ScriptedKey& key : keys) {
        key.at = data.ConsumeIntegralInRange<EmuTime>(0, seconds(20));
        key.press = {data.ConsumeIntegral<std::uint8_t>(), data.ConsumeIntegral<std::uint8_t>()};
    }
    pc.scheduleKeys(std::move(keys));
    std::vector<std::uint32_t> buffer;
    TrapBook book;
    for (int call = 0; call < 64 && data.remaining_bytes() > 0; ++call) {
        try {
            oneCall(pc, data, buffer, book);
        } catch (const IllegalFunctionCall& error) {
            require(std::string(error.what()) == "Illegal function call");
        } catch (const ProgramExit&) { require(!pc.display().graphicsMode()); }
        checkScreenState(pc);
    }
    return 0;
}
