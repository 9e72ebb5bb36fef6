// v2_converter: the wave-database converter a run starts (through the
// installation's launcher: invoke.exe -exename v2.wave_db.converter.main).
//
//   v2_converter
//   v2_converter --help
//
// It connects back to the program that started it (MASTER_SERVER_HOST,
// MASTER_SERVER_PORT, MASTER_SERVER_SECRET in its environment, the
// script library's slave connection) as "WaveDbConverter", serves the
// converter protocol until that connection closes, and ends. It converts
// the run's recording into the run's wave database (Conversion.h: the
// recording "JYX_TELVA_SIM_history.data" and the database
// "JYX_TELVA_SIM_history.data.wave_db" in CONVERTER_SIMULATION_DIRECTORY,
// times by CONVERTER_HAS_DELTAS and CONVERTER_HAS_COUNTERS); the
// installation's tcl/v2/wave_db/converter.tcl serves the requests:
//
//   ::v2::wave_db::converter::add_tracks FLAG TRACKS   logged; answers
//       nothing; FLAG true names TRACKS for the analysis database too
//   ::v2::wave_db::converter::update VALUE ?REACHED?   logged; answers nothing,
//       converts the recording up to offset VALUE (0: nothing new) in slices
//       of records; REACHED, the simulated time (ticks) the run had reached
//       when it had recorded up to VALUE, is from then on the analysis
//       database's run time where no recorded event lies later (a run goes
//       on after its last traced activity); then calls back
//       ::v2::simulation::wave_db_updated
//       {TIME DELTA} PIPELINES with the simulated time and delta count the
//       database reaches, one callback per update, in order (posted: the
//       callback follows the answer), and ::v2::simulation::
//       analysis_db_updated {TIME DELTA} {} after it when the analysis
//       database grew (new values or a later run time)
//   ::v2::wave_db::converter::cancel                   logged; answers
//       nothing; the conversion under way ends, the updates not answered
//       are dropped, and the next update converts the recording anew
//
// The conversion and its databases are made at the first update that finds
// the recording; databases left by an earlier run are emptied then (the
// analysis database at its first track). The analysis database, with
// "JYX_TELVA_SIM_LastSummaryTime" and "JYX_TELVA_SIM_summary.tcl", is
// written beside the recording, its time resolution and default unit from
// CONVERTER_TIME_PARAMS. This program adds the commands the script
// converts with:
//   ::v2::wave_db::converter::convert VALUE MAX_RECORDS ?REACHED?   one slice;
//       answers {TIME DELTA MORE RECORDS GREW PIPELINES}: MORE 1 when the
//       slice stopped before VALUE, RECORDS the records read; once VALUE is
//       reached (MORE 0), the run time moved to REACHED when given, GREW 1
//       when the analysis database grew (new values or a later run time) and
//       PIPELINES the pipeline descriptors noted, since the last such answer
//   ::v2::wave_db::converter::end_conversion              ends the conversion
//       (its databases flushed); the next convert starts a new one
//   ::v2::wave_db::converter::analysis_tracks TRACKS      names the tracks,
//       each a list that begins with its descriptor, for the analysis
//       database of this conversion and of the next ones
// Damage of the recording, and a database that cannot be made, end the
// conversion with one line on the debug stream; later updates answer with
// where it stopped.
//   ::v2::wave_db::converter::callback COMMAND ARG...  calls COMMAND ARG...
//       back in the program and answers {ok RESULT} or {error MESSAGE}
//       (what a test orders the converter to send)
//
// A FLAG that is no boolean, or a VALUE or REACHED that is no unsigned 64-bit
// integer, is the request's error. With V2_CONVERTER_LOG naming a file, the
// converter writes to it (made anew), one Tcl list per line: first
// {environment NAME VALUE ...} with the CONVERTER_ variables it was started
// with (those set, in the order of the protocol), then {add_tracks FLAG
// TRACKS}, {update VALUE ?REACHED?} and {cancel} as they arrive.
//
// Exit status: 0 when the program closed the connection; 1 when V2_HOME is
// not set, the script library does not load or the program cannot be
// reached (one line "v2_converter: ..." on standard error); 2 for a wrong
// command line.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/ToolMain.h"
#include "tcl/StandaloneInterpreter.h"
#include "utl/Exception.h"
#include "utl/FileUtilities.h"
#include "utl/SystemIO.h"
#include "v2-converter/Conversion.h"

namespace {

const char* kTool = "v2_converter";

const char* kUsage =
    "usage: v2_converter\n"
    "       v2_converter --help\n"
    "The wave-database converter of a run: connects back to the program that\n"
    "started it as \"WaveDbConverter\" and serves add_tracks, update and cancel\n"
    "until the connection closes, converting the run's recording into its wave\n"
    "database. V2_HOME names the installation; V2_CONVERTER_LOG, when set, a\n"
    "file that logs the requests.\n"
    "Exit status: 0 done; 1 failure; 2 wrong command line.\n";

// The converter's side of the protocol: the installation's package
// v2:wave_db:converter.
const char* kScript =
    "source [file join $::env(V2_HOME) tcl Basics init.tcl]\n"
    "pelmar_package_require v2:wave_db:converter\n"
    "::v2::wave_db::converter::main\n";

using _jyx_telva_v2::converter::Conversion;

// The conversion of this converter's run; none until the recording exists.
struct Converter {
    std::unique_ptr<Conversion> conversion;
    bool failed = false;  // the database could not be made: no more tries
    // The tracks named for the analysis database, by descriptor; kept from
    // conversion to conversion.
    std::vector<std::string> analysisTracks;
};

// An environment variable's text; empty when unset.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// A CONVERTER_HAS_ flag: a Tcl boolean, false when unset or not one.
bool flag(Tcl_Interp* interp, const char* name) {
    const std::string text = environment(name);
    int value = 0;
    if (text.empty() || Tcl_GetBoolean(interp, text.c_str(), &value) != TCL_OK) {
        Tcl_ResetResult(interp);
        return false;
    }
    return value != 0;
}

// The time parameters of CONVERTER_TIME_PARAMS {RESOLUTION_FS
// DEFAULT_UNIT_TICKS}: femtoseconds per tick (1000 when missing or no whole
// number) and the default unit's name ("ns" when it is no power of 1000 of
// a femtosecond).
void timeParams(Tcl_Interp* interp, uint64_t& resolution, std::string& unit) {
    resolution = 1000;
    unit = "ns";
    const std::string text = environment("CONVERTER_TIME_PARAMS");
    int count = 0;
    const char** words = nullptr;
    if (Tcl_SplitList(interp, text.c_str(), &count, &words) != TCL_OK) {
        Tcl_ResetResult(interp);
        return;
    }
    double femtoseconds = 0;
    Tcl_WideInt ticks = 0;
    if (count == 2 && Tcl_GetDouble(interp, words[0], &femtoseconds) == TCL_OK &&
        Tcl_GetWideIntFromObj(interp, Tcl_NewStringObj(words[1], -1), &ticks) == TCL_OK &&
        femtoseconds >= 1 && femtoseconds < 1e18 &&
        femtoseconds == double(uint64_t(femtoseconds))) {
        resolution = uint64_t(femtoseconds);
        const long double length = (long double)resolution * (long double)ticks;
        static const char* const names[] = {"fs", "ps", "ns", "us", "ms", "s"};
        long double power = 1;
        for (const char* name : names) {
            if (length == power) unit = name;
            power *= 1000;
        }
    }
    Tcl_ResetResult(interp);
    Tcl_Free(reinterpret_cast<char*>(words));
}

// Makes the conversion once the recording is there (file comment).
void startConversion(Converter& converter, Tcl_Interp* interp) {
    if (converter.conversion != nullptr || converter.failed) return;
    const std::string directory = environment("CONVERTER_SIMULATION_DIRECTORY");
    if (directory.empty()) return;
    const std::string script = directory + "/" + Conversion::kScriptFileName;
    // Nothing waits on it: a FIFO there is no recording.
    const int probe =
        _jyx_telva_utl::FileUtilities::openRegularFile(script.c_str(), O_RDONLY, nullptr);
    if (probe < 0) return;
    ::close(probe);
    const std::string wave = directory + "/" + Conversion::kWaveFileName;
    // This converter's database of an earlier run: emptied, made anew.
    Conversion::emptyEarlierFile(wave);
    try {
        converter.conversion.reset(new Conversion(script, wave,
                                                  flag(interp, "CONVERTER_HAS_DELTAS"),
                                                  flag(interp, "CONVERTER_HAS_COUNTERS")));
        uint64_t resolution = 0;
        std::string unit;
        timeParams(interp, resolution, unit);
        converter.conversion->setAnalysis(directory, resolution, unit);
        converter.conversion->addAnalysisTracks(converter.analysisTracks);
    } catch (_jyx_telva_utl::Exception* e) {
        converter.failed = true;
        V2_DEBUG(binaryScript) << "converter: no wave database: " << e->toOneLine() << "\n";
    }
}

// An unsigned 64-bit number written in decimal digits; false otherwise.
bool unsignedOf(Tcl_Obj* object, uint64_t& value) {
    const char* text = Tcl_GetString(object);
    if (*text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return errno == 0 && *end == '\0';
}

// ::v2::wave_db::converter::convert VALUE MAX_RECORDS ?REACHED? (file
// comment).
int convertCommand(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    Converter& converter = *static_cast<Converter*>(data);
    uint64_t target = 0, maxRecords = 0, reached = 0;
    if ((objc != 3 && objc != 4) || !unsignedOf(objv[1], target) ||
        !unsignedOf(objv[2], maxRecords) || (objc == 4 && !unsignedOf(objv[3], reached))) {
        Tcl_SetObjResult(interp,
                         Tcl_NewStringObj("usage: convert VALUE MAX_RECORDS ?REACHED?", -1));
        return TCL_ERROR;
    }
    startConversion(converter, interp);
    uint64_t time = 0, delta = 0, records = 0;
    bool more = false, grew = false;
    Tcl_Obj* pipelines = Tcl_NewListObj(0, nullptr);
    if (Conversion* conversion = converter.conversion.get()) {
        const uint64_t before = conversion->getRecordCount();
        conversion->convertTo(target, maxRecords);
        records = conversion->getRecordCount() - before;
        time = conversion->getTime();
        delta = conversion->getDeltaCount();
        more = conversion->hasMore();
        // What the report of the update tells, once its offset is reached:
        // the run has reached REACHED there.
        if (!more) {
            if (objc == 4) conversion->reachTime(reached);
            grew = conversion->analysisGrew();
            for (const std::string& p : conversion->takePipelines())
                Tcl_ListObjAppendElement(interp, pipelines, Tcl_NewStringObj(p.c_str(), -1));
        }
    }
    Tcl_Obj* words[6] = {Tcl_NewStringObj(std::to_string(time).c_str(), -1),
                         Tcl_NewStringObj(std::to_string(delta).c_str(), -1),
                         Tcl_NewIntObj(more ? 1 : 0),
                         Tcl_NewStringObj(std::to_string(records).c_str(), -1),
                         Tcl_NewIntObj(grew ? 1 : 0),
                         pipelines};
    Tcl_SetObjResult(interp, Tcl_NewListObj(6, words));
    return TCL_OK;
}

// ::v2::wave_db::converter::end_conversion (file comment).
int endConversionCommand(ClientData data, Tcl_Interp*, int, Tcl_Obj* const[]) {
    Converter& converter = *static_cast<Converter*>(data);
    if (converter.conversion != nullptr) converter.conversion->cancel();
    // The next update converts the recording anew.
    converter.conversion.reset();
    converter.failed = false;
    return TCL_OK;
}

// ::v2::wave_db::converter::analysis_tracks TRACKS (file comment).
int analysisTracksCommand(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    Converter& converter = *static_cast<Converter*>(data);
    if (objc != 2) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("usage: analysis_tracks TRACKS", -1));
        return TCL_ERROR;
    }
    int count = 0;
    Tcl_Obj** tracks = nullptr;
    if (Tcl_ListObjGetElements(interp, objv[1], &count, &tracks) != TCL_OK) return TCL_ERROR;
    std::vector<std::string> named;
    for (int i = 0; i < count; ++i) {
        // A track's specification begins with its descriptor.
        Tcl_Obj* descriptor = nullptr;
        if (Tcl_ListObjIndex(nullptr, tracks[i], 0, &descriptor) != TCL_OK || descriptor == nullptr)
            continue;
        named.push_back(Tcl_GetString(descriptor));
    }
    converter.analysisTracks.insert(converter.analysisTracks.end(), named.begin(), named.end());
    if (converter.conversion != nullptr) converter.conversion->addAnalysisTracks(named);
    return TCL_OK;
}

int run(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kUsage;
        return _jyx_telva_v2::tools::kExitSuccess;
    }
    if (argc != 1) {
        std::cerr << kUsage;
        return _jyx_telva_v2::tools::kExitUsage;
    }
    const char* home = std::getenv("V2_HOME");
    if (home == nullptr || *home == '\0')
        return _jyx_telva_v2::tools::reportFailure(kTool, "V2_HOME does not name the installation");
    _jyx_telva_tcl::utl::StandaloneInterpreter interpreter(argv[0],
                                                           _jyx_telva_tcl::utl::TclInit::Run);
    Tcl_Interp* interp = interpreter.get();
    Converter converter;
    Tcl_CreateObjCommand(interp, "::v2::wave_db::converter::convert", convertCommand, &converter,
                         nullptr);
    Tcl_CreateObjCommand(interp, "::v2::wave_db::converter::end_conversion", endConversionCommand,
                         &converter, nullptr);
    Tcl_CreateObjCommand(interp, "::v2::wave_db::converter::analysis_tracks", analysisTracksCommand,
                         &converter, nullptr);
    if (Tcl_EvalEx(interp, kScript, -1, TCL_EVAL_GLOBAL) != TCL_OK)
        return _jyx_telva_v2::tools::reportFailure(kTool, Tcl_GetStringResult(interp));
    return _jyx_telva_v2::tools::kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) { return _jyx_telva_v2::tools::runTool(kTool, argc, argv, run); }
