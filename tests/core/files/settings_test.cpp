/*
 * Tests that loadSettings fills AppState from the INI file, and that storeSmtpSettings,
 * storeParticipants and storeWishLists each rewrite only their own keys or section. loadSettings
 * also reports the debug flag and each accepted participant to a SettingsLoadObserver. Each test
 * gets a fresh temporary directory and an AppState whose settings file lives in it. A test writes
 * the file by hand or through a store, loads it, then compares the state, the observer's events or
 * the exact file text. A MessageRecorder catches the messages the code reports, so tests can check
 * that none or exactly which ones appeared.
 */
#include "app_state.h"
#include "exception.h"
#include "files/settings.h"
#include "message_recorder.h"
#include "participant_rows.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace briefels {
namespace {

using Lines = std::vector<std::string>;

// Records what the loading tells the main window, in order.
class LoadLog final : public SettingsLoadObserver {
public:
    // The expected event lists at 53 and 68 put this event first, so the load must report the
    // debug flag before any participant.
    void debugLoggingLoaded(bool debugLogging) override {
        events.push_back(debugLogging ? "debug aan" : "debug uit");
    }
    // Only participants the load accepts arrive here, so the incomplete entries in the test at 56
    // never show up in events.
    void participantLoaded(const DEELNEMER& deelnemer) override {
        events.push_back(deelnemer.naam + " <" + deelnemer.email + ">");
    }
    // This list is never cleared, so a test that loads twice collects the events of both loads.
    Lines events;
};

class SettingsTest : public ::testing::Test {
protected:
    // The path comes from the AppFiles built from dir.file("briefels"), so every test reads and
    // writes inside its own temporary directory.
    std::string iniFile() const { return state.files.settingsFile(); }

    // Every load reports to the same log, which is why events can be compared as one ordered list.
    void load() { loadSettings(state, log); }

    test::TempDir dir;
    // Lives for the whole test, so the checks at 289 and 298 see everything reported since the
    // fixture was built.
    test::MessageRecorder messages;
    // Declared after dir because members are built in declaration order, and this initialiser
    // calls dir.file.
    AppState state{AppFiles(dir.file("briefels"))};
    LoadLog log;
};

TEST_F(SettingsTest, WithoutAFileEverySettingHasItsDefault) {
    state.settings.smtpPoort = 1; // shows that loading sets it
    load();
    const Settings& s = state.settings;
    EXPECT_EQ(s.smtpServernaam, "");
    // With no file, the port falls back to 25, overwriting the 1 set above.
    EXPECT_EQ(s.smtpPoort, 25);
    EXPECT_EQ(s.smtpAntwoordadres, "");
    EXPECT_FALSE(s.smtpInloggen);
    EXPECT_EQ(s.smtpGebruikersNaam, "");
    EXPECT_EQ(s.smtpWachtwoord, "");
    EXPECT_FALSE(s.debugLogging);
    EXPECT_TRUE(state.deelnemerLijst.empty());
    EXPECT_EQ(state.deelnemersAantal, 0);
    // Only the debug event is logged: with no file, no participant is reported.
    EXPECT_EQ(log.events, Lines{"debug uit"});
}

// Aantal=4 covers indices 0 to 3, so Klaas at index 4 is never read. Entry 1 has no name and entry
// 3 has an empty address, so both are dropped. Only Jan and Zoë remain, and the count becomes 2,
// not the 4 written in the file.
TEST_F(SettingsTest, LoadsParticipantsInOrderAndSkipsIncompleteOnes) {
    test::writeFile(iniFile(), "[Debug]\nLogging=1\n"
                               "[Smtp]\nPoort=geen getal\n"
                               "[Deelnemers]\nAantal=4\n"
                               "Naam0=Jan\nEmail0=jan@example.org\n"
                               "Email1=zonder.naam@example.org\n"
                               "Naam2=Zoë\nEmail2=zoe@example.org\n"
                               "Naam3=Piet\nEmail3=\n"
                               "Naam4=Klaas\nEmail4=klaas@example.org\n");
    load();
    // "geen getal" is not a number, so the port keeps its default of 25 and the load goes on.
    EXPECT_EQ(state.settings.smtpPoort, 25);
    EXPECT_TRUE(state.settings.debugLogging);
    EXPECT_EQ(log.events, (Lines{"debug aan", "Jan <jan@example.org>", "Zoë <zoe@example.org>"}));
    ASSERT_EQ(state.deelnemerLijst.size(), 2u);
    EXPECT_EQ(state.deelnemersAantal, 2);
    EXPECT_EQ(state.deelnemerLijst[1].naam, "Zoë");
    // The drawn name is never loaded from the file, so it stays empty.
    EXPECT_EQ(state.deelnemerLijst[1].getrokkenNaam, "");
}

TEST_F(SettingsTest, UserAndPasswordAreOnlyReadWithLogInOn) {
    // Aggregate initialisation in member order: server, port, reply address, log in, user name,
    // password, then the debug flag and a value-initialised last member.
    state.settings = {
        "mail.example.org", 587, "sint@example.org", true, "sint", "geheim", false, {}};
    storeSmtpSettings(state);
    // Resetting to defaults means every value checked below must have come from the file.
    state.settings = {};
    load();
    EXPECT_EQ(state.settings.smtpGebruikersNaam, "sint");
    EXPECT_EQ(state.settings.smtpWachtwoord, "geheim");
    // The password is written only in scrambled form, so its plain text never appears in the file.
    EXPECT_EQ(test::readFile(iniFile()).find("geheim"), std::string::npos);

    // User and password are present in the file, but with log in off the load ignores both.
    test::writeFile(iniFile(), "[Smtp]\nInloggen=0\nGebruikersNaam=sint\nWachtwoord=xyz\n");
    load();
    EXPECT_EQ(state.settings.smtpGebruikersNaam, "");
    EXPECT_EQ(state.settings.smtpWachtwoord, "");
    storeSmtpSettings(state);
    // The three keys already in the file keep their place, and the store adds the other three
    // after them. Every SMTP key is written even when it is empty.
    EXPECT_EQ(test::readFile(iniFile()), "[Smtp]\nInloggen=0\nGebruikersNaam=\nWachtwoord=\n"
                                         "Servernaam=\nPoort=25\nAntwoordadres=\n");
}

TEST_F(SettingsTest, PasswordsRoundTripAndUnstorableOnesAreRefused) {
    // An empty password scrambles to an empty string.
    EXPECT_EQ(scramblePassword(""), "");
    // '7' and '5' scramble into a blank and a quote, which a read would take off the ends.
    for (const std::string password :
         {"", "geheim", "Wàchtwoord €5 \"=;[x]", " met spaties ", "7geheim7", "5geheim5"}) {
        // Log in must be on, or the load drops the password, as the previous test shows.
        state.settings.smtpInloggen = true;
        state.settings.smtpWachtwoord = password;
        storeSmtpSettings(state);
        // A different value here proves that the load, not the leftover, set the password checked
        // next.
        state.settings.smtpWachtwoord = "anders";
        load();
        EXPECT_EQ(state.settings.smtpWachtwoord, password);
        // The tests clear the list before each load, so the participants start empty every time.
        state.deelnemerLijst.clear();
    }
    // A snapshot taken here shows that a refused store writes nothing at all.
    const std::string before = test::readFile(iniFile());
    for (const char refused : {'\x17', '\x1a', '\x1d'}) {
        state.settings.smtpWachtwoord = std::string("ab") + refused;
        // Each of these three bytes makes the store throw an Exception before it touches the file.
        EXPECT_THROW(storeSmtpSettings(state), Exception);
    }
    EXPECT_EQ(test::readFile(iniFile()), before);
}

// A value of 2047 characters is the longest that is stored. A value of 2048 makes the whole store
// throw, with a message that gives the participant's 1-based position and the field that is too
// long.
TEST_F(SettingsTest, AValueLongerThanAReadGivesBackIsNotStored) {
    state.deelnemerLijst = test::listOf({"Anna|anna@x.nl"});
    storeParticipants(state);
    const std::string before = test::readFile(iniFile());
    struct Case {
        test::Rows list;
        std::string error;
    };
    // In the first case the second participant's name is one character too long, hence "Deelnemer
    // 2". In the second case the name of exactly 2047 characters passes and the 2048-character
    // address fails.
    const Case cases[] = {
        {{"Anna|anna@x.nl", std::string(2048, 'n') + "|b@x.nl"},
         "Deelnemer 2: de naam is langer dan 2047 tekens en kan niet worden opgeslagen"},
        {{std::string(2047, 'n') + "|" + std::string(2048, 'e')},
         "Deelnemer 1: het e-mailadres is langer dan 2047 tekens en kan niet worden opgeslagen"},
    };
    for (const Case& c : cases) {
        state.deelnemerLijst = test::listOf(c.list);
        try {
            storeParticipants(state);
            // Reached only when no exception was thrown; the expected message is printed with the
            // failure.
            ADD_FAILURE() << c.error;
        } catch (const Exception& error) {
            EXPECT_EQ(error.what(), c.error);
        }
        // Even the valid participants before the long value are not written: the file is byte for
        // byte the snapshot.
        EXPECT_EQ(test::readFile(iniFile()), before);
    }
    // Name and address both at exactly 2047 characters are stored, and after a reload they come
    // back unchanged.
    state.deelnemerLijst = test::listOf({std::string(2047, 'n') + "|" + std::string(2047, 'e')});
    storeParticipants(state);
    const test::Rows stored = test::rowsOf(state.deelnemerLijst);
    state.deelnemerLijst.clear();
    load();
    EXPECT_EQ(test::rowsOf(state.deelnemerLijst), stored);
}

// The stored participants replace all of [Deelnemers]. The count drops from 5 to 2, and Naam2 to
// Email4 disappear. [Smtp] before the section and [Debug] after it stay where they were.
TEST_F(SettingsTest, StoringParticipantsRebuildsTheirSectionOnly) {
    test::writeFile(iniFile(), "[Smtp]\nServernaam=mail.example.org\n"
                               "[Deelnemers]\nAantal=5\n"
                               "Naam0=A\nEmail0=a@x\nNaam1=B\nEmail1=b@x\nNaam2=C\nEmail2=c@x\n"
                               "Naam3=D\nEmail3=d@x\nNaam4=E\nEmail4=e@x\n"
                               "[Debug]\nLogging=1\n");
    state.deelnemerLijst = {DEELNEMER("Jan", "jan@example.org"), DEELNEMER("Zoë", "zoe@x")};
    // The drawn name is set only to show that storeParticipants leaves it out of the file.
    state.deelnemerLijst[0].getrokkenNaam = "Zoë"; // never stored
    storeParticipants(state);
    EXPECT_EQ(test::readFile(iniFile()), "[Smtp]\nServernaam=mail.example.org\n"
                                         "[Deelnemers]\nAantal=2\n"
                                         "Naam0=Jan\nEmail0=jan@example.org\n"
                                         "Naam1=Zoë\nEmail1=zoe@x\n"
                                         "[Debug]\nLogging=1\n");

    // A later SMTP store must not undo the participant section or the debug flag that was written
    // by hand.
    state.settings.smtpServernaam = "smtp.example.org";
    storeSmtpSettings(state);
    state.deelnemerLijst.clear();
    load();
    EXPECT_TRUE(state.settings.debugLogging); // set by hand, kept by every store
    EXPECT_EQ(state.deelnemersAantal, 2);
}

TEST_F(SettingsTest, MessageSettingsAndWishListsRoundTrip) {
    load();
    EXPECT_EQ(state.settings.bericht.onderwerp, "");
    EXPECT_EQ(state.settings.bericht.datum, "");
    EXPECT_EQ(state.settings.bericht.bedrag, "");
    // The default text applies only while the GeenWensen key is absent; an empty value given in
    // the file stays empty, as 188 checks.
    EXPECT_EQ(state.settings.bericht.geenWensen, "Geen verlanglijstje opgegeven.");

    state.deelnemerLijst.clear();
    test::writeFile(iniFile(), "[Bericht]\nOnderwerp=Lootjes\nDatum=zaterdag 5 december\n"
                               "Bedrag=€ 15\nGeenWensen=\n"
                               "[Deelnemers]\nAantal=2\n"
                               "Naam0=Jan\nEmail0=jan@x\nWensen0=boek | sjaal\n"
                               "Naam1=Zoë\nEmail1=zoe@x\n");
    // Wishes are split on " | ", so "boek | sjaal" gives two wishes. A participant with no Wensen
    // key gets an empty list.
    load();
    const BerichtInstellingen& bericht = state.settings.bericht;
    EXPECT_EQ(bericht.onderwerp, "Lootjes");
    EXPECT_EQ(bericht.datum, "zaterdag 5 december");
    EXPECT_EQ(bericht.bedrag, "€ 15");
    EXPECT_EQ(bericht.geenWensen, ""); // given empty: nothing
    ASSERT_EQ(state.deelnemerLijst.size(), 2u);
    EXPECT_EQ(state.deelnemerLijst[0].wensen, (Lines{"boek", "sjaal"}));
    EXPECT_TRUE(state.deelnemerLijst[1].wensen.empty());

    state.deelnemerLijst[1].wensen = {"één | twee", "drie"};
    state.settings.bericht.geenWensen = "Nog niets";
    // Writes GeenWensen and adds Wensen1 right after Email1, leaving Wensen0 as it was. Each list
    // is joined with " | ".
    storeWishLists(state);
    EXPECT_EQ(test::readFile(iniFile()), "[Bericht]\nOnderwerp=Lootjes\nDatum=zaterdag 5 december\n"
                                         "Bedrag=€ 15\nGeenWensen=Nog niets\n"
                                         "[Deelnemers]\nAantal=2\n"
                                         "Naam0=Jan\nEmail0=jan@x\nWensen0=boek | sjaal\n"
                                         "Naam1=Zoë\nEmail1=zoe@x\nWensen1=één | twee | drie\n");
    state.deelnemerLijst.clear();
    load();
    // The joined text cannot tell a " | " inside a wish from the separator, so "één | twee" comes
    // back as two wishes.
    EXPECT_EQ(state.deelnemerLijst[1].wensen, (Lines{"één", "twee", "drie"}));
    EXPECT_EQ(state.settings.bericht.geenWensen, "Nog niets");
}

// Naam2 and Email2 lie past Aantal=2 and are not read.
TEST_F(SettingsTest, OnlyTheStoredNumberOfParticipantsIsRead) {
    test::writeFile(iniFile(), "[Deelnemers]\nAantal=2\n"
                               "Naam0=A\nEmail0=a@x\nNaam1=B\nEmail1=b@x\nNaam2=C\nEmail2=c@x\n");
    load();
    EXPECT_EQ(state.deelnemersAantal, 2);
}

TEST_F(SettingsTest, ACountAboveTheStoredKeysLooksOnlyAtTheKeysThere) {
    struct Case {
        std::string section;
        Lines expected;
    };
    // The first case has a huge count and only two entries, and just those two load. The second
    // loads by index, H at 7 before Z at 99999, whatever the order in the file. In the third,
    // index 100000 equals the count and falls outside the range. In the fourth, only K loads: key
    // names match regardless of case, but "01" and "+4" are not read as indices. In the fifth, a
    // count of 0 reads nothing.
    const Case cases[] = {
        {"Aantal=2147483647\nNaam0=A\nEmail0=a@x\nNaam1=B\nEmail1=b@x\n", {"A", "B"}},
        {"Aantal=100000\nNaam99999=Z\nEmail99999=z@x\nNaam7=H\nEmail7=h@x\n", {"H", "Z"}},
        {"Aantal=100000\nNaam100000=Y\nEmail100000=y@x\n", {}},
        {"Aantal=9\nNaam01=L\nEmail01=l@x\nnaam3=K\nEMAIL3=k@x\nNaam+4=M\nEmail+4=m@x\n", {"K"}},
        {"Aantal=0\nNaam0=A\nEmail0=a@x\n", {}},
    };
    for (const Case& c : cases) {
        test::writeFile(iniFile(), "[Deelnemers]\n" + c.section);
        state.deelnemerLijst.clear();
        load();
        Lines names;
        for (const DEELNEMER& deelnemer : state.deelnemerLijst) {
            names.push_back(deelnemer.naam);
        }
        EXPECT_EQ(names, c.expected) << c.section;
    }
}

// A count that is no usable whole number once loaded nobody, and the next
// store wrote the list empty. Now the numbered entries there are read, and a
// store writes back every participant that was read; of a key given twice and
// of a section given twice the first counts, and a second [Deelnemers] stays
// in the file as it stands.
TEST_F(SettingsTest, AStoreNeverWritesFewerParticipantsThanWereRead) {
    // Every case holds these same two entries, so a load must give A and B, and a store must write
    // them back as Aantal=2 with these four lines.
    const std::string two = "Naam0=A\nEmail0=a@x\nNaam1=B\nEmail1=b@x\n";
    struct Case {
        const char* name;
        std::string file;
        Lines loaded;
        std::string kept; // what the store leaves after its own section
    };
    // A count that overflows, is negative, is a word or is missing still lets the numbered entries
    // load. Of a key given twice, the first value counts. A second section, named in lower case,
    // is not read, and the store leaves it in place after the section it rewrites.
    const Case cases[] = {
        {"a count too large for a number", "[Deelnemers]\nAantal=99999999999999999999\n" + two,
         {"A", "B"}, ""},
        {"a count below zero", "[Deelnemers]\nAantal=-5\n" + two, {"A", "B"}, ""},
        {"a count that is a word", "[Deelnemers]\nAantal=twee\n" + two, {"A", "B"}, ""},
        {"no count", "[Deelnemers]\n" + two, {"A", "B"}, ""},
        {"a key given twice", "[Deelnemers]\nAantal=2\nNaam0=A\nEmail0=a@x\nNaam0=X\n"
                              "Naam1=B\nEmail1=b@x\n",
         {"A", "B"}, ""},
        {"a second section", "[Deelnemers]\nAantal=2\n" + two +
                                 "[Debug]\nLogging=0\n[deelnemers]\nAantal=1\nNaam0=C\nEmail0=c@x\n",
         {"A", "B"}, "[Debug]\nLogging=0\n[deelnemers]\nAantal=1\nNaam0=C\nEmail0=c@x\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(iniFile(), c.file);
        state.deelnemerLijst.clear();
        load();
        Lines names;
        for (const DEELNEMER& deelnemer : state.deelnemerLijst) {
            names.push_back(deelnemer.naam);
        }
        EXPECT_EQ(names, c.loaded);
        storeParticipants(state);
        // Every store rewrites the first section from the loaded list and keeps whatever follows
        // it, given per case in kept.
        EXPECT_EQ(test::readFile(iniFile()), "[Deelnemers]\nAantal=2\n" + two + c.kept);
    }
}

// A lone carriage return inside a value must not hide the keys after it, neither on load nor on
// the store that follows.
TEST_F(SettingsTest, AValueWithALoneCarriageReturnNeverStopsALaterStore) {
    test::writeFile(iniFile(), "[Deelnemers]\nAantal=4\nNaam0=A\nEmail0=a@x\nNaam1=Jan\rPiet\n"
                               "Email1=jan@x\nNaam2=C\nEmail2=c@x\nNaam3=D\nEmail3=d@x\n");
    load();
    ASSERT_EQ(state.deelnemersAantal, 4);
    // The value ends at the carriage return, so only "Jan" is kept; Email1 and the later entries
    // are still read.
    EXPECT_EQ(state.deelnemerLijst[1].naam, "Jan");
    storeParticipants(state);
    state.deelnemerLijst.clear();
    load();
    EXPECT_EQ(state.deelnemersAantal, 4);
    // The store and the reload report no message.
    EXPECT_TRUE(messages.entries().empty());
}

TEST_F(SettingsTest, AFailingStoreStopsAtTheFirstKey) {
    // A regular file named "gewoon" serves as the directory below, so the settings file cannot be
    // written there.
    test::writeFile(dir.file("gewoon"), "");
    AppState broken{AppFiles(dir.file("gewoon/briefels"))};
    broken.settings.smtpServernaam = "mail.example.org";
    // The SMTP store fails on its first key, Servernaam, and the participant store fails on
    // Aantal.
    EXPECT_THROW(storeSmtpSettings(broken), Exception);
    EXPECT_THROW(storeParticipants(broken), Exception);
    // Exactly one message per store shows that each store stops at its first failing key rather
    // than trying the rest.
    EXPECT_EQ(messages.texts(), (Lines{"Kan Servernaam niet naar INI-file schrijven",
                                       "Kan Aantal niet naar INI-file schrijven"}));
}

} // namespace
} // namespace briefels
