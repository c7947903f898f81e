/*
 * Decodes a compiled terminfo entry held in memory, answers queries for its capabilities by name,
 * and lists the folders where such entries are sought. parseTerminfo walks the bytes once from
 * front to back, so the order of its steps is the layout of the file, and it yields a whole entry
 * or nothing. Its Reader remembers the first failed read, which lets several reads share one
 * check. Queries look in small tables of fixed positions first and turn to the user-defined
 * capabilities only for names not listed there.
 */
#include "hosts/terminal/detect/terminfo_entry.h"

#include <array>
#include <iterator>

namespace title1 {
namespace {

// The leading zero makes both constants octal: 0432 is 011Ah, so a legacy file begins with the
// bytes 1Ah 01h, and 01036 is 021Eh, stored as 1Eh 02h.
constexpr int legacyMagic = 0432;
constexpr int extendedNumbersMagic = 01036;

// The standard capabilities this host asks for, by their place in the compiled entry.
struct Standard {
    std::string_view name;
    // Counts from 0 within its own kind, since flags, numbers and strings are kept in separate
    // lists: 13 is "colors" among the numbers but "civis" among the strings.
    std::size_t index;
};
constexpr std::array<Standard, 3> standardFlags{{{"am", 1}, {"xenl", 4}, {"bce", 28}}};
constexpr std::array<Standard, 1> standardNumbers{{{"colors", 13}}};
constexpr std::array<Standard, 6> standardStrings{
    {{"civis", 13}, {"cnorm", 16}, {"smcup", 28}, {"rmcup", 40}, {"smam", 151}, {"rmam", 152}}};

// An empty result sends the query on to the user-defined capabilities. An index that is found must
// still be checked against the entry's own list, which may be shorter.
template <std::size_t N>
std::optional<std::size_t> indexOf(const std::array<Standard, N>& table, std::string_view name) {
    for (const Standard& entry : table)
        if (entry.name == name) return entry.index;
    return std::nullopt;
}

// Little-endian reads that fail, rather than read past the end.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    std::size_t at() const { return at_; }
    // Whether `count` items of `width` bytes each are still there: a count that cannot be is
    // refused before anything is made of it.
    bool holds(std::int64_t count, std::size_t width) const {
        // Dividing the remainder avoids a product that could overflow: with 7 bytes left and a
        // width of 2, a count of 3 passes and 4 does not. A refusal leaves ok_ unchanged, so the
        // caller has to act on the result.
        return count >= 0 && static_cast<std::size_t>(count) <= (bytes_.size() - at_) / width;
    }
    void alignToEven() {
        if (at_ % 2 != 0) skip(1);
    }
    void skip(std::size_t count) {
        // Compared with what is left because at_ + count could wrap around for a huge count.
        if (count > bytes_.size() - at_) {
            ok_ = false;
            at_ = bytes_.size();
        } else {
            at_ += count;
        }
    }
    std::int32_t i16() {
        if (bytes_.size() - at_ < 2) return fail();
        // The 16-bit cast restores the sign: FFh FFh becomes -1 and FEh FFh becomes -2, where a
        // plain 65535 would pass for a real number or offset.
        const auto value = static_cast<std::int16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
        at_ += 2;
        return value;
    }
    std::int32_t i32() {
        if (bytes_.size() - at_ < 4) return fail();
        // Each byte is widened to unsigned first, because a byte promoted to int and shifted by 24
        // could reach the sign bit.
        const std::uint32_t value = static_cast<std::uint32_t>(bytes_[at_]) |
                                    static_cast<std::uint32_t>(bytes_[at_ + 1]) << 8 |
                                    static_cast<std::uint32_t>(bytes_[at_ + 2]) << 16 |
                                    static_cast<std::uint32_t>(bytes_[at_ + 3]) << 24;
        at_ += 4;
        return static_cast<std::int32_t>(value);
    }
    std::uint8_t u8() {
        if (at_ >= bytes_.size()) return static_cast<std::uint8_t>(fail());
        return bytes_[at_++];
    }
    std::span<const std::uint8_t> take(std::size_t count) {
        const std::size_t from = at_;
        skip(count);
        return ok_ ? bytes_.subspan(from, count) : std::span<const std::uint8_t>{};
    }

  private:
    // The -1 is also a value that a file may hold, so only ok() tells a failed read from an absent
    // capability. Moving to the end makes later reads fail as well.
    std::int32_t fail() {
        ok_ = false;
        at_ = bytes_.size();
        return -1;
    }
    std::span<const std::uint8_t> bytes_;
    // Never exceeds bytes_.size(); the unsigned subtractions above would wrap around otherwise.
    std::size_t at_ = 0;
    bool ok_ = true;
};

// The NUL-terminated string at `offset` in a string table; nothing for a negative offset
// (absent or cancelled), and a failure for one outside the table or with no terminator.
bool stringAt(std::span<const std::uint8_t> table, std::int32_t offset,
              std::optional<std::string>& out) {
    out.reset();
    if (offset < 0) return true;
    if (static_cast<std::size_t>(offset) >= table.size()) return false;
    std::string text;
    for (std::size_t i = static_cast<std::size_t>(offset); i < table.size(); ++i) {
        if (table[i] == 0) {
            out = std::move(text);
            return true;
        }
        text += static_cast<char>(table[i]);
    }
    return false;
}

}  // namespace

std::optional<TerminfoEntry> parseTerminfo(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > largestTerminfoEntry) return std::nullopt;
    Reader in(bytes);
    const std::int32_t magic = in.i16();
    if (magic != legacyMagic && magic != extendedNumbersMagic) return std::nullopt;
    const bool wideNumbers = magic == extendedNumbersMagic;
    const std::int32_t nameBytes = in.i16();
    const std::int32_t flagCount = in.i16();
    const std::int32_t numberCount = in.i16();
    const std::int32_t stringCount = in.i16();
    const std::int32_t tableBytes = in.i16();
    if (!in.ok() || nameBytes < 0 || flagCount < 0 || numberCount < 0 || stringCount < 0 ||
        tableBytes < 0)
        return std::nullopt;

    TerminfoEntry entry;
    const auto names = in.take(static_cast<std::size_t>(nameBytes));
    for (std::uint8_t byte : names) {
        // The text ends at the first NUL, but take has already passed the whole section, so the
        // position stays right whatever the section contains.
        if (byte == 0) break;
        entry.names_ += static_cast<char>(byte);
    }
    if (!in.holds(flagCount, 1)) return std::nullopt;
    // Only a byte of 1 sets a flag; 0 and other values are stored as false.
    for (std::int32_t i = 0; i < flagCount; ++i) entry.flags_.push_back(in.u8() == 1);
    // Names and flags are single bytes and may end at an odd position, while the numbers start at
    // an even one: 12 header bytes, 5 of names and 4 flags end at 21, so one byte is skipped.
    in.alignToEven();
    if (!in.holds(numberCount, wideNumbers ? 4 : 2)) return std::nullopt;
    for (std::int32_t i = 0; i < numberCount; ++i)
        entry.numbers_.push_back(wideNumbers ? in.i32() : in.i16());
    // The offsets come before the table they point into, so they are kept until the table has been
    // taken.
    std::vector<std::int32_t> offsets;
    if (!in.holds(stringCount, 2)) return std::nullopt;
    offsets.reserve(static_cast<std::size_t>(stringCount));
    for (std::int32_t i = 0; i < stringCount; ++i) offsets.push_back(in.i16());
    const auto table = in.take(static_cast<std::size_t>(tableBytes));
    // Also catches a failed alignment when the counts after it are 0, which holds() accepts even
    // at the end.
    if (!in.ok()) return std::nullopt;
    for (std::int32_t offset : offsets) {
        std::optional<std::string> text;
        if (!stringAt(table, offset, text)) return std::nullopt;
        // Absent strings keep an empty slot, so that a position in strings_ remains the
        // capability's index.
        entry.strings_.push_back(std::move(text));
    }

    // The user-defined capabilities, when the file goes on.
    in.alignToEven();
    // The alignment may just have run off the end of an odd-sized entry and cleared ok(), which
    // does no harm to this return. If even one byte is left, a complete extended section is
    // required, or the whole entry is refused.
    if (in.at() >= bytes.size()) return entry;
    const std::int32_t extFlags = in.i16();
    const std::int32_t extNumbers = in.i16();
    const std::int32_t extStrings = in.i16();
    in.i16();  // items in the table: the strings' values and every name
    const std::int32_t extTableBytes = in.i16();
    if (!in.ok() || extFlags < 0 || extNumbers < 0 || extStrings < 0 || extTableBytes < 0)
        return std::nullopt;
    using Kind = TerminfoEntry::Extended::Kind;
    // Filled with flags, then numbers, then strings, the order in which the name offsets are
    // stored. Names are matched by position at the end, so these loops cannot change places.
    std::vector<TerminfoEntry::Extended> extended;
    if (!in.holds(extFlags, 1)) return std::nullopt;
    for (std::int32_t i = 0; i < extFlags; ++i) {
        const bool set = in.u8() == 1;
        extended.push_back({"", Kind::flag, set ? 1 : -1, std::nullopt});
    }
    in.alignToEven();
    if (!in.holds(extNumbers, wideNumbers ? 4 : 2)) return std::nullopt;
    for (std::int32_t i = 0; i < extNumbers; ++i)
        extended.push_back({"", Kind::number, wideNumbers ? in.i32() : in.i16(), std::nullopt});
    std::vector<std::int32_t> valueOffsets;
    if (!in.holds(extStrings, 2)) return std::nullopt;
    valueOffsets.reserve(static_cast<std::size_t>(extStrings));
    for (std::int32_t i = 0; i < extStrings; ++i) valueOffsets.push_back(in.i16());
    // Every capability has a name: three counts of at most 32767 each.
    const std::size_t nameCount = extended.size() + valueOffsets.size();
    if (!in.holds(static_cast<std::int64_t>(nameCount), 2)) return std::nullopt;
    std::vector<std::int32_t> nameOffsets;
    nameOffsets.reserve(nameCount);
    for (std::size_t i = 0; i < nameCount; ++i) nameOffsets.push_back(in.i16());
    const auto extTable = in.take(static_cast<std::size_t>(extTableBytes));
    if (!in.ok()) return std::nullopt;
    // The names follow the last of the values in the table; their offsets count from there.
    std::size_t namesStart = 0;
    for (std::int32_t offset : valueOffsets) {
        std::optional<std::string> text;
        if (!stringAt(extTable, offset, text)) return std::nullopt;
        // Values "abc" at 0 and "de" at 4 give 0+3+1 = 4 and 4+2+1 = 7, so a name offset of 0
        // means byte 7. The result stays within the table, because stringAt found each terminator
        // inside it.
        if (text)
            namesStart = std::max(namesStart, static_cast<std::size_t>(offset) + text->size() + 1);
        extended.push_back({"", Kind::string, -1, std::move(text)});
    }
    const auto nameTable = extTable.subspan(namesStart);
    for (std::size_t i = 0; i < extended.size(); ++i) {
        std::optional<std::string> name;
        if (!stringAt(nameTable, nameOffsets[i], name) || !name) return std::nullopt;
        extended[i].name = std::move(*name);
    }
    entry.extended_ = std::move(extended);
    return entry;
}

const TerminfoEntry::Extended* TerminfoEntry::extended(std::string_view name) const {
    // The first of several capabilities with the same name wins. The pointer refers into
    // extended_, so it lives no longer than the entry.
    for (const Extended& capability : extended_)
        if (capability.name == name) return &capability;
    return nullptr;
}

bool TerminfoEntry::flag(std::string_view name) const {
    // A standard name never falls through to the user-defined ones: in an entry that stores 20
    // flags, "bce" at index 28 is false.
    if (const auto index = indexOf(standardFlags, name))
        return *index < flags_.size() && flags_[*index];
    const Extended* capability = extended(name);
    if (capability == nullptr) return false;
    // A number of 0 counts as set; negative ones, absent or cancelled, do not.
    return capability->kind == Extended::Kind::string ? capability->text.has_value()
                                                      : capability->number >= 0;
}

std::optional<std::int32_t> TerminfoEntry::number(std::string_view name) const {
    // Starts as absent, so that a short list, an unknown name, a capability of another kind and a
    // negative value from the file all end in the same test below.
    std::int32_t value = -1;
    if (const auto index = indexOf(standardNumbers, name)) {
        if (*index < numbers_.size()) value = numbers_[*index];
    } else if (const Extended* capability = extended(name);
               capability != nullptr && capability->kind == Extended::Kind::number) {
        value = capability->number;
    }
    if (value < 0) return std::nullopt;
    return value;
}

std::optional<std::string> TerminfoEntry::string(std::string_view name) const {
    if (const auto index = indexOf(standardStrings, name))
        return *index < strings_.size() ? strings_[*index] : std::nullopt;
    const Extended* capability = extended(name);
    if (capability == nullptr || capability->kind != Extended::Kind::string) return std::nullopt;
    return capability->text;
}

std::vector<std::string> terminfoFolders(const TerminfoPlaces& places) {
    constexpr std::string_view systemFolders[] = {"/etc/terminfo", "/lib/terminfo",
                                                  "/usr/share/terminfo"};
    std::vector<std::string> folders;
    if (places.terminfo != nullptr && *places.terminfo != '\0')
        folders.emplace_back(places.terminfo);
    if (places.home != nullptr && *places.home != '\0')
        folders.push_back(std::string(places.home) + "/.terminfo");
    if (places.terminfoDirs != nullptr) {
        const std::string_view dirs(places.terminfoDirs);
        std::size_t from = 0;
        // The bound includes dirs.size(), so that a trailing colon still yields its empty last
        // element. "a::b" gives "a", the system folder and "b"; then from is 5, past the size of
        // 4, and the loop ends.
        while (from <= dirs.size()) {
            std::size_t colon = dirs.find(':', from);
            if (colon == std::string_view::npos) colon = dirs.size();
            const std::string_view folder = dirs.substr(from, colon - from);
            folders.emplace_back(folder.empty() ? "/usr/share/terminfo" : folder);
            from = colon + 1;
        }
    }
    // Added whatever the environment says, so a folder may be listed twice; that costs a repeated
    // lookup but leaves the order of precedence intact.
    for (std::string_view folder : systemFolders) folders.emplace_back(folder);
    return folders;
}

}  // namespace title1
