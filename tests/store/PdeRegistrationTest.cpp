/*
 * Checks PdeRegistration and PdeDetails. PdeRegistration turns newly uploaded dives into PDE
 * sections keyed by device serial and dive number. It gives each new dive the survey-start state
 * and keeps any state a listed dive already has, unless that state is 0. PdeDetails splits stored
 * caret-separated diver details into form fields, formats phone numbers, and tells a real phone
 * entry from default values.
 */
#include "PdeRegistration.h"
#include "PdeDetails.h"

#include "AtomicFile.h"
#include "PdeData.h"
#include "TestHome.h"

#include <gtest/gtest.h>

namespace {

// Registration here only reads the dive number; the other fields keep their defaults.
TNewDiveUpload newDive(int number)
{
    TNewDiveUpload dive;
    dive.DiveNumber = number;
    return dive;
}

} // namespace

TEST(PdeRegistration, NewDivesNeedASurveyAndADiveRegisteredTwiceKeepsItsFirstState)
{
    TestHome home;
    // Serial 4711 with dives 1 and 12 gives keys 00004711_001 and 00004711_012. The second call
    // adds 013 but leaves 001 at the state set in between.
    ASSERT_TRUE(PdeRegistration::RegisterNewDives(QStringLiteral("4711"), {newDive(1), newDive(12)}));
    ASSERT_TRUE(PdeData::SetDiveState(QStringLiteral("00004711_001"), ssDoNotSubmit));
    ASSERT_TRUE(PdeRegistration::RegisterNewDives(QStringLiteral("4711"), {newDive(1), newDive(13)}));

    const PdeData::DiveStates states = PdeData::ReadAllStates();
    EXPECT_EQ(states.keys, (QStringList{QStringLiteral("00004711_001"), QStringLiteral("00004711_012"),
                                        QStringLiteral("00004711_013")}));
    EXPECT_EQ(states.states, (QList<int>{ssDoNotSubmit, ssSurveyStart, ssSurveyStart}));
}

TEST(PdeRegistration, ADiveListedWithStateZeroIsRegisteredAgain)
{
    TestHome home;
    // State 0 counts as no state, so registering the dive again sets it to survey start.
    ASSERT_TRUE(AtomicFile::write(PdeData::filePath(), "[00004711_001]\r\nstate=0\r\ndate=45000\r\n"));
    ASSERT_TRUE(PdeRegistration::RegisterNewDives(QStringLiteral("4711"), {newDive(1)}));
    EXPECT_EQ(PdeData::ReadAllStates().states, QList<int>{ssSurveyStart});
}

TEST(PdeDetails, PhoneNumbersGetTheirDashBeforeTheLastFourDigits)
{
    // The dash goes before the last four digits only for six to eight digits. Five or fewer
    // digits, and nine, stay as given.
    const std::pair<const char *, const char *> cases[] = {
        {"12345", "12345"},        {"123456", "12-3456"},      {"1234567", "123-4567"},
        {"12345678", "1234-5678"}, {"123456789", "123456789"}, {"", ""},
    };
    for (const auto &[digits, shown] : cases)
        EXPECT_EQ(PdeDetails::phoneNumberText(QLatin1String(digits)), QLatin1String(shown)) << digits;
}

TEST(PdeDetails, FieldsOfTheStoredValues)
{
    // The first, second, fourth and fifth name parts become surname, first name, suffix and title.
    // The third phone part becomes the number with its dash, and the email is lowercased.
    const PdeDetails d = PdeDetails::fromValues(
        QStringLiteral("Doe^Jane^Q^Jr^Dr^"), QStringLiteral("1980021"), QStringLiteral("2"),
        QStringLiteral("1^555^1234567^^"), QStringLiteral("A@B.Org"), {}, {});
    EXPECT_EQ(d.surname, QStringLiteral("Doe"));
    EXPECT_EQ(d.firstName, QStringLiteral("Jane"));
    EXPECT_EQ(d.suffix, QStringLiteral("Jr"));
    EXPECT_EQ(d.title, QStringLiteral("Dr"));
    EXPECT_EQ(d.dobYear, 0); // 7 characters: no date
    EXPECT_EQ(d.number, QStringLiteral("123-4567"));
    EXPECT_TRUE(d.extension.isEmpty());
    EXPECT_EQ(d.email, QStringLiteral("a@b.org"));
    // The stored default and the form's own default leave the phone fields alone.
    EXPECT_FALSE(PdeDetails::fromValues({}, {}, {}, QStringLiteral("^^^^"), {}, {}, {}).phoneGiven);
    EXPECT_FALSE(PdeDetails::fromValues({}, {}, {}, QStringLiteral("1^000^0000000^"), {}, {}, {}).phoneGiven);
}
