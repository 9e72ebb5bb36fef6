// Model-builder units, their bodies and ports (library_manager/MBUnit.h).
#include "library_manager/MBUnit.h"

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "library_manager/DirectoryListing.h"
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

// A body's reading as kept for one state of its file and one mode.
struct KeptReading {
    std::string key;
    _jyx_telva_sandbox::BodyReading reading;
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

}  // namespace

// ---- MBFileBody -----------------------------------------------------------------------------

MBFileBody::MBFileBody() { ports.makeEmptyList(); }

MBFileBody::~MBFileBody() {}

long MBFileBody::getCommandTimeLimit() { return commandTimeLimit; }

void MBFileBody::setCommandTimeLimit(long milliseconds) { commandTimeLimit = milliseconds; }

long MBFileBody::getBodyReadings() { return bodyReadings; }

bool MBFileBody::isScanning() { return scanning; }

void MBFileBody::setScanning(bool scan) { scanning = scan; }

void MBFileBody::createChildren(bool makeNodes, const String& file,
                                const TelvaAFSNode* parent) const {
    const char* path = file.isNull() ? "" : file.c_str();
    const std::string key = readingKey(path);
    KeptReading& kept = keptReadings()[path];
    if (key.empty() || kept.key != key) {
        ++bodyReadings;
        kept.reading = _jyx_telva_sandbox::readBody(path, scanning, commandTimeLimit);
        // A reader that could not start says nothing of the body: read it
        // again next time.
        const bool noReader =
            kept.reading.problem.find(": its reader cannot be started: ") != std::string::npos;
        kept.key = noReader ? std::string() : key;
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
