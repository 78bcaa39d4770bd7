#pragma once
// The quality of each forced blow by the ATS/ERS 2019 spirometry standard, worked out from the
// run's record alone, so that a run opened from a file reads exactly as a fresh one: time zero by
// back-extrapolation, the back-extrapolated volume (BEV) and its limit, the forced expiratory
// time, the end of the forced expiration, acceptability and usability; over the runs shown in
// the history, the repeatability and the grades A ... F.

#include <string>
#include <vector>

namespace pulmora {

struct RunHistory;
struct SimulationRecord;

// The recorded millisecond (since recording started, as vtTime counts) of each loop sample.
// The driver samples the loop every 60 ms during the maximal inspiration and the pause at TLC,
// every 2 ms from the pressure rise until 1 s after it, every 30 ms afterwards, each on a
// multiple of its period (core/manoeuvre_driver.cpp, loopSampleDue), and the volume-time curve
// every 100 ms; where both take a sample in the same millisecond they store the same volume.
// Those coincidences fix samples exactly and the periods fill in between.
struct LoopTimes {
    bool known = false;
    std::string reason;  // why not known
    std::vector<int> ms; // one per loop sample
};
LoopTimes reconstructLoopTimes(const SimulationRecord& record);

enum class EndOfTest { None, Plateau, LongExpiration, Repeatable };

constexpr double kMinBevLimit = 0.100;   // l
constexpr double kBevLimitShare = 0.05;  // of FVC
constexpr double kPlateauVolume = 0.025; // l in the last second
constexpr double kLongExpiration = 15;   // s
constexpr double kRepeatableFvc = 0.150; // l

struct BlowQuality {
    bool analysed = false;
    std::string reason;           // why not analysed
    double pef = 0;               // l/s
    double tPef = 0;              // s after the largest volume
    double t0 = 0;                // time zero, s after the largest volume
    double bev = 0;               // l
    double bevLimit = 0;          // l
    double fet = 0;               // s from time zero to the smallest volume after the largest
    double fvc = 0;               // l, the blow's (blowFvc)
    double fev1 = 0;              // l, the record's
    double lastSecondVolume = 0;  // l exhaled in the last second of the expiration
    double largestEarlierFvc = 0; // l; 0 when no earlier run
    bool plateau = false;
    bool longExpiration = false;
    bool repeatable = false;
    EndOfTest endOfTest = EndOfTest::None; // the first criterion that held, in the order above
    bool fev1Acceptable = false;
    bool fvcAcceptable = false;
    bool usable = false;
    std::vector<std::string> reasons; // for what is not acceptable, in the user's terms
};

// "plateau", "expiratory time 15 s or more", "repeatable FVC", "none".
const char* endOfTestName(EndOfTest criterion);

// One blow. `earlierFvcs`: the blow FVCs of the earlier runs shown in the history.
BlowQuality analyseBlow(const SimulationRecord& record, const std::vector<double>& earlierFvcs);

struct Grade {
    char grade = 'F';   // A, B, C, D, E, U or F
    int acceptable = 0; // acceptable values
    int usable = 0;     // usable blows
    double spread = 0;  // l between the two largest acceptable values (when 2 or more)
    std::string text;   // "A: 3 acceptable, the two largest 0.000 l apart"
};

// A: 3 or more acceptable within 0.150 l; B: 2 within 0.150 l; C: 2 or more within 0.200 l;
// D: within 0.250 l; E: further apart, or only 1 acceptable; U: none acceptable but 1 usable;
// F: none. `values` are the acceptable ones.
Grade gradeOf(std::vector<double> values, int usable);

struct SessionQuality {
    std::vector<BlowQuality> runs; // slots 1 ... runCount, in slot order (newest first)
    Grade fev1;
    Grade fvc;
};

// Every run shown in the history (slots 1 ... runCount); each run's earlier runs are the shown
// runs below it (older).
SessionQuality analyseSession(const RunHistory& history);

} // namespace pulmora
