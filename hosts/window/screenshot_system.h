// The screenshot's calls that differ by system (screenshot_posix.cpp, screenshot_windows.cpp):
// the local time in its name, its temporary, and giving it a name nothing has.
#pragma once

#include <memory>
#include <string>

#include "record/output/output_file.h"

namespace title1 {

constexpr int maxNameAttempts = 1000;

// `name` in `folder`, with the system's separator.
std::string joinedPath(const std::string& folder, const std::string& name);

// The local time as YYYYMMDD-HHMMSS; empty when the system cannot tell it.
std::string localTimeStamp();

// Gives the finished temporary `written` the name `path` unless something is there, never
// opening, following or replacing what is at the name, whatever it is. `no` when the name is
// taken; `renamed` when the temporary itself was moved there. Throws std::runtime_error
// "cannot write PATH: CAUSE" on any other failure.
enum class Named { no, linked, renamed };
Named nameAsNew(const std::string& written, const std::string& path);

// A new temporary for the shot `shot`, made in `folder` itself under a name nothing has.
std::unique_ptr<OutputFile> newTemporary(const std::string& folder, const std::string& program,
                                         const std::string& shot);

}  // namespace title1
