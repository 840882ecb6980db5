/*
 * Tests the error report: errorReportText adds a full stop only after certain final characters,
 * and runGuarded catches an exception thrown by its handler, reports it as an error and lets later
 * calls run.
 */
#include "error_report.h"
#include "exception.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

namespace briefels {
namespace {

// '?' is 63, above '.' at 46, so it gets a stop; '!' at 33 and '-' at 45 do not, and the bytes of
// "ë" lie above it.
TEST(ErrorReportTest, AppendsAFullStopOnlyAfterCharactersThatSortAfterIt) {
    EXPECT_EQ(errorReportText("Kan invoerbestand niet lezen"), "Kan invoerbestand niet lezen.");
    EXPECT_EQ(errorReportText("Klaar."), "Klaar.");
    EXPECT_EQ(errorReportText("Wat nu?"), "Wat nu?.");
    EXPECT_EQ(errorReportText("Fout!"), "Fout!");
    EXPECT_EQ(errorReportText("regel -"), "regel -");
    EXPECT_EQ(errorReportText("Zoë"), "Zoë.");
    EXPECT_EQ(errorReportText(""), "");
}

TEST(ErrorReportTest, AnErrorLeavingAHandlerIsShownAndTheProgramGoesOn) {
    test::MessageRecorder recorder;
    int reached = 0;
    runGuarded([&] {
        reached = 1;
        throw Exception("Kan bestand niet openen");
    });
    runGuarded([&] { reached = 2; });
    // A value of 2 shows that the second call ran after the first one threw.
    EXPECT_EQ(reached, 2);
    ASSERT_EQ(recorder.entries().size(), 1u);
    EXPECT_EQ(recorder.entries()[0],
              (test::MessageRecorder::Entry{MessageKind::Error, "Kan bestand niet openen."}));
}

} // namespace
} // namespace briefels
