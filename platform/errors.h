// The ways control leaves the normal flow of the virtual PC's services.
#pragma once

#include <stdexcept>

namespace title1 {

// An argument outside a service's range. Ends the program with this message.
class IllegalFunctionCall : public std::runtime_error {
  public:
    IllegalFunctionCall() : std::runtime_error("Illegal function call") {}
};

// A point of the program where a trap's transfer of control continues. The program names them;
// the services only hand them back.
struct Continuation {
    int id = 0;
    friend constexpr bool operator==(Continuation, Continuation) = default;
};

// A trap's transfer of control, thrown out of pollEvents and caught where the continuation
// lives. It never returns to the interrupted activation. trap is the slot, or 0 for the timer.
struct Transfer {
    Continuation continuation;
    int trap = 0;
};

// The program's end with an exit status, thrown by exitProgram.
struct ProgramExit {
    int status = 0;
};

}  // namespace title1
