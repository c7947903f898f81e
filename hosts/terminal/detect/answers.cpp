#include "hosts/terminal/detect/answers.h"

namespace title1 {

std::optional<PixelArea> windowPixelsAnswer(std::span<const int> parameters) {
    if (parameters.size() != 3 || parameters[0] != 4 || parameters[1] <= 0 || parameters[2] <= 0)
        return std::nullopt;
    return PixelArea{parameters[2], parameters[1]};
}

std::optional<CellShape> cellFromWindow(PixelArea window, TerminalSize size) {
    if (size.columns <= 0 || size.rows <= 0 || window.width <= 0 || window.height <= 0)
        return std::nullopt;
    const CellShape cell{window.width / size.columns, window.height / size.rows};
    if (cell.width < 2 || cell.height < 2 || cell.height < cell.width ||
        cell.height > 4 * cell.width)
        return std::nullopt;
    return cell;
}

bool graphicsQueryAnswered(std::string_view text) {
    // "Gi=31;OK"; an error says "Gi=31;ENOTSUPPORTED:..." and the like. Keys may come in any
    // order, so the id is looked for among them.
    if (text.substr(0, 1) != "G") return false;
    const std::size_t semicolon = text.find(';');
    if (semicolon == std::string_view::npos || text.substr(semicolon + 1) != "OK") return false;
    std::string_view keys = text.substr(1, semicolon - 1);
    while (!keys.empty()) {
        const std::size_t comma = keys.find(',');
        if (keys.substr(0, comma) == "i=31") return true;
        if (comma == std::string_view::npos) break;
        keys.remove_prefix(comma + 1);
    }
    return false;
}

ReportedColour reportedColour(std::string_view text) {
    if (text.substr(0, 3) != "1$r") return ReportedColour::none;
    const auto has = [&](std::string_view part) {
        return text.find(part) != std::string_view::npos;
    };
    // The colon form (with or without the colour space's empty field) or the semicolon one.
    if (has("38:2::1:2:3") || has("38:2:1:2:3") || has("38;2;1;2;3")) return ReportedColour::direct;
    // A terminal that keeps palette colours only gives the nearest index back.
    if (has("38:5:") || has("38;5;")) return ReportedColour::palette256;
    return ReportedColour::none;
}

}  // namespace title1
