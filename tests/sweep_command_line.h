#pragma once
// A sweep as a user types it: the command line split into words, and the plan it gives.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/sim_options.h"
#include "tools/sweep.h"

namespace pulmora::testing_support {

inline std::vector<std::string> splitWords(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The plan of a command line that must parse and plan.
inline SweepPlan planOf(const std::string& commandLine) {
    SimOptions o;
    ParseResult r = parseSimOptions(splitWords(commandLine), o);
    EXPECT_TRUE(r.ok) << r.error;
    SweepPlan plan;
    r = planSweep(o, plan);
    EXPECT_TRUE(r.ok) << r.error;
    return plan;
}

} // namespace pulmora::testing_support
