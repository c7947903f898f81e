/*
 * Checks which paths isWindowsDeviceName takes for a device, from a table of paths and answers.
 */
#include "record/output/device_names.h"

#include <gtest/gtest.h>

namespace title1 {
namespace {

// Folder, drive and extension are ignored, but the remaining name must match whole: COM10 and NULL
// are ordinary files.
TEST(WindowsDeviceNames, AnyCaseExtensionAndFolder) {
    const struct {
        const char* path;
        bool device;
    } cases[] = {
        {"NUL", true},          {"nul", true},
        {"Nul.png", true},      {"nul .gif", true},
        {"C:\\out\\CON", true}, {"out/com1.png", true},
        {"LPT9", true},         {"C:aux", true},
        {"COM0", false},        {"COM10", false},
        {"NULL", false},        {"a.nul", false},
        {"nul-frames", false},  {"", false},
        {"out/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isWindowsDeviceName(c.path), c.device) << c.path;
}

}  // namespace
}  // namespace title1
