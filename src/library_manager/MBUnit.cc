// Model-builder units, their bodies and ports (library_manager/MBUnit.h).
#include "library_manager/MBUnit.h"

#include <sys/stat.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "library_manager/DirectoryListing.h"
#include "library_manager/LibraryManager.h"
#include "library_manager/Problems.h"
#include "library_manager/TelvaAFSNodeVisitor.h"
#include "sandbox/Sandbox.h"
#include "shell/Shell.h"
#include "utl/FileUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace library_manager {

using _jyx_telva_shell::Shell;
using _jyx_telva_utl::StringBuffer;

namespace {

long commandTimeLimit = 1000;
bool scanning = true;
long bodyReadings = 0;

// A body's reading as kept for one state of its file and one mode; while
// `asideKey` is not empty, the reading of that state runs aside.
struct KeptReading {
    std::string key;
    _jyx_telva_sandbox::BodyReading reading;
    std::string asideKey;
};

// One kept reading per body path.
std::map<std::string, KeptReading>& keptReadings() {
    static auto* kept = new std::map<std::string, KeptReading>();
    return *kept;
}

// The state of the body `path` and the reading mode, as readings are kept;
// empty when the file cannot be read (such a body is read every time).
std::string readingKey(const char* path) {
    struct stat info;
    if (::stat(path, &info) != 0) return std::string();
    std::string text;
    if (!_jyx_telva_sandbox::readScriptFile(path, text).empty()) return std::string();
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" +
           std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + ":" +
           std::to_string(text.size()) + ":" + std::to_string(std::hash<std::string>()(text)) +
           ":" + (scanning ? "scan" : "evaluate") + ":" + std::to_string(commandTimeLimit);
}

// Whether a reading that failed for want of a reader says nothing of the
// body (it is read again next time).
bool noReader(const _jyx_telva_sandbox::BodyReading& reading) {
    return reading.problem.find(": its reader cannot be started: ") != std::string::npos;
}

// ---- Reading aside ---------------------------------------------------------------------------
//
// One thread reads the bodies that are not plain, in the order asked, with
// the bodies' reader (one reading at a time, as the variables carried from
// body to body want). It touches no interpreter; requests and answers are
// plain data under the worker's lock. Its answers are taken on the main
// thread from one event queued while any is waiting (Tcl_ThreadQueueEvent);
// they become kept readings, and the library namespace is dropped
// (LibraryManager::updateAFS, when the main thread is next idle), so that
// the trees list it again and the units take their ports from the kept
// readings. The same is done when a reading is asked for, so that the
// units' rows say it runs.

bool readingAside = false;

struct BodyRequest {
    std::string path;
    std::string key;
    bool scan;
    long commandMilliseconds;
};

struct BodyAnswer {
    std::string path;
    std::string key;
    std::string records;  // the records' list as text
    std::string problem;
};

struct BodiesWorker {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<BodyRequest> requests;
    std::deque<BodyAnswer> answers;
    bool posted = false;
    bool ending = false;
    Tcl_ThreadId mainThread = nullptr;
    std::thread thread;
};

// Made by the first reading aside, ended at exit.
BodiesWorker* bodiesWorker = nullptr;

// The library namespace dropped once when the main thread is next idle
// (not from inside the tree walk that started a reading), so that the
// trees list it again: their unit rows say what is being read, or show the
// ports that came.
bool libraryUpdatePending = false;
void updateLibraries(ClientData) {
    libraryUpdatePending = false;
    LibraryManager* manager = LibraryManager::getLibraryManager();
    if (manager != nullptr) manager->updateAFS();
}
void scheduleLibraryUpdate() {
    if (libraryUpdatePending) return;
    libraryUpdatePending = true;
    Tcl_DoWhenIdle(updateLibraries, nullptr);
}

int takeAnswers(Tcl_Event*, int) {
    BodiesWorker* worker = bodiesWorker;
    if (worker == nullptr) return 1;
    std::deque<BodyAnswer> answers;
    {
        std::lock_guard<std::mutex> hold(worker->lock);
        answers.swap(worker->answers);
        worker->posted = false;
    }
    bool kept = false;
    for (BodyAnswer& answer : answers) {
        KeptReading& reading = keptReadings()[answer.path];
        // A file that changed meanwhile has another reading on its way.
        if (reading.asideKey != answer.key) continue;
        reading.asideKey.clear();
        reading.reading.records =
            TclObject(Tcl_NewStringObj(answer.records.data(), int(answer.records.size())));
        reading.reading.problem = answer.problem;
        // Kept even when no reader could start: asking again at once would
        // list the libraries again and again.
        reading.key = answer.key;
        kept = true;
    }
    if (kept) scheduleLibraryUpdate();
    return 1;
}

void readBodiesAside(BodiesWorker* worker) {
    _jyx_telva_tcl::utl::noInterpreterOnThisThread = true;
    for (;;) {
        BodyRequest request;
        {
            std::unique_lock<std::mutex> hold(worker->lock);
            worker->changed.wait(hold, [&] { return worker->ending || !worker->requests.empty(); });
            if (worker->ending) break;
            request = std::move(worker->requests.front());
            worker->requests.pop_front();
        }
        BodyAnswer answer;
        answer.path = request.path;
        answer.key = request.key;
        {
            _jyx_telva_sandbox::BodyReading reading = _jyx_telva_sandbox::readBody(
                request.path.c_str(), request.scan, request.commandMilliseconds);
            int length = 0;
            const char* text = Tcl_GetStringFromObj(reading.records.getTclObj(), &length);
            answer.records.assign(text, size_t(length));
            answer.problem = reading.problem;
        }
        std::lock_guard<std::mutex> hold(worker->lock);
        worker->answers.push_back(std::move(answer));
        if (!worker->posted) {
            worker->posted = true;
            auto* event = reinterpret_cast<Tcl_Event*>(ckalloc(sizeof(Tcl_Event)));
            event->proc = takeAnswers;
            event->nextPtr = nullptr;
            Tcl_ThreadQueueEvent(worker->mainThread, event, TCL_QUEUE_TAIL);
            Tcl_ThreadAlert(worker->mainThread);
        }
    }
    Tcl_FinalizeThread();
}

void endBodiesAside(ClientData) {
    BodiesWorker* worker = bodiesWorker;
    if (worker == nullptr) return;
    {
        std::lock_guard<std::mutex> hold(worker->lock);
        worker->ending = true;
        worker->changed.notify_all();
    }
    _jyx_telva_sandbox::endReaders();
    if (worker->thread.joinable()) worker->thread.join();
}

// Asks for the reading of `path` in the state `key` aside.
void readAside(const char* path, const std::string& key) {
    if (bodiesWorker == nullptr) {
        bodiesWorker = new BodiesWorker();
        bodiesWorker->mainThread = Tcl_GetCurrentThread();
        bodiesWorker->thread = std::thread(readBodiesAside, bodiesWorker);
        Tcl_CreateExitHandler(endBodiesAside, nullptr);
    }
    std::lock_guard<std::mutex> hold(bodiesWorker->lock);
    if (bodiesWorker->ending) return;
    bodiesWorker->requests.push_back(BodyRequest{path, key, scanning, commandTimeLimit});
    bodiesWorker->changed.notify_all();
}

}  // namespace

// ---- MBFileBody -----------------------------------------------------------------------------

MBFileBody::MBFileBody() { ports.makeEmptyList(); }

MBFileBody::~MBFileBody() {}

long MBFileBody::getCommandTimeLimit() { return commandTimeLimit; }

void MBFileBody::setCommandTimeLimit(long milliseconds) { commandTimeLimit = milliseconds; }

long MBFileBody::getBodyReadings() { return bodyReadings; }

void MBFileBody::setReadingAside(bool aside) { readingAside = aside; }

bool MBFileBody::isReading(const String& file) {
    if (file.isNull()) return false;
    auto found = keptReadings().find(file.c_str());
    return found != keptReadings().end() && !found->second.asideKey.empty() &&
           found->second.asideKey == readingKey(file.c_str());
}

bool MBFileBody::isScanning() { return scanning; }

void MBFileBody::setScanning(bool scan) { scanning = scan; }

void MBFileBody::createChildren(bool makeNodes, const String& file,
                                const TelvaAFSNode* parent) const {
    const char* path = file.isNull() ? "" : file.c_str();
    const std::string key = readingKey(path);
    KeptReading& kept = keptReadings()[path];
    if (key.empty() || kept.key != key) {
        std::string text;
        TclObject scanned;
        if (readingAside && !key.empty() &&
            !(scanning && _jyx_telva_sandbox::readScriptFile(path, text).empty() &&
              _jyx_telva_sandbox::scanPlainBody(text.data(), text.size(), scanned))) {
            // Read aside: no ports until the reading comes (isReading).
            if (kept.asideKey != key) {
                ++bodyReadings;
                kept.asideKey = key;
                readAside(path, key);
                scheduleLibraryUpdate();
            }
            ports = TclObject();
            ports.makeEmptyList();
            return;
        }
        ++bodyReadings;
        kept.reading = _jyx_telva_sandbox::readBody(path, scanning, commandTimeLimit);
        // A reader that could not start says nothing of the body: read it
        // again next time.
        kept.key = noReader(kept.reading) ? std::string() : key;
    }
    const _jyx_telva_sandbox::BodyReading& reading = kept.reading;
    ports = reading.records;
    if (!reading.problem.empty()) reportProblem(reading.problem, file);
    if (!makeNodes) return;
    int count = ports.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject record = ports.getElement(i);
        auto* port = new PortAFSNode(parent, String(record.getElement(0).getString()), record);
        if (parent != nullptr) parent->addAFSChild(port);
    }
}

TclObject MBFileBody::getVar(const String& name) const {
    if (name.isNull()) return TclObject();
    return _jyx_telva_sandbox::getBodyVariable(name.c_str());
}

// ---- Ports ----------------------------------------------------------------------------------

PortAFSNode::PortAFSNode(const TelvaAFSNode* parent, const String& name, const TclObject& record)
    : TelvaAFSNode(parent),
      name(name),
      record(record),
      parsed(false),
      subKind(UNDEFINED_PORT),
      line(0) {}

void PortAFSNode::createAFSChildren() const {}

String PortAFSNode::getDorvelinVFSPath() const {
    const TelvaAFSNode* parent = getTelvaParent();
    StringBuffer out;
    if (parent != nullptr) out.chainPathElement(parent->getDorvelinVFSPath());
    out.chainPathElement(name);
    return String(out.makeString());
}

String PortAFSNode::getReprObjectPath() const {
    const TelvaAFSNode* parent = getTelvaParent();
    String above = parent == nullptr ? String() : parent->getReprObjectPath();
    if (above.isEmpty()) return String();
    StringBuffer out;
    out << above << "." << name;
    return String(out.makeString());
}

void PortAFSNode::dispatch(TelvaAFSNodeVisitor& visitor) const { visitor.visitPortAFSNode(this); }

void PortAFSNode::parsePortInfo() const {
    if (parsed) return;
    parsed = true;
    TclObject value = record.getOption(String("-line"));
    line = value.isNull() ? 0 : value.getInteger(0);
    subKind = UNDEFINED_PORT;
    if (dynamic_cast<const MBUnitAFSNode*>(getAFSParent()) != nullptr) {
        TclObject role = record.getElement(2);
        const char* text = role.isNull() ? "" : role.getString();
        if (std::strcmp(text, "master") == 0)
            subKind = MASTER_PORT;
        else if (std::strcmp(text, "slave") == 0)
            subKind = SLAVE_PORT;
    }
}

int PortAFSNode::getLineNumber() const {
    parsePortInfo();
    return line;
}

int PortAFSNode::getPortSubKind() const {
    parsePortInfo();
    return subKind;
}

// ---- The unit -------------------------------------------------------------------------------

MBUnitAFSNode::MBUnitAFSNode(const TelvaAFSNode* parent, const String& unitName,
                             const String& unitFile)
    : UnitAFSNode(parent, unitName), unitFile(unitFile) {}

void MBUnitAFSNode::dispatch(TelvaAFSNodeVisitor& visitor) const {
    visitor.visitMBUnitAFSNode(this);
}

String MBUnitAFSNode::getUnitRoot() const { return fileRootname(unitFile); }

String MBUnitAFSNode::getRtlDirectory() const {
    const LibraryAFSNode* library = getLibrary();
    StringBuffer name;
    name << unitName << ".rtl_learn";
    return joinPath(library == nullptr ? String() : library->getLibraryPathActual(),
                    String(name.makeString()));
}

String MBUnitAFSNode::getSimulationRoot() const {
    const LibraryAFSNode* library = getLibrary();
    StringBuffer name;
    name << unitName << ".hdl_sim";
    return joinPath(library == nullptr ? String() : library->getLibraryPathActual(),
                    String(name.makeString()));
}

void MBUnitAFSNode::createAFSChildren() const {
    UnitAFSNode::createAFSChildren();
    createSimulationDirectories();
}

void MBUnitAFSNode::createPorts() const { body.createChildren(true, unitFile, this); }

class MBUnitAFSNode::FileAdder : public _jyx_telva_utl::StringConstCollector {
  public:
    explicit FileAdder(const MBUnitAFSNode* unit) : unit(unit) {}
    bool collect(const String& path) const override { return unit->collect(path); }

  private:
    const MBUnitAFSNode* unit;
};

bool MBUnitAFSNode::collect(const String& path) const {
    // Only what collectGeneratedFiles found: it exists.
    addAFSChild(new FileAFSNode(this, path, FileAFSNode::getFileType(path)));
    return true;
}

namespace {

String withSuffix(const String& root, const char* suffix) {
    StringBuffer out;
    out << root << suffix;
    return String(out.makeString());
}

}  // namespace

void MBUnitAFSNode::createFilesChildren() const {
    UnitAFSNode::createFilesChildren();
    String root = getUnitRoot();
    DirectoryListing::Files files = libraryFiles();
    String report = withSuffix(root, "_learning_report.html");
    if (files.exists(report))
        addAFSChild(new FileAFSNode(this, report, FileAFSNode::LEARN_REPORT_FILE));
    String directory = getRtlDirectory();
    if (getLibrary() != nullptr && files.isDirectory(directory)) {
        DirectoryListing listing(directory);
        if (listing.getError() != 0)
            reportProblem(directoryProblem(directory, listing.getError()), directory);
        for (const String& tail : listing.names(DirectoryListing::REGULAR_FILE, "*")) {
            if (FileAFSNode::isRTLPowerFile(tail))
                addAFSChild(
                    new FileAFSNode(this, joinPath(directory, tail), FileAFSNode::RTL_POWER_FILE));
        }
    }
    FileAdder adder(this);
    collectGeneratedFiles(adder, files);
}

void MBUnitAFSNode::createSimulationDirectories() const {
    if (getLibrary() == nullptr) return;
    String root = getSimulationRoot();
    if (!libraryFiles().isDirectory(root)) return;
    DirectoryListing listing(root);
    if (listing.getError() != 0) reportProblem(directoryProblem(root, listing.getError()), root);
    for (const String& name : listing.names(DirectoryListing::DIRECTORY, "*"))
        addAFSChild(new SimulationDirectoryAFSNode(this, joinPath(root, name)));
}

bool MBUnitAFSNode::collectGeneratedFiles(
    const _jyx_telva_utl::StringConstCollector& collector) const {
    return collectGeneratedFiles(collector, libraryFiles());
}

bool MBUnitAFSNode::collectGeneratedFiles(const _jyx_telva_utl::StringConstCollector& collector,
                                          const DirectoryListing::Files& files) const {
    String root = getUnitRoot();
    for (const char* suffix :
         {"_pvt.h", "_pv.h", "_pv.cpp", "_model.h", "_model.cpp", "_power_model.h",
          "_power_model.cpp", "_t.h", "_t.cpp", "_user_pvt.cpp", ".xml", ""}) {
        String candidate = withSuffix(root, suffix);
        if (files.exists(candidate) && !collector.collect(candidate)) return false;
    }
    return true;
}

bool MBUnitAFSNode::collectLearnReports(
    const _jyx_telva_utl::StringConstCollector& collector) const {
    String report = withSuffix(getUnitRoot(), "_learning_report.html");
    if (exists(report)) return collector.collect(report);
    return true;
}

bool MBUnitAFSNode::collectRTLPowerFiles(
    const _jyx_telva_utl::StringConstCollector& collector) const {
    if (getLibrary() == nullptr) return true;
    String directory = getRtlDirectory();
    for (const char* name : {"allowed_signals.txt", "power_report.html", "toggle_counts.txt",
                             "map_signals_2_sc.txt"}) {
        String candidate = joinPath(directory, String(name));
        if (exists(candidate) && !collector.collect(candidate)) return false;
    }
    return true;
}

bool MBUnitAFSNode::getAllUnitFiles(const _jyx_telva_utl::StringConstCollector& collector) const {
    return UnitAFSNode::getAllUnitFiles(collector) && collectGeneratedFiles(collector) &&
           collectLearnReports(collector) && collectRTLPowerFiles(collector);
}

TclObject MBUnitAFSNode::getPowerFiles() const {
    TclObject files;
    files.makeEmptyList();
    String root = getUnitRoot();
    for (const char* suffix : {"_power_model.h", "_power_model.cpp"}) {
        String candidate = withSuffix(root, suffix);
        if (exists(candidate)) files << candidate;
    }
    return files;
}

bool MBUnitAFSNode::hasRtlLearnDir() const {
    return getLibrary() != nullptr && Shell::isDirectory(getRtlDirectory().c_str());
}

}  // namespace library_manager
}  // namespace _jyx_telva_v2
