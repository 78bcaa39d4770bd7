#pragma once
// A fresh program state, as at start-up with the norm reference: what a run starts from in the
// tests of the model, the interpretation and the records.

#include <memory>

#include "results/session.h"

namespace pulmora::testing_support {

inline std::unique_ptr<Session> startedSession() {
    auto s = std::make_unique<Session>();
    for (auto& record : s->history->records)
        for (float& o : record.options) o = 100.0f;
    StartSession(*s);
    return s;
}

} // namespace pulmora::testing_support
