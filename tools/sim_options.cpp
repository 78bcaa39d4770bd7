/*
 * Turns the pulmora-sim command line into a SimOptions and then applies those options to a
 * Session. parseSimOptions reads the arguments once, left to right. It hands each flag to a small
 * parser built on parseNumber, parsePercent, parseInteger and split, and it stops at the first
 * error; --merge instead takes the whole rest of the line. Only after every flag is read does
 * checkCombinations judge how they mix, because some rules depend on flags that come later
 * (whether a --sweep axis needs STEPS depends on --sample anywhere on the line). prepareSession
 * applies the checked options: it sets every record's options to 100 and starts the session, then
 * writes the reference settings into slot 0 and the run's settings into session.parameters.
 */
#include "tools/sim_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/parameter_set.h"
#include "results/patient_record.h"
#include "results/session.h"
#include "tools/sweep.h"

namespace pulmora {

// The help text that main prints for --help or -h. The error messages below quote the same ranges,
// so a changed limit has to be changed in both places.
const char* const kSimUsage =
    "usage: pulmora-sim [options]\n"
    "  --set PART,COL,VALUE      a cell of the run's parameter set (PART -2 ... 5, COL 0 ... 7,\n"
    "                            VALUE in percent)\n"
    "  --option K,VALUE          a run option (K 1 ... 20)\n"
    "  --ref-set PART,COL,VALUE  a cell of the reference record\n"
    "  --ref-option K,VALUE      an option of the reference record\n"
    "  --variable CODE           the recorded variable, 1 ... 6 (default 1, total airflow)\n"
    "  --lung-part CODE          the lung part it is recorded for, -2 ... 5 (default 0)\n"
    "  --runs N                  N examinations on the same patient (default 1)\n"
    "  --save FILE               write the history after the runs as a simulation file\n"
    "  --csv FILE                write the last run's loop and volume-time curve as CSV\n"
    "  --json                    one JSON object per run instead of a table\n"
    "  --patient SEX,AGE,HEIGHT  the patient (female or male, 3 ... 95 years, 100 ... 220 cm;\n"
    "                            default female,46,165), kept in the saved file; with --json\n"
    "                            each run gains its interpretation, a sweep z-score columns\n"
    "  --predict SEX,AGE,HEIGHT  print only the patient's reference values as JSON\n"
    "sweeps (CSV of every point's inputs, status and indices, in input order):\n"
    "  --sweep PART,COL,FROM:TO:STEPS[:log]\n"
    "                            sweep a cell from FROM to TO percent in STEPS points (2 ...\n"
    "                            1000, both ends included; :log for a constant ratio); give\n"
    "                            it twice for a grid of two axes, the first one outermost\n"
    "  --sweep-file FILE         one point per line of options (--set, --option, --ref-set,\n"
    "                            --ref-option, --variable, --lung-part), added to the others\n"
    "  --sweep-out FILE          write the CSV to FILE (default: standard output)\n"
    "  --jobs N                  points run side by side (default: one per core)\n"
    "  --sample N                N points drawn in the ranges of the --sweep axes, given\n"
    "                            as PART,COL,FROM:TO[:log] (any number of axes)\n"
    "  --design lhs|random       Latin hypercube (default) or independent uniform draws\n"
    "  --seed S                  the sample's seed (default 1): the same seed, the same points\n"
    "  --shard K/N               only the points K, K+N, K+2N, ... (each row keeps its point\n"
    "                            number; the CSV's first line names the sweep)\n"
    "  --merge OUT PART ...      merge the shards' CSVs into OUT in point order; refuses parts\n"
    "                            of other sweeps and differing rows, lists missing points\n"
    "Every point starts from a fresh start-up state; Ctrl-C stops at once, abandoning the\n"
    "points in progress, and keeps the CSV of the finished ones; a second Ctrl-C ends at once.\n";

namespace {

// Accepts only a finite number that uses the whole text. "12abc" stops strtod early and is
// refused. "1e999" and "1e-400" set ERANGE and are refused. "inf" and "nan" parse but fail
// isfinite.
bool parseNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The end pointer must reach the end of the text; checking errno alone would let trailing
    // characters through.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// A percentage the record can keep: above 0 and finite in single precision (1e39 is finite as
// a double, infinite as a float, and a file holding it could not be opened again).
bool parsePercent(const std::string& text, double& out) {
    // The float test catches values that are positive as doubles but become 0 as floats. For
    // example, 1e-50 passes v > 0 but casts to 0.0f, so it is refused.
    double v;
    if (!parseNumber(text, v) || !(v > 0) || v > std::numeric_limits<float>::max() ||
        static_cast<float>(v) <= 0.0f)
        return false;
    out = v;
    return true;
}

// Shared wording for every percentage refusal, so --set, --option and --sweep report the same
// bounds.
std::string notAPercent(const std::string& flag, const std::string& what, const std::string& text) {
    return flag + ": " + what + " \"" + text + "\" is not a percentage above 0 and at most 3.4e38";
}

// Any whole number parseNumber accepts is taken: "3.0" and "1e3" give 3 and 1000, while "2.5" is
// refused. The 1e9 bound keeps the cast to int in range.
bool parseInteger(const std::string& text, int& out) {
    double v;
    if (!parseNumber(text, v) || v != std::floor(v) || std::fabs(v) > 1e9) return false;
    out = static_cast<int>(v);
    return true;
}

// Always returns at least one part, and keeps empty ones. "" gives {""} and "1,,2" gives
// {"1","","2"}, so callers' part counts refuse stray or missing separators. On the last piece, at
// is npos and substr takes the rest of the text.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// The single shape of every refusal: ok false plus the message that main prints after
// "pulmora-sim: ".
ParseResult fail(std::string message) {
    return {false, std::move(message)};
}

// Parses PART,COL,VALUE. parseNumber runs first so that text which is not a number ("abc") gets
// its own message before the percentage bounds are checked.
ParseResult parseCell(const std::string& flag, const std::string& text, CellSetting& cell) {
    const auto parts = split(text, ',');
    if (parts.size() != 3) return fail(flag + " expects PART,COL,VALUE, not \"" + text + "\"");
    if (!parseInteger(parts[0], cell.lungPart) || !isLungPart(cell.lungPart))
        return fail(flag + ": lung part \"" + parts[0] + "\" is not one of -2 ... 5");
    if (!parseInteger(parts[1], cell.column) || cell.column < 0 || cell.column >= kColumnCount)
        return fail(flag + ": column \"" + parts[1] + "\" is not one of 0 ... 7");
    if (!parseNumber(parts[2], cell.value))
        return fail(flag + ": value \"" + parts[2] + "\" is not a number");
    if (!parsePercent(parts[2], cell.value)) return fail(notAPercent(flag, "value", parts[2]));
    return {true, {}};
}

// Same pattern as parseCell for K,VALUE. K is 1-based and is bounded by kOptionCount.
ParseResult parseOption(const std::string& flag, const std::string& text, OptionSetting& o) {
    const auto parts = split(text, ',');
    if (parts.size() != 2) return fail(flag + " expects K,VALUE, not \"" + text + "\"");
    if (!parseInteger(parts[0], o.option) || o.option < 1 || o.option > kOptionCount)
        return fail(flag + ": option \"" + parts[0] + "\" is not one of 1 ... 20");
    if (!parseNumber(parts[1], o.value))
        return fail(flag + ": value \"" + parts[1] + "\" is not a number");
    if (!parsePercent(parts[1], o.value)) return fail(notAPercent(flag, "value", parts[1]));
    return {true, {}};
}

// What a sweep cannot be combined with: each point is one examination whose results are a row
// of the CSV, so there is no history to save, no single run's curves and no JSON.
ParseResult checkCombinations(const SimOptions& o) {
    // --predict must stand alone. --variable and --lung-part count as given only when they differ
    // from their defaults 1 and 0, so "--variable 1 --predict" is accepted.
    if (o.predict &&
        (!o.cells.empty() || !o.options.empty() || !o.refCells.empty() || !o.refOptions.empty() ||
         o.displayVariable != 1 || o.lungPart != 0 || o.runs != 1 || !o.savePath.empty() ||
         !o.csvPath.empty() || o.json || o.sweep() || o.jobs != 0 || !o.sweepOut.empty() ||
         o.patientGiven || o.shard != 0 || o.sample != 0 || o.designGiven))
        return fail("--predict prints the reference values alone and takes no other option");
    // Without --sweep or --sweep-file, every sweep-only flag is refused; single-run options need
    // no further check.
    if (!o.sweep()) {
        if (o.jobs != 0) return fail("--jobs needs --sweep or --sweep-file");
        if (!o.sweepOut.empty()) return fail("--sweep-out needs --sweep or --sweep-file");
        if (o.shard != 0) return fail("--shard needs --sweep or --sweep-file");
        if (o.sample != 0) return fail("--sample needs the ranges of --sweep");
        if (o.designGiven) return fail("--design and --seed need --sample");
        return {true, {}};
    }
    // A sweep file lists its own points, so it cannot be combined with axes.
    if (!o.sweepAxes.empty() && !o.sweepFile.empty())
        return fail("--sweep and --sweep-file cannot be combined");
    // --design and --seed only shape a sample, so they need --sample even inside a sweep.
    if (o.sample == 0 && o.designGiven) return fail("--design and --seed need --sample");
    // Sample mode: each axis is a range without STEPS, the number of axes is capped by
    // kMaxSampleAxes, and every pair of axes is compared so that no cell is drawn twice.
    if (o.sample != 0) {
        if (!o.sweepFile.empty()) return fail("--sample needs the ranges of --sweep");
        if (o.sweepAxes.size() > static_cast<std::size_t>(kMaxSampleAxes))
            return fail("a sample has at most " + std::to_string(kMaxSampleAxes) + " axes, not " +
                        std::to_string(o.sweepAxes.size()));
        for (std::size_t a = 0; a < o.sweepAxes.size(); ++a) {
            if (o.sweepAxes[a].steps != 0)
                return fail("--sweep: a sample's axis is FROM:TO or FROM:TO:log, without STEPS");
            for (std::size_t b = 0; b < a; ++b)
                if (o.sweepAxes[a].lungPart == o.sweepAxes[b].lungPart &&
                    o.sweepAxes[a].column == o.sweepAxes[b].column)
                    return fail("two --sweep axes sweep the same cell");
        }
    } else {
        // Grid mode: every axis needs STEPS. An axis parsed as range-only is refused with the
        // message gridError saved for the first such axis.
        for (const SweepAxis& a : o.sweepAxes)
            if (a.steps == 0) return fail(o.gridError);
        // The message assumes the cap kMaxSweepAxes is two, so the two must change together.
        if (o.sweepAxes.size() > static_cast<std::size_t>(kMaxSweepAxes))
            return fail("a sweep has at most two axes, not " + std::to_string(o.sweepAxes.size()));
        // Only a two-axis grid can repeat a cell, so one comparison is enough here.
        if (o.sweepAxes.size() == 2 && o.sweepAxes[0].lungPart == o.sweepAxes[1].lungPart &&
            o.sweepAxes[0].column == o.sweepAxes[1].column)
            return fail("both --sweep axes sweep the same cell");
    }
    // The checks from here on apply to both grid and sample sweeps.
    if (o.runs != 1) return fail("--runs cannot be combined with a sweep: a point is one run");
    if (!o.savePath.empty()) return fail("--save cannot be combined with a sweep");
    if (!o.csvPath.empty()) return fail("--csv cannot be combined with a sweep");
    if (o.json) return fail("--json cannot be combined with a sweep, which writes CSV");
    return {true, {}};
}

// What a grid says of an axis "PART,COL,FROM:TO[:log]" that has only the range a sample needs.
std::string gridError(const std::string& text) {
    // The range is everything after the last comma. A range-only axis has either two parts, or
    // three ending in "log". So "0,1,10:50:log" gets the STEPS message (a grid would read "log" as
    // STEPS), and "0,1,10:50" gets the shape message.
    const std::string range = text.substr(text.rfind(',') + 1);
    if (split(range, ':').size() == 3)
        return "--sweep: STEPS \"log\" is not a number of points from 2 to 1000";
    return "--sweep: \"" + range + "\" is not FROM:TO:STEPS or FROM:TO:STEPS:log";
}

// "K/N": shard K of N, 1 <= K <= N.
ParseResult parseShard(const std::string& text, SimOptions& out) {
    // "2/5" gives shard 2 of 5. shard stays 0 when --shard is absent, which is what
    // checkCombinations tests. N is capped by kMaxSweepPoints, since more shards than possible
    // points would only make empty parts.
    const auto parts = split(text, '/');
    int k = 0;
    int n = 0;
    if (parts.size() != 2 || !parseInteger(parts[0], k) || !parseInteger(parts[1], n) || k < 1 ||
        n < k || n > static_cast<int>(kMaxSweepPoints))
        return fail("--shard: \"" + text + "\" is not K/N with 1 <= K <= N");
    out.shard = k;
    out.shardCount = n;
    return {true, {}};
}

// Digits only, so "-1" (which strtoull would wrap to a huge value), "+5" and " 5" are refused. A
// value above 18446744073709551615 sets ERANGE.
bool parseSeed(const std::string& text, unsigned long long& out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (errno == ERANGE || end != text.c_str() + text.size()) return false;
    out = v;
    return true;
}

// "--merge OUT PART ..." takes the rest of the command line, and nothing else may come with it:
// the parts carry their sweep's options.
ParseResult parseMerge(const std::vector<std::string>& args, std::size_t at, SimOptions& out) {
    // "at" is the index of --merge in args; any earlier flag makes it nonzero.
    if (at != 0) return fail("--merge comes first and alone: --merge OUT.csv PART.csv ...");
    // args[0] is "--merge" itself, so at least OUT and one part must follow it.
    if (args.size() < 3) return fail("--merge needs the output and at least one part");
    out.mergeOut = args[1];
    out.mergeParts.assign(args.begin() + 2, args.end());
    for (const std::string& a : args)
        if (a.empty()) return fail("--merge: an empty file name");
    // Starts at 1 to skip "--merge". Any later argument beginning with "--" is refused, so a part
    // file whose name starts that way cannot be merged.
    for (std::size_t i = 1; i < args.size(); ++i)
        if (args[i].rfind("--", 0) == 0)
            return fail("--merge takes no options, only files: \"" + args[i] + "\"");
    return {true, {}};
}

} // namespace

// Also used for axes of sweep files. Examples: "0,3,50:150:11" is a linear grid axis with 11
// points. "0,3,50:150:log" is a logarithmic range-only axis with steps 0. "0,3,50:150:11:log" is a
// logarithmic grid axis with 11 points.
ParseResult parseSweepAxis(const std::string& text, SweepAxis& axis) {
    const auto parts = split(text, ',');
    if (parts.size() != 3)
        return fail("--sweep expects PART,COL,FROM:TO:STEPS[:log], not \"" + text + "\"");
    if (!parseInteger(parts[0], axis.lungPart) || !isLungPart(axis.lungPart))
        return fail("--sweep: lung part \"" + parts[0] + "\" is not one of -2 ... 5");
    if (!parseInteger(parts[1], axis.column) || axis.column < 0 || axis.column >= kColumnCount)
        return fail("--sweep: column \"" + parts[1] + "\" is not one of 0 ... 7");
    const auto range = split(parts[2], ':');
    const std::string shape =
        "--sweep: \"" + parts[2] + "\" is not FROM:TO:STEPS or FROM:TO:STEPS:log";
    // Two to four colon-separated parts: FROM:TO, FROM:TO:log, FROM:TO:STEPS or FROM:TO:STEPS:log.
    if (range.size() < 2 || range.size() > 4) return fail(shape);
    if (!parseNumber(range[0], axis.from))
        return fail("--sweep: FROM \"" + range[0] + "\" is not a number");
    if (!parseNumber(range[1], axis.to))
        return fail("--sweep: TO \"" + range[1] + "\" is not a number");
    // A sample needs only the range; a grid needs STEPS, which is checked once the whole
    // command line is known.
    const bool rangeOnly = range.size() == 2 || (range.size() == 3 && range[2] == "log");
    // steps 0 marks a range-only axis; checkCombinations later uses this to tell sample axes from
    // grid axes.
    axis.steps = 0;
    // In "50:150:abc" the third part is not "log", so it is read as STEPS and refused here.
    if (!rangeOnly && (!parseInteger(range[2], axis.steps) || axis.steps < kMinSweepSteps ||
                       axis.steps > kMaxSweepSteps))
        return fail("--sweep: STEPS \"" + range[2] + "\" is not a number of points from 2 to 1000");
    // With three parts and rangeOnly true, the third part is "log". With four parts, the fourth is
    // checked on the next line.
    axis.logarithmic = range.size() == 4 || (range.size() == 3 && rangeOnly);
    if (range.size() == 4 && range[3] != "log")
        return fail("--sweep: unknown spacing \"" + range[3] + "\" (only \"log\")");
    // Checked before parsePercent so that a logarithmic axis reaching 0 or below gets a message
    // about the spacing rather than the general bounds.
    if (axis.logarithmic && (axis.from <= 0 || axis.to <= 0))
        return fail("--sweep: a logarithmic axis needs FROM and TO above 0");
    // parseNumber already accepted these texts; this reparse adds the percentage bounds and
    // refuses, for example, a linear axis from -10.
    if (!parsePercent(range[0], axis.from)) return fail(notAPercent("--sweep", "FROM", range[0]));
    if (!parsePercent(range[1], axis.to)) return fail(notAPercent("--sweep", "TO", range[1]));
    return {true, {}};
}

// Repeated --set, --option, --ref-set, --ref-option and --sweep accumulate in command-line order.
// Repeated single-valued flags such as --runs or --variable keep the last value.
ParseResult parseSimOptions(const std::vector<std::string>& args, SimOptions& out) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--json") {
            out.json = true;
            continue;
        }
        if (flag == "--help" || flag == "-h") {
            out.help = true;
            continue;
        }
        const bool takesValue = flag == "--set" || flag == "--option" || flag == "--ref-set" ||
                                flag == "--ref-option" || flag == "--variable" ||
                                flag == "--lung-part" || flag == "--runs" || flag == "--save" ||
                                flag == "--csv" || flag == "--sweep" || flag == "--sweep-file" ||
                                flag == "--sweep-out" || flag == "--jobs" || flag == "--patient" ||
                                flag == "--predict" || flag == "--shard" || flag == "--sample" ||
                                flag == "--design" || flag == "--seed" || flag == "--merge";
        // Flags without a value (--json, --help) are handled above; anything not in the list is
        // unknown.
        if (!takesValue) return fail("unknown option \"" + flag + "\"");
        // --merge is handed the whole argument list and ends parsing whatever its result.
        if (flag == "--merge") return parseMerge(args, i, out);
        if (i + 1 >= args.size()) return fail(flag + " needs a value");
        const std::string& value = args[++i];
        // Starts as success; each branch replaces it only on failure, and the check at 944 ends
        // parsing there.
        ParseResult r{true, {}};
        if (flag == "--set" || flag == "--ref-set") {
            CellSetting cell;
            r = parseCell(flag, value, cell);
            (flag == "--set" ? out.cells : out.refCells).push_back(cell);
        } else if (flag == "--option" || flag == "--ref-option") {
            OptionSetting o;
            r = parseOption(flag, value, o);
            (flag == "--option" ? out.options : out.refOptions).push_back(o);
        } else if (flag == "--variable") {
            if (!parseInteger(value, out.displayVariable) || out.displayVariable < 1 ||
                out.displayVariable > 6)
                r = fail("--variable: \"" + value + "\" is not one of 1 ... 6");
        } else if (flag == "--lung-part") {
            if (!parseInteger(value, out.lungPart) || !isLungPart(out.lungPart))
                r = fail("--lung-part: \"" + value + "\" is not one of -2 ... 5");
        } else if (flag == "--runs") {
            if (!parseInteger(value, out.runs) || out.runs < 1 || out.runs > 1000)
                r = fail("--runs: \"" + value + "\" is not a number of runs from 1 to 1000");
        } else if (flag == "--save") {
            if (value.empty()) r = fail("--save needs a file name");
            out.savePath = value;
        } else if (flag == "--csv") {
            if (value.empty()) r = fail("--csv needs a file name");
            out.csvPath = value;
        } else if (flag == "--sweep") {
            SweepAxis axis;
            r = parseSweepAxis(value, axis);
            // The message is fixed while the axis text is at hand, and only for the first
            // range-only axis. It is used only if the line turns out to be a grid, without
            // --sample.
            if (r.ok && axis.steps == 0 && out.gridError.empty()) out.gridError = gridError(value);
            out.sweepAxes.push_back(axis);
        } else if (flag == "--sweep-file") {
            if (value.empty()) r = fail("--sweep-file needs a file name");
            out.sweepFile = value;
        } else if (flag == "--sweep-out") {
            if (value.empty()) r = fail("--sweep-out needs a file name");
            out.sweepOut = value;
        } else if (flag == "--shard") {
            r = parseShard(value, out);
        } else if (flag == "--sample") {
            if (!parseInteger(value, out.sample) || out.sample < 1 ||
                out.sample > static_cast<int>(kMaxSweepPoints))
                r = fail("--sample: \"" + value + "\" is not a number of points from 1 to " +
                         std::to_string(kMaxSweepPoints));
        } else if (flag == "--design") {
            // Both --design and --seed set designGiven, so checkCombinations can refuse either one
            // without --sample.
            out.designGiven = true;
            if (value == "lhs")
                out.design = SampleDesign::LatinHypercube;
            else if (value == "random")
                out.design = SampleDesign::Random;
            else
                r = fail("--design: \"" + value + "\" is not lhs or random");
        } else if (flag == "--seed") {
            out.designGiven = true;
            if (!parseSeed(value, out.seed))
                r = fail("--seed: \"" + value + "\" is not a whole number from 0 to " +
                         std::to_string(~0ULL));
        } else if (flag == "--patient" || flag == "--predict") {
            // parsePatient returns an empty string on success, otherwise the reason, which is
            // prefixed with the flag.
            const std::string problem =
                parsePatient(value, flag == "--patient" ? out.patient : out.predictPatient);
            if (!problem.empty()) {
                std::string message = flag;
                message += ": ";
                message += problem;
                r = fail(std::move(message));
            }
            (flag == "--patient" ? out.patientGiven : out.predict) = true;
        } else if (flag == "--jobs") {
            // The message's upper bound is written out and must follow kMaxSweepJobs.
            if (!parseInteger(value, out.jobs) || out.jobs < 1 || out.jobs > kMaxSweepJobs)
                r = fail("--jobs: \"" + value + "\" is not a number of workers from 1 to 256");
        }
        if (!r.ok) return r;
    }
    // Combinations are judged only after every flag is read, so the order of flags does not matter
    // here.
    return checkCombinations(out);
}

// Expects options already accepted by parseSimOptions. Values are cast to float without further
// checks, since parsePercent guaranteed they stay finite and above 0 in single precision.
void prepareSession(const SimOptions& options, Session& session) {
    RunHistory& history = *session.history;
    // Without the standard file the reference's options are the norm.
    for (auto& record : history.records)
        for (float& o : record.options) o = 100.0f;
    // The reference and run settings below are written after StartSession, on the state it has set
    // up.
    StartSession(session);
    for (const CellSetting& c : options.refCells)
        history.slot(0).parameterMatrix[lungPartRow(c.lungPart)][c.column] =
            static_cast<float>(c.value);
    for (const OptionSetting& o : options.refOptions)
        history.slot(0).options[o.option - 1] = static_cast<float>(o.value);
    for (const CellSetting& c : options.cells)
        session.parameters.cell(c.lungPart, c.column) = c.value;
    for (const OptionSetting& o : options.options) session.parameters.option(o.option) = o.value;
    // The defaults 1 and 0 apply when --variable and --lung-part are absent.
    session.parameters.displayVariable = options.displayVariable;
    session.parameters.selectedLungPart = options.lungPart;
    // The patient is set only when --patient was given; otherwise the history keeps whatever
    // patient the start-up left.
    if (options.patientGiven) setPatient(history, options.patient);
}

} // namespace pulmora
