// What the terminal host learns from the process's environment: TERM, COLORTERM, the forced
// choices, whether GNU screen runs the session, and whether the locale's codeset is
// UTF-8 (LC_ALL, LC_CTYPE, LANG as the C library reads them; where the named locale is not
// installed, the name's own codeset).
#pragma once

#include "hosts/terminal/detect/capabilities.h"
#include "hosts/terminal/detect/terminfo_entry.h"

namespace title1 {

TerminalEnvironment terminalEnvironment();
TerminfoPlaces terminfoPlaces();

// Whether the locale the environment chooses for characters speaks UTF-8. Leaves the process's
// own locale as it was.
bool localeSpeaksUtf8();

}  // namespace title1
