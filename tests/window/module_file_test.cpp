// The check a window module's file passes before it is loaded: a small ELF made here for each
// way a file can be wrong, and the build's own module whole and cut short.
#include "hosts/window/module_file.h"

#include <elf.h>

#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "hosts/window/display_loss.h"
#include "hosts/window/window_interface.h"

namespace title1 {
namespace {

// The sound image carries this string and the check is asked for it; the build's own module
// carries windowModuleInterface instead.
constexpr std::string_view interface = "title1-window-interface 0123456789abcdef";
const ElfMachine machine{ELFCLASS64, ELFDATA2LSB, EM_X86_64};

// A shared object of `machine` with one loadable segment over the whole file and its interface
// in its section; `change` spoils it before it is laid out.
struct Image {
    Elf64_Ehdr header{};
    Elf64_Phdr segment{};
    // The length is given because the literal starts with a zero byte, at which a plain C string
    // would end. It counts that byte, the nine of .shstrtab and a closing zero, so the interface
    // section's name starts at offset 11.
    std::string names = std::string("\0.shstrtab\0", 11) + moduleInterfaceSection + '\0';
    std::string named = std::string(interface) + '\0';
};

// The change runs after the header and segment are filled in but before anything is measured, so
// offsets and sizes follow a string it replaces. The header fields that describe the section table
// are set afterwards and overwrite whatever a change puts there.
std::vector<std::byte> laidOut(const std::function<void(Image&)>& change) {
    Image image;
    std::memcpy(image.header.e_ident, ELFMAG, SELFMAG);
    image.header.e_ident[EI_CLASS] = ELFCLASS64;
    image.header.e_ident[EI_DATA] = ELFDATA2LSB;
    image.header.e_ident[EI_VERSION] = EV_CURRENT;
    image.header.e_type = ET_DYN;
    image.header.e_machine = EM_X86_64;
    image.header.e_phoff = sizeof(Elf64_Ehdr);
    image.header.e_phentsize = sizeof(Elf64_Phdr);
    image.header.e_phnum = 1;
    image.segment.p_type = PT_LOAD;
    change(image);
    // Headers, name table, interface string and section table follow each other without gaps: 64 +
    // 56 bytes of headers put the names at 120.
    const std::size_t namesAt = sizeof(Elf64_Ehdr) + sizeof(Elf64_Phdr);
    const std::size_t namedAt = namesAt + image.names.size();
    const std::size_t sectionsAt = namedAt + image.named.size();
    // Entry 0 stays all zero, as ELF reserves it; the real sections start at 1.
    Elf64_Shdr sections[3]{};
    sections[1].sh_name = 1;
    sections[1].sh_type = SHT_STRTAB;
    sections[1].sh_offset = namesAt;
    sections[1].sh_size = image.names.size();
    sections[2].sh_name = 11;
    sections[2].sh_type = SHT_PROGBITS;
    sections[2].sh_offset = namedAt;
    sections[2].sh_size = image.named.size();
    image.header.e_shoff = sectionsAt;
    image.header.e_shentsize = sizeof(Elf64_Shdr);
    image.header.e_shnum = 3;
    image.header.e_shstrndx = 1;
    const std::size_t total = sectionsAt + sizeof sections;
    // Zero means the case set no size, so the segment covers the whole file. The wrapping case
    // relies on this: its offset is 2^64 - 9, and adding the size wraps to total - 9, which looks
    // like an end inside the file unless the overflow is noticed.
    if (image.segment.p_filesz == 0) image.segment.p_filesz = total;
    std::vector<std::byte> bytes(total);
    std::memcpy(bytes.data(), &image.header, sizeof image.header);
    std::memcpy(bytes.data() + sizeof image.header, &image.segment, sizeof image.segment);
    std::memcpy(bytes.data() + namesAt, image.names.data(), image.names.size());
    std::memcpy(bytes.data() + namedAt, image.named.data(), image.named.size());
    std::memcpy(bytes.data() + sectionsAt, sections, sizeof sections);
    return bytes;
}

std::string problemOf(const std::vector<std::byte>& bytes) {
    // No problem becomes an empty string, which is how the cases below write an image that is
    // taken.
    return moduleImageProblem(bytes, machine, interface).value_or("");
}

// The fixtures are 64-bit ELF files, the class the check reads on a 64-bit machine.
#define SKIP_UNLESS_64_BIT() \
    if (sizeof(void*) != 8) GTEST_SKIP() << "the fixtures are 64-bit ELF files"

TEST(ModuleFile, TakesOnlyThisBuildsModuleForThisMachine) {
    SKIP_UNLESS_64_BIT();
    struct Case {
        const char* name;
        std::function<void(Image&)> change;
        std::string problem;  // empty: taken
    };
    // In the last case, byte 12 of the name table is the second character of the interface
    // section's name, so no section is found under that name although its contents are still
    // right.
    const Case cases[] = {
        {"sound", [](Image&) {}, ""},
        {"other class", [](Image& i) { i.header.e_ident[EI_CLASS] = ELFCLASS32; },
         "is built for another kind of machine"},
        {"other byte order", [](Image& i) { i.header.e_ident[EI_DATA] = ELFDATA2MSB; },
         "is built for another kind of machine"},
        {"other machine", [](Image& i) { i.header.e_machine = EM_AARCH64; },
         "is built for another kind of machine"},
        {"a program", [](Image& i) { i.header.e_type = ET_EXEC; }, "is not a shared library"},
        {"nothing to load", [](Image& i) { i.segment.p_type = PT_NOTE; },
         "is not a shared library (nothing in it to load)"},
        {"segment past the end", [](Image& i) { i.segment.p_filesz = 1u << 20; },
         "is cut short (its loadable segments end past the file's end)"},
        {"segment wrapping round", [](Image& i) { i.segment.p_offset = ~0ull - 8; },
         "is cut short (its loadable segments end past the file's end)"},
        {"older interface",
         [](Image& i) {
             i.named = "title1-window-interface fedcba9876543210" + std::string(1, '\0');
         },
         "belongs to another build of title1"},
        {"no interface", [](Image& i) { i.names[12] = 'x'; }, "belongs to another build of title1"},
    };
    for (const Case& c : cases) EXPECT_EQ(problemOf(laidOut(c.change)), c.problem) << c.name;
}

TEST(ModuleFile, RefusesWhatIsNotAnElfOrIsCutShort) {
    SKIP_UNLESS_64_BIT();
    const std::string text = "#!/bin/sh\necho not a module\n";
    std::vector<std::byte> bytes(text.size());
    std::memcpy(bytes.data(), text.data(), text.size());
    EXPECT_EQ(problemOf(bytes), "is not a shared library (not an ELF file)");
    EXPECT_EQ(problemOf({}), "is not a shared library (not an ELF file)");
    const std::vector<std::byte> sound = laidOut([](Image&) {});
    // The cuts fall inside the 64-byte ELF header, 8 bytes into the program header, and one byte
    // before the end, where the segment still claims the whole file. Only a refusal is asked for,
    // not which one.
    for (const std::size_t kept : {std::size_t{20}, sizeof(Elf64_Ehdr) + 8, sound.size() - 1}) {
        const std::vector<std::byte> cut(sound.begin(), sound.begin() + kept);
        EXPECT_NE(problemOf(cut), "") << kept << " bytes";
    }
}

TEST(ModuleFile, TheBuildsOwnModuleIsTakenWholeAndRefusedCutShort) {
    namespace fs = std::filesystem;
    const fs::path module = fs::path(TITLE1_CAPTURE).parent_path() / "title1-window.so";
    ASSERT_TRUE(fs::exists(module)) << module;
    EXPECT_EQ(moduleFileProblem(module, windowModuleInterface), std::nullopt);
    // The same whole file is refused when another interface is asked for, so the string itself
    // decides.
    EXPECT_EQ(moduleFileProblem(module, interface), "belongs to another build of title1");

    // A copy broken off inside its loadable segments, as an interrupted copy leaves it.
    const fs::path cut =
        fs::temp_directory_path() / ("title1-cut-module-" + std::to_string(::getpid()) + ".so");
    {
        std::ifstream in(module, std::ios::binary);
        // The message expected below needs a loadable segment that ends past these 20000 bytes; a
        // shorter module would be copied whole and taken.
        std::vector<char> head(20000);
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        // The temporary stream is closed at the end of this statement, so the copy is complete
        // before it is checked.
        std::ofstream(cut, std::ios::binary).write(head.data(), in.gcount());
    }
    EXPECT_EQ(moduleFileProblem(cut, windowModuleInterface),
              "is cut short (its loadable segments end past the file's end)");
    fs::remove(cut);
    EXPECT_EQ(moduleFileProblem("/dev/null", windowModuleInterface), "is not a regular file");
}

TEST(DisplayLoss, LocalDisplaysHaveASocketToAskRemoteOnesNone) {
    EXPECT_EQ(localXSocket(":0"), "/tmp/.X11-unix/X0");
    EXPECT_EQ(localXSocket(":12.1"), "/tmp/.X11-unix/X12");
    EXPECT_EQ(localXSocket("unix:3"), "/tmp/.X11-unix/X3");
    // A host name before the colon counts as remote, even localhost. Without one, a display number
    // must follow the colon: ":1x" is refused, while ":12.1" above gives display 12 with its
    // screen number dropped.
    for (const char* remote : {"host:0", "localhost:10.0", "", ":", ":x", ":1x"}) {
        EXPECT_EQ(localXSocket(remote), std::nullopt) << remote;
    }
}

}  // namespace
}  // namespace title1
