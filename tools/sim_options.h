#pragma once
// Command line of the headless examination tool.

#include <string>
#include <vector>

#include "results/patient.h"

namespace pulmora {

struct Session;

struct CellSetting {
    int lungPart; // -2 ... 5
    int column;   // 0 ... 7
    double value; // percent
};

struct OptionSetting {
    int option;   // 1 ... 20
    double value; // percent
};

// One swept cell of a sweep grid. The axis holds `steps` points from `from` to `to`, both ends
// included, evenly spaced or (logarithmic) in a constant ratio, the natural spacing for the
// resistances, whose sliders are logarithmic too.
struct SweepAxis {
    int lungPart = 0;         // -2 ... 5
    int column = 0;           // 0 ... 7
    double from = 0;          // first value, percent
    double to = 0;            // last value, percent
    int steps = 0;            // points on the axis, kMinSweepSteps ... kMaxSweepSteps; 0 for
                              // a range without STEPS, which only a sample takes
    bool logarithmic = false; // geometric spacing; from and to then above 0
};

// A single point is a plain run (--set), so an axis has at least its two ends; a thousand steps
// per axis is far finer than any slider.
constexpr int kMinSweepSteps = 2;
constexpr int kMaxSweepSteps = 1000;
constexpr int kMaxSweepAxes = 2;
constexpr int kMaxSweepJobs = 256;
// A sample may cover every cell of the parameter set (8 lung parts of 8 columns).
constexpr int kMaxSampleAxes = 64;

// How a sample places its points in the box of the --sweep ranges.
enum class SampleDesign {
    LatinHypercube, // each axis cut into N equal strata, each stratum hit once
    Random,         // every coordinate uniform on its own
};

struct SimOptions {
    std::vector<CellSetting> cells;        // the run's parameter set
    std::vector<OptionSetting> options;    // the run's options
    std::vector<CellSetting> refCells;     // the reference record's stored values
    std::vector<OptionSetting> refOptions; // the reference record's stored options
    int displayVariable = 1;
    int lungPart = 0;
    int runs = 1;
    std::string savePath; // simulation file of the history after the runs
    std::string csvPath;  // last run's curves
    bool json = false;
    bool help = false;
    std::vector<SweepAxis> sweepAxes; // --sweep: the grid's axes, the first one outermost
    std::string sweepFile;            // --sweep-file: one line of options per point
    std::string sweepOut;             // --sweep-out: the sweep's CSV; empty for stdout
    int jobs = 0;                     // --jobs: sweep workers; 0 for one per core
    bool patientGiven = false;        // --patient: the runs' patient, their interpretation
    PatientProfile patient;           //   and the sweep's z-score columns
    bool predict = false;             // --predict: the reference values alone, no run
    PatientProfile predictPatient;
    int shard = 0;      // --shard K/N: K, 1 ... N; 0 for the whole sweep
    int shardCount = 0; // N, the number of shards the sweep is cut into
    int sample = 0;     // --sample N: points drawn in the axes' ranges; 0 for a grid
    SampleDesign design = SampleDesign::LatinHypercube; // --design
    unsigned long long seed = 1;                        // --seed: the sample's random stream
    bool designGiven = false;                           // --design or --seed was given
    std::string gridError;               // why the first --sweep without STEPS is no grid axis
    std::string mergeOut;                // --merge OUT PART ...: the merged CSV
    std::vector<std::string> mergeParts; // the shards' CSVs

    bool sweep() const { return !sweepAxes.empty() || !sweepFile.empty(); }
    bool merge() const { return !mergeOut.empty(); }
};

struct ParseResult {
    bool ok = false;
    std::string error; // one line naming the problem
};

// Adds the arguments to `out`: cells and options are appended (a later setting of the same
// cell wins when the run starts), the other values replaced. Also refuses combinations that
// make no sense, such as a sweep with --save. On failure `out` may be partly filled.
ParseResult parseSimOptions(const std::vector<std::string>& args, SimOptions& out);

// "PART,COL,FROM:TO:STEPS[:log]" -> axis.
ParseResult parseSweepAxis(const std::string& text, SweepAxis& axis);

// The program's start-up state (every cell and option at 100 %, the patient settled, the
// reference's options at the norm) with the options applied: what each examination of the
// tool starts from, whether it is a single run or a point of a sweep.
void prepareSession(const SimOptions& options, Session& session);

extern const char* const kSimUsage;

} // namespace pulmora
