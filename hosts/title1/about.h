// title1 --help and --version. The show itself takes no command line and ignores any it is
// given; these two are answered only when one of them is the whole command line, so every other
// start, the plain one included, plays the show exactly as before.
#pragma once

#include <optional>

namespace title1 {

// The exit status after answering --help or --version, or nothing when the show is to run.
std::optional<int> answerAboutRequest(int argc, const char* const* argv);

}  // namespace title1
