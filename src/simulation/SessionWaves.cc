// The waves of a session: names files and titles, adding to a wave,
// re-acquiring the waves of a new run, the wave of V2_WAVE_NAMES_FILE, and
// the public wave commands (see the section "Waves" of SimulationSession.h).
//
// A wave titled T is backed by the names file SimulationDirectory/T.wave: one
// item per line, each a hierarchical path or handle descriptor written as
// one Tcl list element followed by a blank. A names file belongs to an open
// wave when it is the same file (device and inode, links followed) as the
// names file of a record of WaveInfoList {NAME FILE THIRD}; the wave object
// is then named NAME.
//
// A title is a file name in the simulation directory: an empty title, "."
// or "..", and one holding "/" (which would lead out of the directory) are
// refused before any file is touched.
//
// Files that cannot be opened read as empty and are written as nothing; no
// error is reported for them.
//
// Re-entry: the globs and file queries evaluate Tcl; the viewer's requests
// and the converter's start wait in nested event loops.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "companions/wave/WaveInterface.h"
#include "companions/wave/WaveObject.h"
#include "document/Document.h"
#include "document/ui/ApplicationInterfaces.h"
#include "shell/Shell.h"
#include "simulation/ConversionModel.h"
#include "simulation/SessionHandleCommands.h"
#include "simulation/SimulationSession.h"
#include "simulation/TraceTclCommands.h"
#include "simulation/TraceWaveCommands.h"
#include "tcl/Interpreter.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"
#include "utl/ShellUtilities.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::ShellUtilities;
using _jyx_telva_utl::String;

namespace {

// The name of the wave object whose record in `waves` belongs to the names
// file `file`; the null text when none does.
String openWaveOfNamesFile(const TclObject& waves, const String& file) {
    int count = waves.isNull() ? 0 : waves.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject record = waves.getElement(i);
        if (ShellUtilities::areFilesSame(record.getElement(1).getString(""), file.c_str()))
            return String(record.getElement(0).getString(""));
    }
    return String();
}

// The last byte of `path`; 0 for an empty file or one that cannot be read.
int lastByteOfNamesFile(const String& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return 0;
    int last = 0;
    if (std::fseek(in, -1, SEEK_END) == 0) {
        int c = std::fgetc(in);
        if (c != EOF) last = c;
    }
    std::fclose(in);
    return last;
}

// Opens `path` for writing and closes it: an existing file is emptied, a
// missing one made. A file that cannot be opened is left alone.
void emptyNamesFile(const String& path) {
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) std::fclose(out);
}

// The one word of a wave command (`usage` its form for the error), which
// must not be empty.
String waveNameOfWaveCommand(const TclObject& arguments, const char* usage) {
    if (arguments.isNull() || arguments.getElementCount() != 1)
        Exception::throwException(String("wrong # args: should be \"") + usage + "\"");
    String name(arguments.getElement(0).getString(""));
    if (name.isEmpty()) Exception::throwException("Wave name not specified.");
    return name;
}

}  // namespace

// ---- Names files and titles -------------------------------------------------------

String SimulationSession::getWaveFileByWaveTitle(const String& title) const {
    const std::string name = title.isNull() ? "" : title.c_str();
    if (name.empty()) Exception::throwException("Wave name not specified.");
    if (name == "." || name == ".." || name.find('/') != std::string::npos)
        Exception::throwException(String(("Invalid wave name \"" + name +
                                          "\": a wave name names a file of the simulation "
                                          "directory (no \"/\", not \".\" or \"..\").")
                                             .c_str()));
    std::string file = name + ".wave";
    return ShellUtilities::chainPath(getSimulationDirectory().c_str(), file.c_str());
}

String SimulationSession::getWaveTitleByWaveFile(const String& path) {
    return _jyx_telva_shell::Shell::file_rootname(ShellUtilities::basename(path).c_str());
}

TclObject SimulationSession::getAllNamesFiles() const {
    TclObject command;
    command << "glob"
            << "-nocomplain"
            << "-directory" << getSimulationDirectory() << "*.wave";
    return command.eval_ex();
}

String SimulationSession::getNewWaveName() const {
    TclObject files = getAllNamesFiles();
    std::set<long long> taken;
    int count = files.isNull() ? 0 : files.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject match =
            TclObject::listOf({"regexp", "-inline", "wave([0-9]*)\\.wave$", files.getElement(i)})
                .eval_ex();
        long long number = match.getElementCount() > 1 ? match.getElement(1).getLongLong(-1) : -1;
        if (number > 0) taken.insert(number);
    }
    // The smallest positive number not taken.
    long long next = 1;
    for (long long number : taken) {
        if (number > next) break;
        next = number + 1;
    }
    std::string file = "wave" + std::to_string(next) + ".wave";
    return ShellUtilities::chainPath(getSimulationDirectory().c_str(), file.c_str());
}

// ---- Adding to a wave ------------------------------------------------------------------

void SimulationSession::addToWave(const String& title, const TclObject& items) {
    Document* document = getDocument();
    if (document == nullptr) return;
    String file = getWaveFileByWaveTitle(title);
    String wave = openWaveOfNamesFile(getListFromModel(document, WaveInfoList), file);
    if (!wave.isNull()) {
        TclObject values = acquireData(items, Acquire::ACQUIRE_ONLY);
        _jyx_telva_wave::WaveObject(wave).acquire(values);
        return;
    }
    int last = lastByteOfNamesFile(file);
    std::FILE* out = std::fopen(file.c_str(), "ab");
    if (out == nullptr) return;
    if (last != 0 && last != '\n') std::fputc('\n', out);
    int count = items.isNull() ? 0 : items.getElementCount();
    for (int i = 0; i < count; ++i) {
        // The item quoted as Tcl quotes one list element.
        TclObject line = TclObject::listOf({items.getElement(i)});
        std::fputs(line.getString(""), out);
        std::fputs(" \n", out);
    }
    std::fclose(out);
}

void SimulationSession::addToWaveAlternativeData(const String& title, const TclObject& items) {
    Document* main = Document::getMainDocument();
    String mode = getStringFromModel(main, _jyx_telva_v2::Interfaces::TraceMode);
    if (stringToTraceSocketMode(mode) != TRACE_SOCKET_WITH_DATA_AND_PHASE) {
        addToWave(title, items);
        return;
    }
    // The sockets' data and phases stay out of the wave: TraceMode reads
    // "trace_socket_only" for the acquisition and gets its text back however
    // it ends.
    struct RestoreTraceMode {
        Document* main;
        String mode;
        ~RestoreTraceMode() {
            setStringToModel(main, _jyx_telva_v2::Interfaces::TraceMode,
                             mode.isNull() ? "" : mode.c_str());
        }
    } restore{main, mode};
    setStringToModel(main, _jyx_telva_v2::Interfaces::TraceMode,
                     traceSocketModeToString(TRACE_SOCKET_ONLY).c_str());
    addToWave(title, items);
}

// ---- Rebuilding waves --------------------------------------------------------------------

void SimulationSession::reacquireWaves() {
    Document* document = getDocument();
    if (document == nullptr || getSimulationDirectory().isEmpty()) return;
    restoreStlSizesForAcquire();
    TclObject waves = getListFromModel(document, WaveInfoList);
    int count = waves.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject record = waves.getElement(i);
        String file(record.getElement(1).getString(""));
        if (!TclObject::listOf({"file", "exists", file}).eval_ex().getBoolean(false)) continue;
        _jyx_telva_wave::WaveObject wave(String(record.getElement(0).getString("")));
        wave.enableDatabase();
        wave.acquire(acquireFile(file, Acquire::ACQUIRE_ONLY));
    }
}

void SimulationSession::loadWaveNamesFile() {
    Document* document = getDocument();
    if (document == nullptr) return;
    const char* variable = std::getenv("V2_WAVE_NAMES_FILE");
    if (variable == nullptr || *variable == '\0') return;
    String file(variable);
    if (!TclObject::listOf({"file", "exists", file}).eval_ex().getBoolean(false)) return;
    String directory = getSimulationDirectory();
    if (directory.isEmpty()) return;
    _jyx_telva_wave::WaveInterface* viewer = _jyx_telva_wave::WaveInterface::singleton();
    TclObject shown = viewer->getWaveInfoListViewingSimulation(document);
    if (!shown.isNull() && shown.getElementCount() > 0) return;
    String name = viewer->createWaveObj(document, directory, file);
    if (ConversionModel* conversion = ConversionModel::of(this)) conversion->update(0);
    TclObject values = acquireFile(file, Acquire::DEFAULT);
    _jyx_telva_wave::WaveObject(name).acquire(values);
}

TclObject SimulationSession::set_public_current_wave(const String& name) {
    if (publicInterpreter != nullptr)
        publicInterpreter->eval_ex(
            TclObject::listOf({"::v2::simulation::public::impl::set_current_wave", name}));
    return TclObject();
}

// ---- Public commands ----------------------------------------------------------------------

TclObject SimulationSession::public_command_new_wave_name(const TclObject&) {
    return TclObject(getWaveTitleByWaveFile(getNewWaveName()));
}

TclObject SimulationSession::public_command_wave_names(const TclObject&) {
    TclObject files = getAllNamesFiles();
    TclObject titles;
    titles.makeEmptyList();
    int count = files.isNull() ? 0 : files.getElementCount();
    for (int i = 0; i < count; ++i)
        titles << getWaveTitleByWaveFile(String(files.getElement(i).getString("")));
    return titles;
}

TclObject SimulationSession::public_command_wave_create(const TclObject& arguments) {
    String name = waveNameOfWaveCommand(arguments, "wave create wavename");
    String file = getWaveFileByWaveTitle(name);
    if (!openWaveOfNamesFile(getListFromModel(getDocument(), WaveInfoList), file).isNull())
        return TclObject();
    emptyNamesFile(file);
    sendUpdateTreeEvent();
    return TclObject();
}

TclObject SimulationSession::public_command_wave_open(const TclObject& arguments) {
    const char* batch = std::getenv("V2_BATCH_MODE");
    if (batch != nullptr && std::strcmp(batch, "1") == 0) return TclObject();
    String name = waveNameOfWaveCommand(arguments, "wave open wavename");
    Document* document = getDocument();
    if (document == nullptr) return TclObject();
    _jyx_telva_utl::Local<String> path(OpenNewWaveCommand::NamesFilePath,
                                       getWaveFileByWaveTitle(name));
    _jyx_telva_utl::Local<bool> fromPublic(OpenNewWaveCommand::CalledFromPublicCommand, true);
    OpenNewWaveCommand::singleton()->execute(document);
    return TclObject();
}

TclObject SimulationSession::public_command_wave_clear(const TclObject& arguments) {
    String name = waveNameOfWaveCommand(arguments, "wave clear wavename");
    String file = getWaveFileByWaveTitle(name);
    String wave = openWaveOfNamesFile(getListFromModel(getDocument(), WaveInfoList), file);
    if (!wave.isNull()) {
        _jyx_telva_wave::WaveObject(wave).clear();
    } else {
        emptyNamesFile(file);
    }
    return TclObject();
}

TclObject SimulationSession::public_command_wave_add(const TclObject& arguments) {
    TclObject result;
    {
        _jyx_telva_utl::Local<SimulationSession*> current(
            AcquireTclCommand::currentSimulationSession, this);
        result = public_command_on_handles<AcquireTclCommand>(arguments);
    }
    // With "-trace", the items (the words after the wave name) are traced
    // too: the transcript gets them as a trace command.
    bool traced = false;
    TclObject items;
    items.makeEmptyList();
    int count = arguments.isNull() ? 0 : arguments.getElementCount();
    for (int i = 1; i < count; ++i) {
        TclObject word = arguments.getElement(i);
        if (std::strcmp(word.getString(""), "-trace") == 0) {
            traced = true;
        } else {
            items << word;
        }
    }
    if (traced && items.getElementCount() > 0) recordTraceCommand("trace", items);
    return result;
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
