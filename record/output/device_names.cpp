/*
 * Reduces a path to its last component's stem, in capitals, and compares that with the reserved
 * names.
 */
#include "record/output/device_names.h"

#include <string>

namespace title1 {

bool isWindowsDeviceName(std::string_view path) {
    // The colon counts as a separator, so "C:nul" is tested as "nul".
    const std::size_t slash = path.find_last_of("/\\:");
    std::string_view name = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
    // Cuts at the first dot: "nul.tar.gz" leaves "nul".
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    std::string stem(name);
    for (char& c : stem)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
           stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace title1
