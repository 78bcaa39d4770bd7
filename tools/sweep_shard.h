#pragma once
// Shards of a sweep: the points K, K+N, K+2N, ... of shard K of N, so that one sweep can run as
// many independent processes (on a cluster, one per task) and be merged afterwards. Every row
// keeps its point's number, and each shard's CSV starts with a line naming the whole sweep by a
// fingerprint of its header and of every point's options, so a merge can refuse the part of
// another sweep.

#include <cstdint>
#include <optional>
#include <string>

#include "tools/sweep.h"

namespace pulmora {

// A 64-bit FNV-1a hash of the CSV header and of every point's options, in point order, with
// the values in hexadecimal floating point, so that two sweeps share it only if every point
// starts the same examination.
std::uint64_t sweepFingerprint(const SweepPlan& plan);

// What a shard's first line says.
struct SweepLine {
    std::uint64_t fingerprint = 0; // sweepFingerprint of the whole sweep
    std::size_t points = 0;        // points of the whole sweep
    int shard = 0;                 // K, 1 ... shards
    int shards = 0;                // N
};

// "# pulmora-sim sweep 0123456789abcdef, 64 points, shard 3/8\n"
std::string formatSweepLine(const SweepLine& line);
// The line read back (without its newline); nothing if it is not such a line.
std::optional<SweepLine> parseSweepLine(const std::string& text);

// Keeps the points of shard k of n (1 <= k <= n) of a whole plan whose points are numbered,
// and sets the plan's sweep line.
void keepShard(SweepPlan& plan, int k, int n);

} // namespace pulmora
