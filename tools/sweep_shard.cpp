/*
 * Names a sweep by a fingerprint of its plan and cuts it into interleaved shards. keepShard hashes
 * the whole plan, keeps shard K's points and stores the line formatSweepLine makes, which starts
 * the shard's CSV. parseSweepLine reads that line back during a merge and accepts only its exact
 * spelling.
 */
#include "tools/sweep_shard.h"

#include <cassert>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace pulmora {

namespace {

// 64-bit FNV-1a: each byte is XORed in, then the hash is multiplied by the FNV prime; numbers go
// in as text.
struct Fnv1a {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    void add(const std::string& text) {
        for (const unsigned char ch : text) {
            hash ^= ch;
            hash *= 0x100000001b3ULL;
        }
        hash ^= '\n'; // fields of different lengths cannot run into each other
        hash *= 0x100000001b3ULL;
    }
    void add(double value) {
        char text[40];
        // %a prints the double's exact binary value, so values hash alike only when equal bit for
        // bit.
        std::snprintf(text, sizeof text, "%a", value);
        add(std::string(text));
    }
    void add(long long value) { add(std::to_string(value)); }
};

} // namespace

std::uint64_t sweepFingerprint(const SweepPlan& plan) {
    Fnv1a f;
    // The sweep line is cut off the header, so the fingerprint is the same before and after
    // cutting; that line holds the fingerprint itself.
    f.add(sweepCsvHeader(plan).substr(plan.sweepLine.size()));
    f.add(static_cast<long long>(plan.points.size()));
    for (const SweepPoint& p : plan.points) {
        const SimOptions& o = p.options;
        f.add(static_cast<long long>(p.line));
        for (double v : p.inputs) f.add(v);
        for (const auto* cells : {&o.cells, &o.refCells}) {
            // The list's name goes in before its settings, since list lengths are not hashed, so a
            // setting moved from cells to reference cells changes the hash.
            f.add(std::string(cells == &o.cells ? "cells" : "reference cells"));
            for (const CellSetting& c : *cells) {
                f.add(static_cast<long long>(c.lungPart));
                f.add(static_cast<long long>(c.column));
                f.add(c.value);
            }
        }
        for (const auto* options : {&o.options, &o.refOptions}) {
            f.add(std::string(options == &o.options ? "options" : "reference options"));
            for (const OptionSetting& s : *options) {
                f.add(static_cast<long long>(s.option));
                f.add(s.value);
            }
        }
        f.add(static_cast<long long>(o.displayVariable));
        f.add(static_cast<long long>(o.lungPart));
        // The patient sets the z-scores of a row.
        f.add(static_cast<long long>(o.patientGiven));
        f.add(static_cast<long long>(o.patient.sex));
        f.add(o.patient.age);
        f.add(o.patient.height);
    }
    return f.hash;
}

std::string formatSweepLine(const SweepLine& line) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "# pulmora-sim sweep %016" PRIx64 ", %zu points, shard %d/%d\n", line.fingerprint,
                  line.points, line.shard, line.shards);
    return text;
}

std::optional<SweepLine> parseSweepLine(const std::string& text) {
    SweepLine line;
    char hex[17] = {};
    int consumed = 0;
    // %n counts the characters matched, so trailing text is refused; the line comes without its
    // newline, as linesOf gives it.
    if (std::sscanf(text.c_str(), "# pulmora-sim sweep %16[0-9a-f], %zu points, shard %d/%d%n", hex,
                    &line.points, &line.shard, &line.shards, &consumed) != 4 ||
        static_cast<std::size_t>(consumed) != text.size() || std::string(hex).size() != 16 ||
        line.shard < 1 || line.shards < line.shard)
        return std::nullopt;
    // Sixteen hex digits fill 64 bits exactly. A line such as "shard 01/4" parses as 1/4 but
    // formats as "shard 1/4", so the next check refuses it.
    line.fingerprint = std::strtoull(hex, nullptr, 16);
    // The canonical spelling only, so that two lines of one sweep are equal as text too.
    if (formatSweepLine(line) != text + "\n") return std::nullopt;
    return line;
}

void keepShard(SweepPlan& plan, int k, int n) {
    assert(k >= 1 && k <= n && "a shard is K/N with 1 <= K <= N");
    // Made from the whole plan before the cut, so every shard of one sweep carries the same
    // fingerprint and the full point count.
    const SweepLine line{sweepFingerprint(plan), plan.points.size(), k, n};
    std::vector<SweepPoint> kept;
    for (SweepPoint& p : plan.points) {
        assert(p.number > 0 && "number the points before cutting the sweep into shards");
        // Interleaved rather than contiguous: neighbouring points of a grid cost alike (the
        // slow corner of small stiff lungs is one block), so every shard gets its share.
        if ((p.number - 1) % static_cast<std::size_t>(n) == static_cast<std::size_t>(k - 1))
            kept.push_back(std::move(p));
    }
    // Kept points keep their numbers; shard 2/3 of 10 points keeps 2, 5 and 8.
    plan.points = std::move(kept);
    plan.sweepLine = formatSweepLine(line);
}

} // namespace pulmora
