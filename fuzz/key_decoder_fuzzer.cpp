// Any bytes as what a terminal sends during the show, cut into reads at made-up times (the
// first byte seeds the cutting and the gaps, some longer than the wait for a lone ESC). The key
// decoder gives only the three keys, each pressed no later than the read that completed it and
// in order; when every read comes at once, the presses and status reports are the same however
// the bytes are cut.
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "fuzz/chunks.h"
#include "hosts/terminal/tty/key_decoder.h"

namespace {

using namespace title1;

constexpr WallNs ms = 1'000'000;
constexpr WallNs wait = 100 * ms;

void require(bool condition) {
    if (!condition) std::abort();
}

// The presses and status reports of reads that all come at time 0.
template <typename Reads>
std::pair<std::vector<LivePress>, int> atOnce(Reads&& nextRead) {
    KeyDecoder decoder(wait);
    std::vector<LivePress> presses;
    int reports = 0;
    for (auto read = nextRead(); !read.empty(); read = nextRead()) {
        decoder.feed(read, 0, presses);
        reports += decoder.takeStatusReports();
    }
    decoder.expire(wait, presses);
    return {presses, reports};
}

bool samePresses(const std::vector<LivePress>& a, const std::vector<LivePress>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].press.scan != b[i].press.scan || a[i].arrivedAt != b[i].arrivedAt) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    fuzzing::Chunks chunks(bytes, size);
    const auto all = chunks.rest();

    // At made-up times: every press one of the three keys, in order, none from the future.
    KeyDecoder decoder(wait);
    std::vector<LivePress> presses;
    int reports = 0;
    WallNs now = 0;
    for (auto read = chunks.next(); !read.empty(); read = chunks.next()) {
        const std::uint32_t roll = chunks.random();
        now += static_cast<WallNs>(roll % 160) * ms;
        const std::size_t before = presses.size();
        if (roll & 0x100) decoder.expire(now, presses);
        decoder.feed(read, now, presses);
        reports += decoder.takeStatusReports();
        for (std::size_t i = before; i < presses.size(); ++i) {
            const LivePress& press = presses[i];
            require(press.press.scan == scan::esc || press.press.scan == scan::enter ||
                    press.press.scan == scan::space);
            require(press.press.shift == 0);
            require(press.arrivedAt <= now && press.arrivedAt >= 0);
            require(i == 0 || presses[i - 1].arrivedAt <= press.arrivedAt);
        }
    }
    decoder.expire(now + wait, presses);
    require(presses.size() <= all.size());
    require(static_cast<std::size_t>(reports) * 4 <= all.size());

    // All at once: cut or whole, the same.
    bool taken = false;
    const auto whole = atOnce([&] {
        const auto read = taken ? std::span<const std::uint8_t>{} : all;
        taken = true;
        return read;
    });
    fuzzing::Chunks cut(bytes, size);
    const auto pieces = atOnce([&] { return cut.next(); });
    require(samePresses(whole.first, pieces.first) && whole.second == pieces.second);
    return 0;
}
