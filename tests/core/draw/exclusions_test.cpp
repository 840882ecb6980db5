/*
 * Checks that storeExclusions rewrites the [Uitsluitingen] section of the settings file and that
 * loading turns that section back into pairs. The fixture's `state` points at a temporary folder.
 * `loaded()` reads the same files into a second AppState, so its result comes only from what is on
 * disk. The MessageRecorder collects the messages shown, so the failing-store test can check that
 * one was reported.
 */
#include "app_state.h"
#include "draw/exclusions.h"
#include "exception.h"
#include "files/settings.h"
#include "message_recorder.h"
#include "quiet_settings_load.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace briefels {
namespace {

class ExclusionsTest : public ::testing::Test {
protected:
    std::string iniFile() const { return state.files.settingsFile(); }

    // A new AppState rather than `state` is used here, so pairs still held in memory after a store
    // cannot make a round trip pass.
    UitsluitingLijst loaded() {
        AppState fresh{AppFiles(dir.file("briefels"))};
        test::loadSettingsQuietly(fresh);
        return fresh.uitsluitingen;
    }

    test::TempDir dir;
    test::MessageRecorder messages;
    AppState state{AppFiles(dir.file("briefels"))};
};

TEST_F(ExclusionsTest, StoringRebuildsTheSectionInTheParticipantsStyle) {
    // The file holds three pairs before the store and two after it. Aantal becomes 2 and
    // Naam2/Partner2 disappear, while the [Deelnemers] and [Debug] sections before and after stay
    // byte for byte in their places.
    test::writeFile(iniFile(), "[Deelnemers]\nAantal=1\nNaam0=Anna de Vries\nEmail0=anna@x\n"
                               "[Uitsluitingen]\nAantal=3\nNaam0=A\nPartner0=B\nNaam1=C\n"
                               "Partner1=D\nNaam2=E\nPartner2=F\n"
                               "[Debug]\nLogging=1\n");
    state.uitsluitingen = {{"Anna de Vries", "Bert Jansen"}, {"Cees van Dam", "Dirk Bakker"}};
    storeExclusions(state);
    EXPECT_EQ(test::readFile(iniFile()), "[Deelnemers]\nAantal=1\nNaam0=Anna de Vries\n"
                                         "Email0=anna@x\n"
                                         "[Uitsluitingen]\nAantal=2\n"
                                         "Naam0=Anna de Vries\nPartner0=Bert Jansen\n"
                                         "Naam1=Cees van Dam\nPartner1=Dirk Bakker\n"
                                         "[Debug]\nLogging=1\n");
    // Bert and the Dirks are no participants: their pairs are kept all the same.
    EXPECT_EQ(loaded(), state.uitsluitingen);
}

struct LoadCase {
    const char* what;
    std::string section;
    UitsluitingLijst expected;
};

// Aantal=1 limits reading to index 0 even when Naam1/Partner1 exist. In the incomplete case, index
// 0 has only a Naam, 1 only a Partner and 3 only a Naam, so index 2 is the only pair left. Blanks
// and tabs around '=' and around the value are dropped, but case and letters like ë are kept, and
// a pair with two equal names is still loaded.
TEST_F(ExclusionsTest, LoadingReadsTheStoredNumberAndSkipsIncompletePairs) {
    const LoadCase cases[] = {
        {"no section", "", {}},
        {"only the stored number",
         "Aantal=1\nNaam0=A\nPartner0=B\nNaam1=C\nPartner1=D\n",
         {{"A", "B"}}},
        {"incomplete pairs",
         "Aantal=4\nNaam0=A\nPartner1=B\nNaam2=C\nPartner2=D\nNaam3=E\n",
         {{"C", "D"}}},
        {"names as they are, without the blanks around the =",
         "Aantal=2\nNaam0= jan \nPartner0=Jan\nNaam1 = Zoë\nPartner1\t=\tZoë\n",
         {{"jan", "Jan"}, {"Zoë", "Zoë"}}},
    };
    for (const LoadCase& c : cases) {
        // An empty section writes an empty file with no [Uitsluitingen] header at all, which must
        // load as no pairs.
        test::writeFile(iniFile(), c.section.empty() ? "" : "[Uitsluitingen]\n" + c.section);
        EXPECT_EQ(loaded(), c.expected) << c.what;
    }
}

TEST_F(ExclusionsTest, AStoreThatCannotWriteIsReportedAndRaised) {
    // A plain file called gewoon puts the settings file under a file, so it cannot be written; the
    // store must both record a message and throw Exception.
    test::writeFile(dir.file("gewoon"), "");
    AppState broken{AppFiles(dir.file("gewoon/briefels"))};
    broken.uitsluitingen = {{"A", "B"}};
    EXPECT_THROW(storeExclusions(broken), Exception);
    EXPECT_FALSE(messages.texts().empty());
}

} // namespace
} // namespace briefels
