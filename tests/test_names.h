#pragma once
// Names for the rows of parameterised tests. GoogleTest names a row by its index unless the
// suite gives it a name, and a name may hold only letters, digits and underscores; these
// helpers turn a row's own words into such a name, so that a test keeps its name from one
// build to the next and says which row it runs.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace pulmora::testing_support {

// `text` with every character other than a letter, a digit or an underscore turned into an
// underscore; "unnamed" when `text` is empty.
inline std::string testName(std::string_view text) {
    if (text.empty()) return "unnamed";
    std::string name(text);
    for (char& ch : name) {
        const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
        const bool digit = ch >= '0' && ch <= '9';
        if (!letter && !digit) ch = '_';
    }
    return name;
}

// The name generator of a table of cases whose rows carry a `name`:
//     INSTANTIATE_TEST_SUITE_P(Group, Suite, testing::Values(...), caseName);
struct CaseName {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return testName(info.param.name);
    }
};
inline constexpr CaseName caseName{};

} // namespace pulmora::testing_support
