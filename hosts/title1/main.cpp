// title1: plays the title. Like the program it re-creates, it takes no command line and reads
// none. There is no window host yet, so the show runs on the headless virtual PC and this says
// how to see it.
#include <iostream>

#include "hosts/headless/run_title.h"
#include "hosts/title1/about.h"

int main(int argc, char** argv) {
    if (const auto status = title1::answerAboutRequest(argc, argv)) return *status;
    const title1::RunResult result = title1::runTitle({});
    if (result.error) {
        std::cerr << *result.error << "\n";
        return result.exitStatus;
    }
    std::cout << "title1: played " << result.frames << " frames ("
              << title1::toSeconds(result.duration)
              << " s of emulated time) headless; to see them, record stills with\n"
                 "  title1-capture --png 4.9:finished.png\n";
    return result.exitStatus;
}
