#include "platform/windows_device_names.h"

#include <string_view>

#include <gtest/gtest.h>

namespace briefels {
namespace {

TEST(WindowsDeviceNamesTest, TellsDevicesFromFiles) {
    // Devices, whatever the case, extension, trailing spaces or folder.
    for (const std::string_view device :
         {"CON", "con", "Nul.txt", "C:/Users/Zo\u00eb/aux.ini", "D:\\lijsten\\PRN", "COM1",
          "com9.csv", "LPT0", "COM1 .ini", "COM1:", "conin$", "CONOUT$.txt", "COM\u00b9",
          "lpt\u00b3.txt"}) {
        EXPECT_TRUE(isWindowsDeviceName(device)) << device;
    }
    // Files that only look like one.
    for (const std::string_view file :
         {"CONSOLE", "con2.txt", "COM10", "COM", "LPT\u00b4", "NUL/briefels.ini", "mijn con.txt",
          "briefels.ini", "", ".con"}) {
        EXPECT_FALSE(isWindowsDeviceName(file)) << file;
    }
}

} // namespace
} // namespace briefels
