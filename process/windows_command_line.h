// How a Windows program is found and handed its arguments, as pure text functions (UTF-8 in and
// out, built and tested everywhere), for starting a child without a shell.
//
// Windows passes a child one command line, which the child splits itself; programs built with
// the usual runtimes (and CommandLineToArgvW) split it by one documented rule, which
// quotedArgument() inverts. The program's own path, the first word, is split by a simpler rule
// (up to the closing quote, no escapes), which suits paths because they hold no quote.
//
// The search looks only in the folders PATH names with a full path: never the current folder
// or the caller's own folder, which CreateProcess and SearchPath try before PATH, and never a
// relative entry (".", "bin"), which would name a folder under the current one. Only NAME
// itself is looked for (ffmpeg.exe), never a batch file, which Windows would run through the
// command interpreter.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace title1 {

// One argument as the child's runtime will read it back: as is when it has no space, tab,
// line feed, vertical tab or quote and is not empty; otherwise in quotes, with each quote and
// the backslashes just before a quote or the closing quote doubled-and-escaped.
std::string quotedArgument(std::string_view argument);

// The whole command line: the program's path in quotes, then each argument quoted.
std::string windowsCommandLine(std::string_view program, const std::vector<std::string>& arguments);

// Whether a path names a folder from a drive's root ("C:\x", "C:/x") or a share ("\\host\x").
bool isFullWindowsPath(std::string_view path);

// The first FOLDER\NAME, for the full-path folders of `pathValue` (separated by ';', each
// possibly in quotes) in order, for which isFile says yes.
std::optional<std::string> findOnWindowsPath(std::string_view name, std::string_view pathValue,
                                             const std::function<bool(const std::string&)>& isFile);

}  // namespace title1
