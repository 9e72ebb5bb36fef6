// The wave model: names files and titles, adding to a wave, re-acquiring
// the waves of a new run, the wave of V2_WAVE_NAMES_FILE, opening a wave and
// the public wave commands (see WaveModel.h).
//
// A title is a file name in the simulation directory: an empty title, "."
// or "..", and one holding "/" (which would lead out of the directory) are
// refused before any file is touched.
#include "simulation/WaveModel.h"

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
#include "simulation/AcquisitionModel.h"
#include "simulation/ConversionModel.h"
#include "simulation/Interfaces.h"
#include "simulation/KeptModel.h"
#include "simulation/SessionFiles.h"
#include "simulation/SessionHandleCommands.h"
#include "simulation/SessionTracing.h"
#include "simulation/SimulationSession.h"
#include "simulation/StlAcquiredSizes.h"
#include "tcl/Interpreter.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"
#include "utl/ShellUtilities.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::ShellUtilities;
using _jyx_telva_utl::String;

namespace {

// What the document's AcquisitionModel acquires of `items` (of the names
// file `path`) in `mode`; "null" without the model.
TclObject acquireItems(SimulationSession* session, const TclObject& items, int mode) {
    auto acquisition = keptModel<AcquisitionModel>(session);
    if (acquisition == nullptr) return TclObject("null");
    return acquisition->acquireData(items, mode);
}

// Hands the model the file's path instead of a list of items. Without the model the answer is the
// same text "null", and the callers below pass it on to the wave as it is.
TclObject acquireNamesFile(SimulationSession* session, const String& path, int mode) {
    auto acquisition = keptModel<AcquisitionModel>(session);
    if (acquisition == nullptr) return TclObject("null");
    return acquisition->acquireFile(path, mode);
}

// The name of the wave object whose record in `waves` belongs to the names
// file `file`; the null text when none does.
String openWaveOfNamesFile(const TclObject& waves, const String& file) {
    // A null list counts as empty, so the search ends with "no wave" instead of reading elements
    // of nothing.
    int count = waves.isNull() ? 0 : waves.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject record = waves.getElement(i);
        // Files are compared, not path texts, so two spellings of one file still match. The first
        // matching record wins.
        if (ShellUtilities::areFilesSame(record.getElement(1).getString(""), file.c_str()))
            return String(record.getElement(0).getString(""));
    }
    // Callers test this with isNull() to tell "not open" from an open wave, so it must stay the
    // null text and not become an empty one.
    return String();
}

// The last byte of `path`; 0 for an empty file or one that cannot be read.
int lastByteOfNamesFile(const String& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return 0;
    int last = 0;
    // Seeking one byte back from the end fails on an empty file, so `last` stays 0. For a file
    // ending in "a \n" the result is 10, the newline.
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
    // The mode "wb" truncates while opening, so closing at once without writing is enough.
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) std::fclose(out);
}

}  // namespace

_jyx_telva_object::ModelID<WaveModel> WaveModel::ID;

WaveModel* WaveModel::of(const SimulationSession* session) {
    Document* document = SimulationSession::getDocument(session);
    return document != nullptr ? document->getModel(ID) : nullptr;
}

WaveModel::WaveModel(SimulationSession* owner) : session(owner) {}

WaveModel::~WaveModel() {}

// ---- Names files and titles -------------------------------------------------------

String WaveModel::getWaveFileByWaveTitle(const String& title) const {
    // A null title is turned into an empty one first, so both end in the same "not specified"
    // error.
    const std::string name = title.isNull() ? "" : title.c_str();
    if (name.empty()) Exception::throwException("Wave name not specified.");
    // The dots are refused just as whole names: "a..b" passes, while "../x" is caught by its
    // slash.
    if (name == "." || name == ".." || name.find('/') != std::string::npos)
        Exception::throwException(String(("Invalid wave name \"" + name +
                                          "\": a wave name names a file of the simulation "
                                          "directory (no \"/\", not \".\" or \"..\").")
                                             .c_str()));
    // The session is looked at after the title checks, so a bad title throws even when the session
    // is gone.
    const SimulationSession* live = session;
    if (live == nullptr) return String();
    std::string file = name + ".wave";
    return ShellUtilities::chainPath(live->getSimulationDirectory().c_str(), file.c_str());
}

String WaveModel::getWaveTitleByWaveFile(const String& path) {
    return getWaveTitleOfNamesFile(path);
}

String WaveModel::getWaveNameByNamesFile(const String& path) {
    // The command is built as a list, so a path with blanks or brackets stays one word. For
    // "/run/a.b.wave" the tail is "a.b.wave" and the name "a.b".
    TclObject tail = TclObject::listOf({"file", "tail", path}).eval_ex();
    return _jyx_telva_utl::StringUtilities::dirname_or_self(tail.getString(""), '.');
}

String WaveModel::waveNameOf(const TclObject& arguments, const char* usage) {
    if (arguments.isNull() || arguments.getElementCount() != 1)
        Exception::throwException(String("wrong # args: should be \"") + usage + "\"");
    // An empty word passes the count check above, so it needs its own refusal.
    String name(arguments.getElement(0).getString(""));
    if (name.isEmpty()) Exception::throwException("Wave name not specified.");
    return name;
}

TclObject WaveModel::getAllNamesFiles() const {
    const SimulationSession* live = session;
    TclObject command;
    if (live == nullptr) {
        // An empty list rather than a null object, the same kind of answer glob gives when nothing
        // matches.
        command.makeEmptyList();
        return command;
    }
    // With -nocomplain, glob answers an empty list instead of raising an error when there is no
    // names file. Passing the directory through -directory keeps special characters in its path
    // from being read as part of the pattern.
    command << "glob"
            << "-nocomplain"
            << "-directory" << live->getSimulationDirectory() << "*.wave";
    return command.eval_ex();
}

// Picks a path and creates nothing: until a file of that name exists, a second call returns the
// same path.
String WaveModel::getNewWaveName() const {
    const SimulationSession* live = session;
    if (live == nullptr) return String();
    TclObject files = getAllNamesFiles();
    // The set keeps the numbers sorted and free of duplicates; the search for a gap below relies
    // on that order.
    std::set<long long> taken;
    int count = files.isNull() ? 0 : files.getElementCount();
    for (int i = 0; i < count; ++i) {
        // On a match the result is a list of the whole match and the digits: "wave12.wave" gives
        // {wave12.wave 12}. The pattern is anchored at the end because glob returns names with the
        // directory in front.
        TclObject match =
            TclObject::listOf({"regexp", "-inline", "wave([0-9]*)\\.wave$", files.getElement(i)})
                .eval_ex();
        // Without a match the list is empty and the number becomes -1, which the test below drops
        // together with 0.
        long long number = match.getElementCount() > 1 ? match.getElement(1).getLongLong(-1) : -1;
        if (number > 0) taken.insert(number);
    }
    // The smallest positive number not taken.
    long long next = 1;
    // With 1, 2 and 4 taken, `next` goes to 2, then 3, and 4 > 3 ends the loop, giving
    // "wave3.wave". With nothing taken it stays 1.
    for (long long number : taken) {
        if (number > next) break;
        next = number + 1;
    }
    std::string file = "wave" + std::to_string(next) + ".wave";
    return ShellUtilities::chainPath(live->getSimulationDirectory().c_str(), file.c_str());
}

// ---- Adding to a wave ------------------------------------------------------------------

void WaveModel::addToWave(const String& title, const TclObject& items) {
    SimulationSession* live = session;
    Document* document = SimulationSession::getDocument(live);
    if (document == nullptr) return;
    // The member is a weak reference. This strong one keeps the session alive until the method
    // returns, even if it is released elsewhere while the viewer's requests wait in nested event
    // loops.
    ObjRef<SimulationSession> keep(live);
    // Throws for a bad title before the names file is opened or created.
    String file = getWaveFileByWaveTitle(title);
    String wave =
        openWaveOfNamesFile(Interfaces::getListFromModel(document, Interfaces::WaveInfoList), file);
    if (!wave.isNull()) {
        // For an open wave the items go to the viewer's object, and this method leaves the names
        // file unwritten.
        TclObject values = acquireItems(live, items, SimulationSession::Acquire::ACQUIRE_ONLY);
        _jyx_telva_wave::WaveObject(wave).acquire(values);
        return;
    }
    // Must be read before the file is opened for appending, which creates a missing file. A
    // missing or empty file gives 0 and so gets no newline first.
    int last = lastByteOfNamesFile(file);
    std::FILE* out = std::fopen(file.c_str(), "ab");
    if (out == nullptr) return;
    // Without this newline the first new item would join an unfinished last line and become part
    // of that item.
    if (last != 0 && last != '\n') std::fputc('\n', out);
    int count = items.isNull() ? 0 : items.getElementCount();
    for (int i = 0; i < count; ++i) {
        // The item quoted as Tcl quotes one list element.
        TclObject line = TclObject::listOf({items.getElement(i)});
        // An item with a blank, such as "a b", is written as "{a b}" and so reads back as one
        // element; a plain name is written unchanged.
        std::fputs(line.getString(""), out);
        std::fputs(" \n", out);
    }
    std::fclose(out);
}

void WaveModel::addToWaveAlternativeData(const String& title, const TclObject& items) {
    // The mode is read from the main document, which need not be the document of this model's
    // session.
    Document* main = Document::getMainDocument();
    String mode = Interfaces::getStringFromModel(main, _jyx_telva_v2::Interfaces::TraceMode);
    // In the other modes there are no data and phases to keep out, so the call is passed straight
    // on and TraceMode is not touched.
    if (stringToTraceSocketMode(mode) != SimulationSession::TRACE_SOCKET_WITH_DATA_AND_PHASE) {
        addToWave(title, items);
        return;
    }
    // The sockets' data and phases stay out of the wave: TraceMode reads
    // "trace_socket_only" for the acquisition and gets its text back however
    // it ends.
    struct RestoreTraceMode {
        Document* main;
        String mode;
        // Being a destructor, this also runs when addToWave throws, for example for an invalid
        // title.
        ~RestoreTraceMode() {
            Interfaces::setStringToModel(main, _jyx_telva_v2::Interfaces::TraceMode,
                                         mode.isNull() ? "" : mode.c_str());
        }
    } restore{main, mode};
    // The guard above already holds the old text, so it must be set up before this change; the
    // other way round it would save the temporary mode.
    Interfaces::setStringToModel(
        main, _jyx_telva_v2::Interfaces::TraceMode,
        traceSocketModeToString(SimulationSession::TRACE_SOCKET_ONLY).c_str());
    addToWave(title, items);
}

// ---- Rebuilding and opening waves ----------------------------------------------------------

void WaveModel::reacquireWaves() {
    SimulationSession* live = session;
    Document* document = SimulationSession::getDocument(live);
    // The document is tested first: `live` may be null, and it is dereferenced only once a
    // document was found through it.
    if (document == nullptr || live->getSimulationDirectory().isEmpty()) return;
    ObjRef<SimulationSession> keep(live);
    restoreStlSizesForAcquire(live);
    TclObject waves = Interfaces::getListFromModel(document, Interfaces::WaveInfoList);
    int count = waves.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject record = waves.getElement(i);
        String file(record.getElement(1).getString(""));
        // A wave whose names file is gone is skipped whole: its database is not enabled and
        // nothing is acquired, so it stays as it was.
        if (!TclObject::listOf({"file", "exists", file}).eval_ex().getBoolean(false)) continue;
        _jyx_telva_wave::WaveObject wave(String(record.getElement(0).getString("")));
        wave.enableDatabase();
        // Waves that are already open are refilled with ACQUIRE_ONLY; loadWaveNamesFile and
        // openWave use DEFAULT for the waves they create.
        wave.acquire(acquireNamesFile(live, file, SimulationSession::Acquire::ACQUIRE_ONLY));
    }
}

void WaveModel::loadWaveNamesFile() {
    SimulationSession* live = session;
    Document* document = SimulationSession::getDocument(live);
    if (document == nullptr) return;
    const char* variable = std::getenv("V2_WAVE_NAMES_FILE");
    // A variable set to the empty text counts as not set.
    if (variable == nullptr || *variable == '\0') return;
    String file(variable);
    if (!TclObject::listOf({"file", "exists", file}).eval_ex().getBoolean(false)) return;
    String directory = live->getSimulationDirectory();
    if (directory.isEmpty()) return;
    ObjRef<SimulationSession> keep(live);
    _jyx_telva_wave::WaveInterface* viewer = _jyx_telva_wave::WaveInterface::singleton();
    TclObject shown = viewer->getWaveInfoListViewingSimulation(document);
    // A wave of this simulation is already shown, so the variable must not add another one. This
    // also keeps a repeated call from opening the file twice.
    if (!shown.isNull() && shown.getElementCount() > 0) return;
    String name = viewer->createWaveObj(document, directory, file);
    // Runs between creating the wave and acquiring its items, and is skipped when the document has
    // no conversion model.
    if (ConversionModel* conversion = ConversionModel::of(live)) conversion->update(0);
    TclObject values = acquireNamesFile(live, file, SimulationSession::Acquire::DEFAULT);
    _jyx_telva_wave::WaveObject(name).acquire(values);
}

// `path` is taken by value because an empty one is replaced below by a generated path, which the
// rest of the method then uses.
void WaveModel::openWave(String path, bool fromPublic) {
    SimulationSession* live = session;
    Document* document = SimulationSession::getDocument(live);
    if (document == nullptr) return;
    ObjRef<SimulationSession> keep(live);
    // Tells the two ways of creating a wave apart: true when the caller named a file whose items
    // are to be acquired, false when the path was generated.
    bool acquire = false;
    if (!path.isNull() && !path.isEmpty()) {
        TclObject waves = Interfaces::getListFromModel(document, Interfaces::WaveInfoList);
        int count = waves.getElementCount();
        for (int i = 0; i < count; ++i) {
            TclObject record = waves.getElement(i);
            String file(record.getElement(1).getString(""));
            if (!ShellUtilities::areFilesSame(file.c_str(), path.c_str())) continue;
            _jyx_telva_wave::WaveObject(String(record.getElement(0).getString(""))).show();
            // The public name comes from the path as given, not from the record. If the path is a
            // link to the wave's file, the link's name is used.
            if (!fromPublic) setPublicCurrentWave(getWaveNameByNamesFile(path));
            // Leaving here keeps one names file from getting a second wave.
            return;
        }
        acquire = true;
    } else {
        path = getNewWaveName();
    }
    String name = _jyx_telva_wave::WaveInterface::singleton()->createWaveObj(
        document, live->getSimulationDirectory(), path);
    if (ConversionModel* conversion = ConversionModel::of(live)) conversion->update(0);
    _jyx_telva_wave::WaveObject wave(name);
    if (acquire) {
        wave.acquire(acquireNamesFile(live, path, SimulationSession::Acquire::DEFAULT));
    } else {
        // A generated path was chosen because no such names file was found, so there is nothing to
        // acquire from it and the wave is saved instead.
        wave.save();
    }
    // Set last, so an exception while creating or filling the wave leaves the public current wave
    // unchanged.
    if (!fromPublic) setPublicCurrentWave(getWaveNameByNamesFile(path));
}

TclObject WaveModel::setPublicCurrentWave(const String& name) {
    const SimulationSession* live = session;
    // Without a session or a public interpreter nothing is evaluated. The name goes in as a list
    // element, so blanks or brackets in it are not interpreted by Tcl.
    if (_jyx_telva_tcl::utl::Interpreter* publicInterpreter =
            live != nullptr ? live->getPublicInterpreter() : nullptr)
        publicInterpreter->eval_ex(
            TclObject::listOf({"::v2::simulation::public::impl::set_current_wave", name}));
    return TclObject();
}

// ---- Public commands ----------------------------------------------------------------------

TclObject WaveModel::newWaveName(const TclObject&) {
    // Without a document the answer is a null object; otherwise it is the title alone, not the
    // path getNewWaveName returns.
    if (SimulationSession::getDocument(session) == nullptr) return TclObject();
    return TclObject(getWaveTitleByWaveFile(getNewWaveName()));
}

TclObject WaveModel::waveNames(const TclObject&) {
    // The null object here differs from the answer for a directory without names files, which is
    // an empty list.
    if (SimulationSession::getDocument(session) == nullptr) return TclObject();
    TclObject files = getAllNamesFiles();
    TclObject titles;
    titles.makeEmptyList();
    int count = files.isNull() ? 0 : files.getElementCount();
    for (int i = 0; i < count; ++i)
        titles << getWaveTitleByWaveFile(String(files.getElement(i).getString("")));
    return titles;
}

TclObject WaveModel::waveCreate(const TclObject& arguments) {
    // The arguments are checked before the document, so wrong usage is an error even when there is
    // nothing to work on.
    String name = waveNameOf(arguments, "wave create wavename");
    SimulationSession* live = session;
    Document* document = SimulationSession::getDocument(live);
    if (document == nullptr) return TclObject();
    String file = getWaveFileByWaveTitle(name);
    // When the wave is open, its file is left as it is and no event is sent.
    if (!openWaveOfNamesFile(Interfaces::getListFromModel(document, Interfaces::WaveInfoList), file)
             .isNull())
        return TclObject();
    emptyNamesFile(file);
    // Sent after the file was made, so a listener that looks at the directory in response can find
    // it.
    live->sendUpdateTreeEvent();
    return TclObject();
}

TclObject WaveModel::waveClear(const TclObject& arguments) {
    String name = waveNameOf(arguments, "wave clear wavename");
    Document* document = SimulationSession::getDocument(session);
    if (document == nullptr) return TclObject();
    String file = getWaveFileByWaveTitle(name);
    String wave =
        openWaveOfNamesFile(Interfaces::getListFromModel(document, Interfaces::WaveInfoList), file);
    if (!wave.isNull()) {
        // An open wave is cleared through its viewer object, and its names file is not touched
        // here.
        _jyx_telva_wave::WaveObject(wave).clear();
    } else {
        // This also creates the file when there was none, but unlike waveCreate it sends no tree
        // event.
        emptyNamesFile(file);
    }
    return TclObject();
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
