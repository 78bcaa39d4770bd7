#pragma once
// Merging the CSVs of a sweep's shards into the CSV the whole sweep writes in one process: the
// same header and the rows in point order. Shards may run anywhere, in any order and more than
// once, so a point may come twice; identical rows are one point, differing rows an error.

#include <string>
#include <vector>

#include "tools/sim_options.h"

namespace pulmora {

// One shard's CSV as read.
struct SweepPart {
    std::string name; // the file, for messages
    std::string text; // its whole contents
};

struct MergeResult {
    enum Status { Merged = 0, Incomplete = 1, Refused = 2 } status = Refused;
    std::string message; // one line: why the parts were refused, or which points are missing
    std::string csv;     // the merged CSV; empty unless Merged
};

// The parts checked and merged. They must name the same sweep (the first line's fingerprint
// and point count, and the same header), hold whole rows of that sweep's points, and agree
// wherever they overlap; a sweep with missing points is Incomplete and its message lists them.
MergeResult mergeSweepParts(const std::vector<SweepPart>& parts);

// "3, 11, 19-22" for the points 3, 11, 19, 20, 21, 22 (sorted, from 1); after `maxRuns` runs
// of consecutive points, the rest is counted: ", ... (12 more)".
std::string listPoints(const std::vector<std::size_t>& points, std::size_t maxRuns = 50);

// Writes `text` to `path` through a new file beside it that replaces `path` only once it is
// whole: on failure `path` is as it was and no other file is left behind. `error` then names
// the file.
bool replaceFileWith(const std::string& path, const std::string& text, std::string& error);

// `pulmora-sim --merge OUT PART ...`: the exit status (0 merged, 1 points missing, 2 refused or
// not written), with one line on stderr unless merged. OUT is written only when complete.
int runMergeCommand(const SimOptions& options);

} // namespace pulmora
