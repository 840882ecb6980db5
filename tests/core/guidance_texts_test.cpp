/*
 * Tests the Dutch user texts. The participant count switches between singular and plural. The
 * ready-to-send text includes the number drawn. doubtfulAddressesQuestion lists the participants
 * whose addresses sending would refuse, naming at most ten before giving the number of the rest.
 */
#include "guidance_texts.h"

#include <gtest/gtest.h>

namespace briefels {
namespace {

TEST(GuidanceTextsTest, CountsInDutch) {
    // Only a count of exactly 1 takes the singular, so 0 takes the plural.
    EXPECT_EQ(participantCountText(0), "0 deelnemers");
    EXPECT_EQ(participantCountText(1), "1 deelnemer");
    EXPECT_EQ(participantCountText(12), "12 deelnemers");
    EXPECT_EQ(drawReadyText(12), "12 briefels getrokken, klaar om te versturen");
}

TEST(GuidanceTextsTest, QuestionNamesOnlyTheDoubtfulAddresses) {
    // With no doubtful address the question is empty, whether the list is empty or every address
    // is sendable.
    EXPECT_EQ(doubtfulAddressesQuestion({}), "");
    EXPECT_EQ(doubtfulAddressesQuestion({{"Anna", "anna@x.nl"}, {"Bert", "bert@x.nl"}}), "");
    // One doubtful address gets the singular heading, shown as "name <address>".
    EXPECT_EQ(doubtfulAddressesQuestion({{"Anna", "anna@x.nl"}, {"Bert", "bert.x.nl"}}),
              "Naar dit e-mailadres kan Briefels niets versturen:\n\nBert <bert.x.nl>\n\n"
              "Toch zo opslaan?");
    // The rule of the sending: what it would refuse, the question names.
    EXPECT_EQ(doubtfulAddressesQuestion({{"Cees", "Cees <cees@x.nl>"}, {"Dora", "dora@x.nl"}}),
              "Naar dit e-mailadres kan Briefels niets versturen:\n\nCees <Cees <cees@x.nl>>\n\n"
              "Toch zo opslaan?");

    // Twelve addresses without an @ are all doubtful, which tests the plural heading and the cap.
    DeelnemerLijst many;
    for (int i = 1; i <= 12; ++i) {
        many.emplace_back("Naam " + std::to_string(i), "adres" + std::to_string(i));
    }
    const std::string question = doubtfulAddressesQuestion(many);
    EXPECT_TRUE(question.starts_with("Naar deze e-mailadressen kan Briefels niets versturen:\n\n"
                                     "Naam 1 <adres1>\nNaam 2 <adres2>\n"));
    // The first ten are listed; the other two are only counted in "en nog 2".
    EXPECT_TRUE(question.ends_with("Naam 10 <adres10>\nen nog 2\n\nToch zo opslaan?"));
    EXPECT_EQ(question.find("Naam 11"), std::string::npos);
}

} // namespace
} // namespace briefels
