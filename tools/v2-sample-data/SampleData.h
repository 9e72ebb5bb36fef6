// The sample-data tool: writes a complete simulation directory (analysis
// database, last summary time, summary script) with the program's own
// writers, from a plain-text description or synthetically. Usage and the
// description format: `usageText` (also `v2_sample_data --help`).
//
// Output. The directory is written into a hidden temporary directory beside
// it and renamed into place only once everything is written, so a failed or
// interrupted run never leaves a finished directory behind; an existing
// directory is never replaced. The hidden directory is removed when the run
// fails (a description error, a full file system) and when SIGINT, SIGTERM
// or SIGHUP end it (run installs handlers for its duration; a signal that
// comes while the finished directory is renamed into place ends the process
// right after the rename).
//
// Reproducible bytes: with one thread (the default) the trees are built on
// the calling thread in the order of the events, so a description, or a seed
// with the synthetic options, always gives the same bytes. More threads build
// the trees of different tracks at once; the blocks then land in the file in
// the order the threads reach it.
//
// Input. The description is read once, as a stream (a file, a pipe or
// standard input as "/dev/stdin"), and written while it is read; an error
// on any line abandons what was written.
//
// Files of the directory:
//   JYX_TELVA_SIM_history.data.analysis.analog  the analysis database; every
//       tree finished at the run time (with --partial: flushed, but every
//       tree's builder left asleep in the file, as a simulation that stopped
//       leaves it; readers complete such trees when they open the file)
//   JYX_TELVA_SIM_LastSummaryTime  one decimal integer: the run time in the
//       run's own ticks (the database's resolution) and a newline: the
//       summary is as recent as the run
//   JYX_TELVA_SIM_summary.tcl  the summary, data only (format below)
//
// SUMMARY SCRIPT (read by v2home/tcl/v2/summary_report.tcl, which describes
// the format). Lines of Tcl words, "#" lines are comments:
//   time_units UNIT          once: the time unit of the values below
//   summary KEY PAIRS        per design object: KEY its dotted path (the
//                            descriptor's elements joined by ".", the last
//                            one's first word), PAIRS a list of {name value}
// The pairs are those the analysis window's summary tables read:
//   instance       {overall_power P} {dynamic_power P} {clock_power P}
//                  {leakage_power P}, for each power attribute it has: the
//                  attribute's time-weighted average
//   attribute      {attribute {MIN AVERAGE MAX}}: extremes and time-weighted
//                  average of its values
//   hit/miss track {attribute {PERCENT}}: hits (misses for the miss track)
//                  per access, in percent, under both descriptors
//   socket/monitor {latency L} {data D} {throughput T} {utilization U}:
//                  mean call duration in time units, bytes and calls per
//                  time unit over the run, busy time in percent of the run
// A time-weighted average weighs each value by the time up to the next
// event (the run time for the last) over the time from the first event to
// the run time.
//
// Threads: the calling thread only; the Tcl library must be set up on it
// (descriptors are Tcl lists). The database's writer pool builds the trees.
#ifndef TOOLS_V2_SAMPLE_DATA_SAMPLEDATA_H
#define TOOLS_V2_SAMPLE_DATA_SAMPLEDATA_H

#include <cstdint>
#include <string>

namespace _jyx_telva_v2 {
namespace sample_data {

// What one run writes.
struct Options {
    bool partial = false;     // --partial: no final finish of the trees
    bool synthetic = false;   // --synthetic: generated tracks, no description
    std::string description;  // text mode: the description file
    std::string output;       // the simulation directory to make
    // Synthetic mode.
    uint64_t tracks = 1;
    uint64_t events = 1000;  // per track
    uint64_t seed = 1;
    std::string type = "int";
    // The threads that build the trees (1 to 16; 1: the calling thread).
    uint64_t threads = 1;
    // A progress line on standard error (events written, rate, time left)
    // for runs that last more than two seconds; main asks for it when
    // standard error is a terminal.
    bool progress = false;
};

// The text of --help.
const char* usageText();

// Reads the command line (without the program name). False on a usage error,
// with `error` set; `help` is set for --help (true is returned then).
bool parseArguments(int argc, const char* const* argv, Options& options, bool& help,
                    std::string& error);

// Writes the simulation directory of `options`. Returns 0 on success; 1 with
// `error` holding the message (a description error reads "FILE:LINE:
// message") when nothing was made.
int run(const Options& options, std::string& error);

}  // namespace sample_data
}  // namespace _jyx_telva_v2

#endif  // TOOLS_V2_SAMPLE_DATA_SAMPLEDATA_H
