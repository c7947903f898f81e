// The check the window module's file passes on Windows before it is loaded: a small PE image made
// here, laid out as the format documents it, spoilt in each way a file can be wrong.
#include "hosts/window/pe_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace title1 {
namespace {

constexpr std::string_view interface = "title1-window-interface 0123456789abcdef";
// The machine number of x64 and the optional header kind of a 64-bit image (PE32+); the cases
// below spoil one at a time.
constexpr PeMachine amd64{0x8664, 0x20B};

// Where the fields are in the image below: the file header after "PE\0\0" at 40h, a PE32+
// optional header of F0h bytes, two section headers, then each section's raw data of 200h bytes.
constexpr std::size_t fileHeaderAt = 0x44;
// 44h + 14h + F0h = 148h; two section headers of 28h bytes each then end at 198h, before the raw
// data at 400h.
constexpr std::size_t sectionsAt = fileHeaderAt + 20 + 0xF0;
constexpr std::size_t rawAt = 0x400;
constexpr std::size_t rawSize = 0x200;

struct Image {
    std::uint16_t machine = 0x8664;
    std::uint16_t optionalKind = 0x20B;
    std::uint16_t characteristics = 0x2022;  // DLL, large-address aware, executable
    // Exactly eight characters, so it fills the section header's name field with no closing zero.
    std::string sectionName = ".t1iface";
    std::string named = std::string(interface) + '\0';
    // 40 characters, a closing zero and 7 bytes of padding make 48: zeros behind the string must
    // not spoil the match.
    std::uint32_t namedSize = static_cast<std::uint32_t>(interface.size() + 1 + 7);  // padded
    std::size_t keptBytes = rawAt + 2 * rawSize;  // the file cut short below this
};

// PE numbers are little-endian: 0x8664 is stored as 64h, 86h, whatever the byte order of the
// machine that runs the test.
void put16(std::vector<std::byte>& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = std::byte(value & 0xFF);
    bytes[at + 1] = std::byte(value >> 8);
}

void put32(std::vector<std::byte>& bytes, std::size_t at, std::uint32_t value) {
    put16(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

std::vector<std::byte> laidOut(const std::function<void(Image&)>& change) {
    Image image;
    change(image);
    std::vector<std::byte> bytes(rawAt + 2 * rawSize);
    bytes[0] = std::byte{'M'};
    bytes[1] = std::byte{'Z'};
    // Offset 3Ch of the DOS header says where the PE signature starts.
    put32(bytes, 0x3C, 0x40);
    std::memcpy(bytes.data() + 0x40, "PE\0\0", 4);
    put16(bytes, fileHeaderAt, image.machine);
    put16(bytes, fileHeaderAt + 2, 2);  // sections
    // The optional header's size, from which a reader finds the section headers behind it.
    put16(bytes, fileHeaderAt + 16, 0xF0);
    put16(bytes, fileHeaderAt + 18, image.characteristics);
    put16(bytes, fileHeaderAt + 20, image.optionalKind);
    // A name shorter than eight bytes leaves the rest of its field zero. The declared size is
    // separate from the raw size of 200h, so a case can declare fewer bytes than the file holds.
    const auto section = [&](std::size_t index, const std::string& name, std::uint32_t size) {
        const std::size_t at = sectionsAt + index * 40;
        std::memcpy(bytes.data() + at, name.data(), std::min<std::size_t>(name.size(), 8));
        put32(bytes, at + 8, size);
        put32(bytes, at + 12, static_cast<std::uint32_t>(0x1000 * (index + 1)));
        put32(bytes, at + 16, rawSize);
        put32(bytes, at + 20, static_cast<std::uint32_t>(rawAt + index * rawSize));
    };
    section(0, ".text", 0x10);
    section(1, image.sectionName, image.namedSize);
    std::memcpy(bytes.data() + rawAt + rawSize, image.named.data(), image.named.size());
    // Cutting comes last, so the headers still claim all 800h bytes; taking the smaller size keeps
    // resize from growing the file.
    bytes.resize(std::min(bytes.size(), image.keptBytes));
    return bytes;
}

std::optional<std::string> problemOf(const std::function<void(Image&)>& change) {
    return peModuleProblem(laidOut(change), amd64, interface);
}

TEST(PeImage, ThisBuildsModuleIsTaken) {
    EXPECT_EQ(problemOf([](Image&) {}), std::nullopt);
    EXPECT_EQ(peMachineOf(laidOut([](Image&) {})), amd64);
}

TEST(PeImage, EveryWayAFileIsWrongIsSaid) {
    const std::string another = "belongs to another build of title1";
    const std::string otherMachine = "is built for another kind of machine";
    const std::string notDll = "is not a shared library (not a Windows DLL)";
    const std::string cut = "is cut short (its sections end past the file's end)";
    struct Case {
        const char* what;
        std::function<void(Image&)> change;
        std::string problem;
    };
    // Characteristics 0x0022 lacks the DLL bit and 0x2000 the executable bit; either is refused.
    // The cut last section keeps 100 of its 200h bytes, so the interface string is still whole and
    // only the section's end gives the cut away. Cutting 50 bytes into the section headers leaves
    // one of 40 bytes and 10 of the next. The longer name would pass a comparison of beginnings,
    // and a declared size of 40 leaves out the string's closing zero.
    const Case cases[] = {
        {"an ARM64 DLL", [](Image& i) { i.machine = 0xAA64; }, otherMachine},
        {"a 32-bit DLL", [](Image& i) { i.optionalKind = 0x10B; }, otherMachine},
        {"a program, not a DLL", [](Image& i) { i.characteristics = 0x0022; }, notDll},
        {"an object file", [](Image& i) { i.characteristics = 0x2000; }, notDll},
        {"the last section cut off", [](Image& i) { i.keptBytes = rawAt + rawSize + 100; }, cut},
        {"the section headers cut off", [](Image& i) { i.keptBytes = sectionsAt + 50; }, cut},
        {"headers only", [](Image& i) { i.keptBytes = 0x30; }, notDll},
        {"no interface section", [](Image& i) { i.sectionName = ".rdata"; }, another},
        {"another interface",
         [](Image& i) {
             i.named = "title1-window-interface fedcba9876543210" + std::string(1, '\0');
         },
         another},
        {"a longer name that starts the same",
         [](Image& i) { i.named = std::string(interface) + "0" + '\0'; }, another},
        {"a section shorter than the name",
         [](Image& i) { i.namedSize = static_cast<std::uint32_t>(interface.size()); }, another},
    };
    for (const Case& c : cases) EXPECT_EQ(problemOf(c.change), c.problem) << c.what;
}

TEST(PeImage, TextIsNoLibrary) {
    // These 54 bytes have the right first two letters but end before offset 3Ch (60), where the
    // position of the PE signature would be read.
    const std::string text = "MZ is how this text starts, and nothing else is there\n";
    std::vector<std::byte> bytes(text.size());
    std::memcpy(bytes.data(), text.data(), text.size());
    EXPECT_EQ(peModuleProblem(bytes, amd64, interface),
              "is not a shared library (not a Windows DLL)");
    EXPECT_EQ(peMachineOf(bytes), std::nullopt);
    EXPECT_EQ(peModuleProblem({}, amd64, interface), "is not a shared library (not a Windows DLL)");
}

}  // namespace
}  // namespace title1
