/*
 * Chooses a display-free Qt platform unless the environment already names one, then makes the
 * application before Google Test starts.
 */
#include "application.h"

#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Window tests never need a display.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        qputenv("QT_QPA_PLATFORM", BRIEFELS_TEST_PLATFORM);
    }
    briefels::BriefelsApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
