/*
 * Builds the list of sweep points and runs them, writing one CSV row per point. planSweep takes
 * the points from a sweep file, a sample or a grid, numbers them and keeps one shard. RunSweep
 * starts worker threads that claim points through an atomic counter, while the calling thread
 * writes rows strictly in point order as results arrive, so the output is always a prefix of the
 * plan. runSweepPoint runs one point in its own Session. sweepCsvHeader and sweepCsvRow must stay
 * in the same column order.
 */
#include "tools/sweep.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "results/interpretation.h"
#include "results/session.h"
#include "tools/sweep_design.h"
#include "tools/sweep_shard.h"

namespace pulmora {

// The index columns in CSV order, each read from the record through a member pointer.
// runSweepPoint fills PointResult::indices in this order, so sweepCsvRow's values line up with
// sweepCsvHeader's names.
const std::vector<SweepIndex> kSweepIndices = {
    {"fev1_l", &SimulationRecord::fev1},
    {"fvcex_l", &SimulationRecord::fvc},
    {"fev1_fvc_pct", &SimulationRecord::fev1PercentFvc},
    {"pef_l_s", &SimulationRecord::pef},
    {"mef75_l_s", &SimulationRecord::mef75},
    {"mef50_l_s", &SimulationRecord::mef50},
    {"mef25_l_s", &SimulationRecord::mef25},
    {"erv_l", &SimulationRecord::erv},
    {"fet_s", &SimulationRecord::fet},
    {"frc_l", &SimulationRecord::frc},
    {"tlc_l", &SimulationRecord::tlc},
};

namespace {

ParseResult fail(std::string message) {
    return {false, std::move(message)};
}

// The record keeps every input in single precision.
double asStored(double value) {
    // Rounding through float makes the CSV show the value the run used; 33.3 becomes 33.2999992
    // when printed with "%.9g".
    return static_cast<double>(static_cast<float>(value));
}

// Part -2, column 3 gives "part-2_col3_pct".
std::string cellColumn(int lungPart, int column) {
    return "part" + std::to_string(lungPart) + "_col" + std::to_string(column) + "_pct";
}

// An input a sweep-file line can set, and so a column of the CSV.
struct InputKey {
    // For Variable and LungPart, first and second stay 0. Equality compares all three fields, so
    // addKey collapses repeats of the same input.
    enum Kind { Cell, Option, RefCell, RefOption, Variable, LungPart } kind;
    int first = 0;  // lung part or option number
    int second = 0; // column
    bool operator==(const InputKey&) const = default;
};

std::string columnName(const InputKey& key) {
    switch (key.kind) {
    case InputKey::Cell:
        return cellColumn(key.first, key.second);
    case InputKey::Option:
        return "option" + std::to_string(key.first) + "_pct";
    case InputKey::RefCell:
        return "ref_" + cellColumn(key.first, key.second);
    case InputKey::RefOption:
        return "ref_option" + std::to_string(key.first) + "_pct";
    case InputKey::Variable:
        return "variable";
    case InputKey::LungPart:
        return "lung_part";
    }
    return {};
}

// The value the run starts with: the last setting wins, and what nobody set stays at 100 %.
double effectiveValue(const SimOptions& o, const InputKey& key) {
    const auto lastCell = [&](const std::vector<CellSetting>& cells) {
        for (auto c = cells.rbegin(); c != cells.rend(); ++c)
            if (c->lungPart == key.first && c->column == key.second) return asStored(c->value);
        return 100.0;
    };
    const auto lastOption = [&](const std::vector<OptionSetting>& options) {
        for (auto s = options.rbegin(); s != options.rend(); ++s)
            if (s->option == key.first) return asStored(s->value);
        return 100.0;
    };
    switch (key.kind) {
    case InputKey::Cell:
        return lastCell(o.cells);
    case InputKey::Option:
        return lastOption(o.options);
    case InputKey::RefCell:
        return lastCell(o.refCells);
    case InputKey::RefOption:
        return lastOption(o.refOptions);
    case InputKey::Variable:
        return o.displayVariable;
    case InputKey::LungPart:
        return o.lungPart;
    }
    return 0;
}

// The options a line may hold: those that describe the examination of one point.
constexpr const char* kPointFlags[] = {"--set",        "--option",   "--ref-set",
                                       "--ref-option", "--variable", "--lung-part"};

// A plain linear search over the six flags.
bool isPointFlag(const std::string& flag) {
    return std::find_if(std::begin(kPointFlags), std::end(kPointFlags),
                        [&](const char* f) { return flag == f; }) != std::end(kPointFlags);
}

// Splits on whitespace only, so a line has no quoting and a value cannot hold a space.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// Takes a copy and clears only the sweep, output, job, shard and sample fields, so each point is a
// plain run. The patient, reference and run settings stay.
SimOptions withoutSweep(SimOptions o) {
    o.sweepAxes.clear();
    o.sweepFile.clear();
    o.sweepOut.clear();
    o.jobs = 0;
    o.shard = o.shardCount = 0;
    o.sample = 0;
    return o;
}

// The point count is the product of the axes' steps, checked against kMaxSweepPoints before
// anything is built. With no axes the count stays 1: a single point with no input columns.
ParseResult makeGrid(const SimOptions& base, SweepPlan& plan) {
    const std::vector<SweepAxis>& axes = base.sweepAxes;
    std::size_t count = 1;
    for (const SweepAxis& a : axes) count *= static_cast<std::size_t>(a.steps);
    if (count > kMaxSweepPoints)
        return fail("the sweep has " + std::to_string(count) + " points, more than " +
                    std::to_string(kMaxSweepPoints));
    const SimOptions common = withoutSweep(base);
    std::vector<std::vector<double>> values;
    for (const SweepAxis& a : axes) {
        plan.inputColumns.push_back(cellColumn(a.lungPart, a.column));
        values.push_back(axisValues(a));
    }
    // Row-major: the last axis varies fastest. The axes' cells go after the command line's
    // own --set, so they win over a setting of the same cell.
    for (std::size_t n = 0; n < count; ++n) {
        SweepPoint point;
        point.options = common;
        std::size_t rest = n;
        point.inputs.resize(axes.size());
        // Decodes n from the last axis backwards. With axes of 3 and 4 steps, n = 7 gives 7 % 4 =
        // 3 for axis 1, then rest 1, so 1 % 3 = 1 for axis 0.
        for (std::size_t k = axes.size(); k-- > 0;) {
            point.inputs[k] = values[k][rest % values[k].size()];
            rest /= values[k].size();
        }
        // The axis cells are appended after common's own cells, so effectiveValue and the run both
        // see them as the winning setting.
        for (std::size_t k = 0; k < axes.size(); ++k)
            point.options.cells.push_back({axes[k].lungPart, axes[k].column, point.inputs[k]});
        plan.points.push_back(std::move(point));
    }
    return {true, {}};
}

// The sample's points in the box of the axes' ranges, each value rounded to the precision the
// record keeps, as a grid's are.
ParseResult makeSample(const SimOptions& base, SweepPlan& plan) {
    const std::vector<SweepAxis>& axes = base.sweepAxes;
    const SimOptions common = withoutSweep(base);
    for (const SweepAxis& a : axes) plan.inputColumns.push_back(cellColumn(a.lungPart, a.column));
    // Each returned row is one point with one coordinate per axis. placeOnAxis maps that
    // coordinate into the axis's range, and the result is rounded here, since axisValues rounds
    // only a grid's values.
    const auto unit =
        unitDesign(base.design, static_cast<std::size_t>(base.sample), axes.size(), base.seed);
    for (const std::vector<double>& row : unit) {
        SweepPoint point;
        point.options = common;
        for (std::size_t k = 0; k < axes.size(); ++k) {
            point.inputs.push_back(asStored(placeOnAxis(axes[k], row[k])));
            point.options.cells.push_back({axes[k].lungPart, axes[k].column, point.inputs[k]});
        }
        plan.points.push_back(std::move(point));
    }
    return {true, {}};
}

// On failure plan is left as it was; planSweep then clears it.
ParseResult readSweepFile(const SimOptions& base, SweepPlan& plan) {
    const std::string& path = base.sweepFile;
    // Read through the standard stream, so that a pipe (a generated list) serves too; but
    // never beyond the cap, so that /dev/zero or a huge file is refused, not read until the
    // memory runs out.
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return fail("sweep file \"" + path + "\" cannot be read");
    // The buffer is one byte larger than the cap, so a read that fills it shows the file is over
    // the cap without reading any further.
    std::string text(kMaxSweepFileBytes + 1, '\0');
    const std::size_t got = std::fread(text.data(), 1, text.size(), in);
    const bool bad = std::ferror(in) != 0;
    std::fclose(in);
    // A read error counts as unreadable even if some bytes arrived.
    if (bad) return fail("sweep file \"" + path + "\" cannot be read");
    if (got > kMaxSweepFileBytes)
        return fail("sweep file \"" + path + "\" is larger than " +
                    std::to_string(kMaxSweepFileBytes >> 20) +
                    " MiB, the most a sweep file may hold");
    // Shrinks the buffer to the bytes actually read, dropping the trailing NULs.
    text.resize(got);
    return parseSweepLines(text, path, base, plan);
}

// Writes a comma and the value with 9 significant digits, enough to tell any two floats apart, and
// returns the position after them. Callers pass 32-byte buffers.
char* appendNumber(char* at, const char* end, double value) {
    return at + std::snprintf(at, static_cast<std::size_t>(end - at), ",%.9g", value);
}

// Negative times show as 0:00. 125 s gives "2:05" and 3725 s gives "1:02:05".
std::string clock(double seconds) {
    const long s = std::lround(std::max(0.0, seconds));
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

} // namespace

// The ends are taken from from and to directly rather than computed, so rounding in pow cannot
// shift them. From 10 to 1000 in 3 steps gives 10, 100, 1000 when logarithmic and 10, 505, 1000
// when linear. With 0 steps the result is empty. With 1 step it holds only from, since the NaN
// from 0 / 0 is never chosen.
std::vector<double> axisValues(const SweepAxis& a) {
    std::vector<double> values(static_cast<std::size_t>(a.steps));
    const int last = a.steps - 1;
    for (int i = 0; i <= last; ++i) {
        const double f = static_cast<double>(i) / last;
        const double v =
            a.logarithmic ? a.from * std::pow(a.to / a.from, f) : a.from + (a.to - a.from) * f;
        values[static_cast<std::size_t>(i)] = asStored(i == 0 ? a.from : i == last ? a.to : v);
    }
    return values;
}

// Resets plan, and on every error resets it again, so a failed parse leaves no partial points.
ParseResult parseSweepLines(const std::string& text, const std::string& name,
                            const SimOptions& base, SweepPlan& plan) {
    plan = {};
    plan.fromFile = true;
    const SimOptions common = withoutSweep(base);
    std::vector<InputKey> keys;
    const auto addKey = [&](InputKey key) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    };
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::vector<std::string> args = words(line);
        // Blank lines and lines whose first word starts with '#' are skipped, but they still
        // advance number, so reported lines match the file.
        if (args.empty() || args[0][0] == '#') continue;
        const std::string where = "sweep file \"" + name + "\" line " + std::to_string(number);
        // Only words at even positions are checked as flags, since each point flag is followed by
        // its one value.
        for (std::size_t i = 0; i < args.size(); i += 2)
            if (args[i].rfind("--", 0) == 0 && !isPointFlag(args[i])) {
                plan = {};
                return fail(where + ": " + args[i] +
                            " is not an option of a point (--set, --option, --ref-set, "
                            "--ref-option, --variable, --lung-part)");
            }
        SweepPoint point;
        point.line = number;
        point.options = common;
        SimOptions own; // what the line itself sets, for the input columns
        // The line is parsed twice. Parsing into the empty own records only what the line itself
        // sets. Parsing onto the command line's settings appends the line's settings after them,
        // so the line's settings win.
        ParseResult parsed = parseSimOptions(args, own);
        if (parsed.ok) parsed = parseSimOptions(args, point.options);
        if (!parsed.ok) {
            plan = {};
            return fail(where + ": " + parsed.error);
        }
        for (const CellSetting& c : own.cells) addKey({InputKey::Cell, c.lungPart, c.column});
        for (const OptionSetting& o : own.options) addKey({InputKey::Option, o.option, 0});
        for (const CellSetting& c : own.refCells) addKey({InputKey::RefCell, c.lungPart, c.column});
        for (const OptionSetting& o : own.refOptions) addKey({InputKey::RefOption, o.option, 0});
        for (const std::string& a : args) {
            if (a == "--variable") addKey({InputKey::Variable});
            if (a == "--lung-part") addKey({InputKey::LungPart});
        }
        plan.points.push_back(std::move(point));
        // The check follows the push, so a file with kMaxSweepPoints points passes and one more
        // fails.
        if (plan.points.size() > kMaxSweepPoints) {
            plan = {};
            return fail("sweep file \"" + name + "\" has more than " +
                        std::to_string(kMaxSweepPoints) + " points");
        }
    }
    if (plan.points.empty()) return fail("sweep file \"" + name + "\" has no points");
    // Every point reports every input any line sets, so the rows can be compared.
    for (const InputKey& key : keys) plan.inputColumns.push_back(columnName(key));
    for (SweepPoint& point : plan.points)
        for (const InputKey& key : keys) point.inputs.push_back(effectiveValue(point.options, key));
    return {true, {}};
}

// A sweep file takes precedence over a sample, and a sample over a grid.
ParseResult planSweep(const SimOptions& options, SweepPlan& plan) {
    plan = {};
    const ParseResult r = !options.sweepFile.empty() ? readSweepFile(options, plan)
                          : options.sample > 0       ? makeSample(options, plan)
                                                     : makeGrid(options, plan);
    if (!r.ok) {
        plan = {};
        return r;
    }
    plan.withPatient = options.patientGiven;
    // Points are numbered from 1 before the shard is kept, so a shard's rows carry their numbers
    // in the whole sweep.
    for (std::size_t i = 0; i < plan.points.size(); ++i) plan.points[i].number = i + 1;
    if (options.shard > 0) keepShard(plan, options.shard, options.shardCount);
    return r;
}

// runSweepPoint copies the interpretation's rows in their order, and sweepCsvRow pairs them with
// these names by position.
const std::vector<const char*> kSweepZColumns = {"fev1_z", "fvc_z", "fev1_fvc_z", "fvcex_vc_z",
                                                 "frc_z",  "tlc_z", "erv_z"};

namespace {

// Hands the sweep's stop flag to the run, which reads it every simulated millisecond.
class StopFlag : public RunObserver {
public:
    explicit StopFlag(const std::atomic<bool>* stop) : stop_(stop) {}
    // A null pointer means the run is never asked to stop. A relaxed load is enough for a flag
    // that is only polled.
    bool StopRequested() override { return stop_ && stop_->load(std::memory_order_relaxed); }

private:
    const std::atomic<bool>* stop_;
};

} // namespace

PointResult runSweepPoint(const SimOptions& options, const std::atomic<bool>* stop) {
    // Each point gets a fresh Session, so concurrent workers share no run state.
    auto session = std::make_unique<Session>();
    prepareSession(options, *session);
    StopFlag observer(stop);
    const RunSummary summary = PerformRun(*session, &observer);
    // A stopped result carries no values, and RunSweep writes no row for it.
    if (summary.stopped) {
        PointResult stopped;
        stopped.stopped = true;
        return stopped;
    }
    // slot(1) of the history is read as the run's record.
    const SimulationRecord& record = session->history->slot(1);
    PointResult result;
    result.status = summary.status;
    for (const SweepIndex& index : kSweepIndices) result.indices.push_back(record.*index.field);
    result.flowVolumeSamples = summary.flowVolumeSamples;
    result.volumeTimeSamples = summary.volumeTimeSamples;
    if (options.patientGiven) {
        const Interpretation in = interpretRecord(record, options.patient);
        for (const InterpretedValue& v : in.rows)
            result.zScores.push_back(v.zKnown ? v.z : std::numeric_limits<double>::quiet_NaN());
    }
    return result;
}

std::string sweepCsvHeader(const SweepPlan& plan) {
    // plan.sweepLine is put in front of the header as it is. Only file sweeps add a line column.
    std::string header = plan.sweepLine + (plan.fromFile ? "point,line" : "point");
    for (const std::string& column : plan.inputColumns) header += "," + column;
    header += ",status";
    for (const SweepIndex& index : kSweepIndices) header += std::string(",") + index.column;
    header += ",flow_volume_samples,volume_time_samples";
    if (plan.withPatient)
        for (const char* column : kSweepZColumns) header += std::string(",") + column;
    return header + "\n";
}

std::string sweepCsvRow(const SweepPlan& plan, std::size_t index, const PointResult& result) {
    const SweepPoint& point = plan.points[index];
    // A point numbered 0 falls back to its position plus one.
    std::string row = std::to_string(point.number > 0 ? point.number : index + 1);
    if (plan.fromFile) row += "," + std::to_string(point.line);
    char text[32];
    for (double v : point.inputs) {
        appendNumber(text, text + sizeof text, v);
        row += text;
    }
    row += "," + std::to_string(result.status);
    for (float v : result.indices) {
        // Indices are printed only for status 1. Any other status leaves empty cells but keeps the
        // column count.
        if (result.status == 1)
            appendNumber(text, text + sizeof text, v);
        else
            std::snprintf(text, sizeof text, ",");
        row += text;
    }
    row += "," + std::to_string(result.flowVolumeSamples) + "," +
           std::to_string(result.volumeTimeSamples);
    if (plan.withPatient)
        for (std::size_t i = 0; i < kSweepZColumns.size(); ++i) {
            // Missing or non-finite z-scores give empty cells, so every row has all seven z
            // columns.
            const double z = i < result.zScores.size() ? result.zScores[i] : NAN;
            if (std::isfinite(z))
                appendNumber(text, text + sizeof text, z);
            else
                std::snprintf(text, sizeof text, ",");
            row += text;
        }
    return row + "\n";
}

// Raising total to at least 1 avoids division by zero. With 6 of 24 done, 6 of the 24 marks are
// '#'. With 10 of 100 done in 4 s, the rate is 2.5/s and 36 s remain, shown as "0:36".
std::string progressBar(const SweepProgress& p) {
    constexpr int kWidth = 24;
    const std::size_t total = std::max<std::size_t>(p.total, 1);
    const int filled = static_cast<int>(p.done * kWidth / total);
    std::string bar = "[" + std::string(filled, '#') + std::string(kWidth - filled, '-') + "]";
    char text[96];
    if (p.done == 0 || p.seconds <= 0) {
        std::snprintf(text, sizeof text, "  %zu/%zu points", p.done, p.total);
        return bar + text;
    }
    const double rate = p.done / p.seconds;
    std::snprintf(text, sizeof text, "  %zu/%zu points  %.1f/s  %s left", p.done, p.total, rate,
                  clock((p.total - p.done) / rate).c_str());
    return bar + text;
}

// A sweep with no points shows 100 %.
std::string progressLine(const SweepProgress& p) {
    char text[96];
    std::snprintf(text, sizeof text, "%zu/%zu points (%zu %%) in %.1f s", p.done, p.total,
                  p.total ? p.done * 100 / p.total : 100, p.seconds);
    return text;
}

// True when done crosses a tenth of total. With total 100, going from 19 to 20 passes, while going
// from 20 to 25 does not.
bool passesTenth(std::size_t before, const SweepProgress& p) {
    return p.total > 0 && before * 10 / p.total < p.done * 10 / p.total;
}

SweepOutcome RunSweep(const SweepPlan& plan, int jobs, std::FILE* out,
                      const std::atomic<bool>& stop,
                      const std::function<void(const SweepProgress&)>& progress,
                      const PointRunner& run) {
    const auto started = std::chrono::steady_clock::now();
    const std::size_t total = plan.points.size();
    // Without a given runner, each point runs through runSweepPoint with the shared stop flag.
    const PointRunner runner =
        run ? run : [&stop](std::size_t, const SimOptions& o) { return runSweepPoint(o, &stop); };
    // Flushing after every write keeps the rows already written in the file if the sweep ends
    // early.
    const auto write = [out](const std::string& text) {
        return std::fputs(text.c_str(), out) >= 0 && std::fflush(out) == 0;
    };
    SweepOutcome outcome;
    if (!write(sweepCsvHeader(plan))) {
        outcome.writeFailed = true;
        return outcome;
    }

    std::mutex mutex;
    std::condition_variable finished;
    std::vector<std::optional<PointResult>> results(total); // guarded by mutex
    std::atomic<std::size_t> next{0};
    std::atomic<bool> abandon{false}; // the output failed: no point is worth running
    // Jobs is clamped to at least one and at most the point count. Zero or a negative value gives
    // one worker.
    const int workers = static_cast<int>(std::clamp<std::size_t>(
        static_cast<std::size_t>(std::max(jobs, 1)), 1, std::max<std::size_t>(total, 1)));
    int running = workers; // guarded by mutex

    // Points are taken in input order and written in input order, so when the workers stop
    // (a point in progress abandoned at its next simulated millisecond), the rows written are
    // the points before the first one that did not finish: a prefix.
    const auto work = [&] {
        while (!stop.load() && !abandon.load()) {
            // The atomic increment gives each index to exactly one worker, in rising order.
            const std::size_t i = next++;
            if (i >= total) break;
            PointResult r = runner(i, plan.points[i].options);
            if (r.stopped) break; // abandoned part way: its row is never written
            std::lock_guard lock(mutex);
            results[i] = std::move(r);
            finished.notify_one();
        }
        // Every worker leaves through here, so running reaches 0 only when all have left the loop,
        // and the writer wakes to see it.
        std::lock_guard lock(mutex);
        --running;
        finished.notify_one();
    };
    std::vector<std::thread> pool;
    for (int w = 0; w < workers; ++w) pool.emplace_back(work);

    std::unique_lock lock(mutex);
    // The next row may be written only once its own result exists, even if later results are
    // already stored.
    const auto ready = [&] { return outcome.written < total && results[outcome.written]; };
    for (;;) {
        finished.wait(lock, [&] { return running == 0 || ready(); });
        if (!ready()) break; // every worker has stopped and nothing is left to write
        // Moving the result out and resetting the slot frees each result's memory as soon as it is
        // written.
        const PointResult r = std::move(*results[outcome.written]);
        results[outcome.written].reset();
        // The lock is released while writing, so workers can store results during slow output.
        lock.unlock();
        const bool ok = !outcome.writeFailed && write(sweepCsvRow(plan, outcome.written, r));
        if (ok) {
            ++outcome.written;
            if (progress) {
                const std::chrono::duration<double> elapsed =
                    std::chrono::steady_clock::now() - started;
                progress({outcome.written, total, elapsed.count()});
            }
        } else {
            outcome.writeFailed = true;
            abandon = true;
        }
        lock.lock();
        if (outcome.writeFailed) {
            // After a failed write the writer waits for every worker to leave before joining, and
            // writes nothing more.
            finished.wait(lock, [&] { return running == 0; });
            break;
        }
    }
    lock.unlock();
    for (std::thread& t : pool) t.join();
    return outcome;
}

} // namespace pulmora
