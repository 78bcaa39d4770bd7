/*
 * Checks the default patient profile, the range check patientProblem with its messages, and
 * parsePatient. parsePatient reads SEX,AGE,HEIGHT text into a profile and returns an empty string
 * on success or the reason it refused the text.
 */
#include "results/patient.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pulmora;

TEST(Patient, DefaultAndRanges) {
    const PatientProfile p;
    EXPECT_EQ(p.sex, Sex::Female);
    EXPECT_EQ(p.age, 46);
    EXPECT_EQ(p.height, 165);
    EXPECT_FALSE(patientProblem(p));
    // Both ends of each range are accepted: ages 3 and 95, heights 100 and 220. NaN and infinity
    // are refused.
    EXPECT_FALSE(patientProblem({Sex::Male, 3, 100}));
    EXPECT_FALSE(patientProblem({Sex::Male, 95, 220}));
    EXPECT_EQ(*patientProblem({Sex::Male, 95.5, 170}), "age 95.5 years is outside 3 ... 95 years");
    EXPECT_EQ(*patientProblem({Sex::Male, 40, 99}), "height 99 cm is outside 100 ... 220 cm");
    EXPECT_TRUE(patientProblem({Sex::Male, NAN, 170}));
    EXPECT_TRUE(patientProblem({Sex::Male, 40, INFINITY}));
}

TEST(Patient, Parse) {
    PatientProfile p;
    EXPECT_EQ(parsePatient("male,30.5,182", p), "");
    EXPECT_EQ(p, (PatientProfile{Sex::Male, 30.5, 182}));
    const PatientProfile before = p;
    EXPECT_EQ(parsePatient("man,30,182", p), "sex must be female or male, got \"man\"");
    EXPECT_EQ(parsePatient("female,x,182", p), "age must be a number of years, got \"x\"");
    EXPECT_EQ(parsePatient("female,30,", p), "height must be a number of cm, got \"\"");
    EXPECT_EQ(parsePatient("female,30", p),
              "expected SEX,AGE,HEIGHT (for example female,46,165), got \"female,30\"");
    EXPECT_EQ(parsePatient("female,30,160,1", p).substr(0, 8), "expected");
    EXPECT_EQ(parsePatient("female,120,160", p), "age 120 years is outside 3 ... 95 years");
    // Exponent notation is not read as a number, so 1e2 gets the number message and not the range
    // message that 120 gets.
    EXPECT_EQ(parsePatient("female,1e2,160", p), "age must be a number of years, got \"1e2\"");
    EXPECT_EQ(p, before); // refused values change nothing
    EXPECT_EQ(describePatient(PatientProfile{}), "female, 46 years, 165 cm");
}
