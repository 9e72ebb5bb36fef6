// The nodes of the library tree (library_manager/LibraryNodes.h).
#include "library_manager/LibraryNodes.h"

#include <sys/stat.h>
#include <tcl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "library_manager/DirectoryListing.h"
#include "library_manager/Librarian.h"
#include "library_manager/LibraryManager.h"
#include "library_manager/MBUnit.h"
#include "library_manager/Problems.h"
#include "library_manager/TelvaAFSNodeVisitor.h"
#include "sandbox/Sandbox.h"
#include "shell/Shell.h"
#include "utl/FileUtilities.h"
#include "utl/HashMap.h"
#include "utl/LineReader.h"
#include "utl/StringBuffer.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace library_manager {

using _jyx_telva_shell::Shell;
using _jyx_telva_utl::StringBuffer;

// ---- Helpers ----------------------------------------------------------------------------

String lastPathComponent(const String& path) {
    // Null stays null. "/libs/cpu.mb" gives "cpu.mb", a path without a slash is returned whole,
    // and one that ends in a slash gives an empty string, which getUnitByFile and
    // createFilesChildren test for.
    if (path.isNull()) return String();
    const char* slash = std::strrchr(path.c_str(), '/');
    return slash == nullptr ? path : String(slash + 1);
}

String joinPath(const String& first, const String& second) {
    StringBuffer out;
    out.chainPathElement(first.c_str()).chainPathElement(second.c_str());
    return String(out.makeString());
}

namespace {

// Whether `path` is a directory this process may list.
bool isListableDirectory(const String& path) {
    struct stat status;
    // stat follows links, so a link to a directory counts as one. Reading the names needs R_OK,
    // and reaching the files behind them needs X_OK; with one of the two alone the listing could
    // not be used.
    return !path.isEmpty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           ::access(path.c_str(), R_OK | X_OK) == 0;
}

// The actual paths reported as not listable, each once until it lists again.
_jyx_telva_utl::StringHashSet& reportedLibraryPaths() {
    // Allocated once and never freed, so it can be used until the process ends. It is shared by
    // the library nodes of all trees: a root dropped and made again does not repeat the debug
    // message for a directory that still cannot be listed.
    static auto* paths = new _jyx_telva_utl::StringHashSet();
    return *paths;
}

}  // namespace

// ---- Root -------------------------------------------------------------------------------

class TelvaRootAFSNode::ChildrenCollector : public _jyx_telva_utl::Collector<String> {
  public:
    ChildrenCollector(const TelvaRootAFSNode* root, const Librarian* librarian)
        : root(root), librarian(librarian) {}
    // Each name becomes a node without a look at its directory. A library whose directory is
    // missing therefore shows in the tree, and the trouble comes up when its own children are
    // asked for.
    bool collect(String name) override {
        root->addAFSChild(new LibraryAFSNode(root, name, librarian->getLibraryFormalPath(name)));
        return true;
    }

  private:
    const TelvaRootAFSNode* root;
    const Librarian* librarian;
};

TelvaRootAFSNode::TelvaRootAFSNode(const LibraryManager* manager) : TelvaAFSNode(nullptr) {
    // The root has no parent, so its AFS is set on the node itself. Without a given manager the
    // registered one serves, and that may be null.
    setAFS(manager != nullptr ? manager : LibraryManager::getLibraryManager());
}

void TelvaRootAFSNode::createAFSChildren() const {
    Librarian* librarian = LibraryManager::getLibrarian();
    if (librarian == nullptr) return;
    ChildrenCollector collector(this, librarian);
    librarian->collectLibraryNames(collector);
}

// Calls the visitor back with the node's concrete type, so a visitor needs no cast to tell the
// nodes apart. The other dispatch methods below work in the same way.
void TelvaRootAFSNode::dispatch(TelvaAFSNodeVisitor& visitor) const {
    visitor.visitTelvaRootAFSNode(this);
}

// ---- Library ------------------------------------------------------------------------------

LibraryAFSNode::LibraryAFSNode(const TelvaAFSNode* parent, const String& name,
                               const String& formalPath)
    : TelvaAFSNode(parent), name(name), formalPath(formalPath), kind(NO_LIBRARY) {
    // The kind is asked for once, when the node is made. A later change in the Librarian does not
    // reach this node; it shows after the root was dropped and the libraries were listed anew.
    Librarian* librarian = LibraryManager::getLibrarian();
    if (librarian != nullptr) kind = librarian->getLibraryKind(name);
}

String LibraryAFSNode::getDorvelinVFSPath() const { return joinPath(String("/TLM"), name); }

String LibraryAFSNode::getLibraryPathActual() const {
    // A converted path that is not empty is kept for the life of the node, so a later change in
    // what the formal path stands for is seen by new nodes only. An empty answer is not kept in
    // effect: the next call converts again.
    if (!actualPath.isEmpty()) return actualPath;
    if (!formalPath.isEmpty()) {
        actualPath = Librarian::convertFormalToActual(formalPath);
        return actualPath;
    }
    return actualPath;
}

void LibraryAFSNode::createAFSChildren() const {
    // A library without a formal path has no place to look in; it stays empty, and nothing is
    // reported for it.
    if (formalPath.isEmpty()) return;
    String actual = getLibraryPathActual();
    if (!isListableDirectory(actual)) {
        String key = actual.isNull() ? String("") : actual;
        // insert tells whether the path was new, so the message comes once for a directory even
        // when several libraries lie in it. A null path is entered as the empty string.
        if (reportedLibraryPaths().insert(key).second) {
            V2_DEBUG(library) << "The library " << name << " lists nothing: its directory \"" << key
                              << "\" is missing, not a directory or not readable.\n";
        }
        // A directory that is there and cannot be read is a problem to tell.
        struct stat status;
        // access stands last in the condition because the errno read below must be its own. A
        // missing directory fails at stat and stays with the debug line. The set above does not
        // hold this report back, so it comes with each attempt to list.
        if (!actual.isEmpty() && ::stat(actual.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
            ::access(actual.c_str(), R_OK | X_OK) != 0) {
            reportProblem(directoryProblem(actual, errno), actual);
        }
        return;
    }
    // Forgets the earlier failure, so that a directory which becomes unreadable again is told
    // again.
    reportedLibraryPaths().erase(actual);
    // One reading of the directory serves the four steps, and the units'
    // questions later.
    auto reading = std::make_shared<const DirectoryListing>(actual);
    // Stored before the units are made, because they reach this reading through getCurrentListing.
    // Assigning it also lets go of the node's hold on the reading before it.
    listing = reading;
    createBlockDiagramUnits(*reading);
    createMBUnits(*reading);
    createMIFCUnits(*reading);
    createFiles(*reading);
}

// Null means that the directory was not read yet or that the reading is out of date, and callers
// must allow for it. The listing remains the node's own: the pointer must not be kept beyond the
// next listing of the library.
const DirectoryListing* LibraryAFSNode::getCurrentListing() const {
    return listing != nullptr && listing->isCurrent() ? listing.get() : nullptr;
}

void LibraryAFSNode::createBlockDiagramUnits(const DirectoryListing& listing) const {
    const String& actual = listing.getDirectory();
    for (const String& directory : listing.names(DirectoryListing::DIRECTORY, "*")) {
        if (directory.isEmpty()) continue;
        // A unit is known by the body.bdb in its folder, not by the folder's name.
        // "cpu.schematics" gives the unit "cpu"; a folder without the suffix gives its whole name.
        String unitName = LibraryManager::TELVA_VISUAL_UNIT_NAME_BY_UNIT_DIRECTORY(directory);
        String unitDirectory = joinPath(actual, directory);
        struct stat status;
        // errno is read straight after this call. A missing body.bdb marks an ordinary folder and
        // is no problem. A refused search is told only when a suffix was cut off, that is, when
        // the name itself says that the folder belongs to a unit.
        if (::stat(joinPath(unitDirectory, String("body.bdb")).c_str(), &status) != 0) {
            // A unit's folder that cannot be searched is told, not left out
            // in silence.
            if (errno == EACCES && unitName != directory)
                reportProblem(directoryProblem(unitDirectory, EACCES), unitDirectory);
            continue;
        }
        // The unit's file is the header beside the folder, "cpu.h" for the unit "cpu". It is not
        // tested for here, so the path may name a file that does not exist.
        StringBuffer file;
        file << unitName << ".h";
        addAFSChild(new BlockDiagramUnitAFSNode(this, unitName,
                                                joinPath(actual, String(file.makeString()))));
    }
}

void LibraryAFSNode::createMBUnits(const DirectoryListing& listing) const {
    for (const String& file : listing.names(DirectoryListing::REGULAR_FILE, "*.mb")) {
        addAFSChild(
            new MBUnitAFSNode(this, fileRootname(file), joinPath(listing.getDirectory(), file)));
    }
    // A body that is no regular file (a FIFO, a device, a link to one, a
    // broken link or a link loop) makes no unit, and is told, not left out
    // in silence.
    for (const String& file : listing.names(DirectoryListing::OTHER, "*.mb")) {
        String path = joinPath(listing.getDirectory(), file);
        // The check answers with the reason as text. An empty one means there is nothing to tell,
        // and the entry is then passed over without a unit and without a report.
        std::string reason = _jyx_telva_sandbox::checkScriptFile(path.c_str());
        if (reason.empty()) continue;
        reportProblem(
            "Cannot read the model body " + _jyx_telva_utl::oneLine(path.c_str()) + ": " + reason,
            path);
    }
}

void LibraryAFSNode::createMIFCUnits(const DirectoryListing& listing) const {
    for (const String& file : listing.names(DirectoryListing::REGULAR_FILE, "*.mifc")) {
        addAFSChild(
            new MifcUnitAFSNode(this, fileRootname(file), joinPath(listing.getDirectory(), file)));
    }
}

namespace {

// The documentation extensions after "txt" and "TXT", in the order of
// FileUtilities::getBinaryDocumentationExtensions.
const char* const kBinaryDocumentationExtensions[] = {"doc",  "DOC", "pdf", "PDF", "html",
                                                      "HTML", "htm", "HTM", "ps",  "PS"};

}  // namespace

void LibraryAFSNode::createFiles(const DirectoryListing& listing) const {
    static const std::vector<const char*> patterns = {
        "*.h",    "*.hpp",  "*.H",   "*.hxx", "*.hh",  "*.c",   "*.cpp", "*.C",
        "*.cxx",  "*.cc",   "*.txt", "*.TXT", "*.doc", "*.DOC", "*.pdf", "*.PDF",
        "*.html", "*.HTML", "*.htm", "*.HTM", "*.ps",  "*.PS"};
    for (const String& path : listing.find(DirectoryListing::REGULAR_FILE, patterns, true)) {
        // The patterns pick the candidates and getFileType decides what they are:
        // "cpu_learning_report.html" is found by "*.html" but becomes a learning report. A pattern
        // added above needs its extension in getFileType as well, or its files are dropped here as
        // OTHER_FILE.
        FileAFSNode::FileType type = FileAFSNode::getFileType(path);
        if (type != FileAFSNode::OTHER_FILE) addAFSChild(new FileAFSNode(this, path, type));
    }
}

// Compares the last path components only, which is enough because getUnitByFile has already
// settled the directory by choosing the library. The first unit that matches ends the walk.
class LibraryAFSNode::GetUnitByFile : public TelvaAFSNode::NodeCollector {
  public:
    explicit GetUnitByFile(const String& tail) : tail(tail), result(nullptr) {}
    bool collect(const TelvaAFSNode* node) override {
        const auto* unit = dynamic_cast<const UnitAFSNode*>(node);
        if (unit == nullptr) return true;
        String file = lastPathComponent(unit->getUnitFile());
        if (file.isNull() || std::strcmp(file.c_str(), tail.c_str()) != 0) return true;
        result = unit;
        return false;
    }

    String tail;
    const UnitAFSNode* result;
};

// Works in two steps: "/libs/lib1/cpu.mb" is cut into "/libs/lib1", which selects the library, and
// "cpu.mb", which selects the unit in it. Only a unit's main file leads to the unit, so a block
// diagram is found by its "cpu.h" and not by its body.bdb. A path that ends in a slash has no tail
// and finds nothing.
const UnitAFSNode* LibraryAFSNode::getUnitByFile(const String& path) {
    if (path.isEmpty()) return nullptr;
    String directory = Shell::dirname(path.c_str());
    String tail = lastPathComponent(path);
    if (directory.isEmpty() || tail.isEmpty()) return nullptr;
    const LibraryAFSNode* library = LibraryManager::getLibraryNodeByActualPath(directory);
    if (library == nullptr) return nullptr;
    GetUnitByFile finder(tail);
    library->getTelvaAFSNodeChildren(finder);
    return finder.result;
}

void LibraryAFSNode::dispatch(TelvaAFSNodeVisitor& visitor) const {
    visitor.visitLibraryAFSNode(this);
}

// ---- Units ------------------------------------------------------------------------------

UnitAFSNode::UnitAFSNode(const TelvaAFSNode* parent, const String& unitName)
    : TelvaAFSNode(parent), unitName(unitName) {}

const LibraryAFSNode* UnitAFSNode::getLibrary() const {
    // Null when the unit hangs under something other than a library. The methods below count on
    // that and answer a null name, a null path or false.
    return dynamic_cast<const LibraryAFSNode*>(getAFSParent());
}

String UnitAFSNode::getLibraryName() const {
    const LibraryAFSNode* library = getLibrary();
    return library == nullptr ? String() : library->getNodeName();
}

// Gives the library and the unit with a dot between them, as in "lib1.cpu". SideObjectAFSNode
// builds its own path on top of this one.
String UnitAFSNode::getReprObjectPath() const {
    StringBuffer out;
    String library = getLibraryName();
    out << library << "." << unitName;
    return String(out.makeString());
}

String UnitAFSNode::getDorvelinVFSPath() const {
    StringBuffer out;
    out.chainPathElement("/TLM").chainPathElement(getLibraryName()).chainPathElement(unitName);
    return String(out.makeString());
}

bool UnitAFSNode::isBuiltin() const {
    const LibraryAFSNode* library = getLibrary();
    return library != nullptr && library->isBuiltin();
}

bool UnitAFSNode::isStandard() const {
    const LibraryAFSNode* library = getLibrary();
    return library != nullptr && library->isStandard();
}

void UnitAFSNode::createAFSChildren() const {
    createPorts();
    createSideObjects();
    createFilesChildren();
}

void UnitAFSNode::createPorts() const {}

DirectoryListing::Files UnitAFSNode::libraryFiles() const {
    const LibraryAFSNode* library = getLibrary();
    // The listing is asked for anew at each question instead of being kept by the unit, since it
    // may have gone out of date in the meantime. A missing one is handed on as null.
    return DirectoryListing::Files(library == nullptr ? nullptr : library->getCurrentListing());
}

void UnitAFSNode::createSideObjects() const {
    String directory = calculateUnitDirectory();
    // The question goes to the library's files first, so a unit without a ".schematics" folder
    // opens no directory and reports no problem.
    if (directory.isNull() || !libraryFiles().isDirectory(directory)) return;
    DirectoryListing listing(directory);
    // An error in reading the folder is reported but does not end the method; the loop goes over
    // whatever names were read.
    if (listing.getError() != 0)
        reportProblem(directoryProblem(directory, listing.getError()), directory);
    for (const String& file : listing.names(DirectoryListing::REGULAR_FILE, "*.syb")) {
        addAFSChild(
            new GraphicalSymbolAFSNode(this, fileRootname(file), joinPath(directory, file)));
    }
}

void UnitAFSNode::createFilesChildren() const {
    const LibraryAFSNode* library = getLibrary();
    if (library == nullptr) return;
    String actual = library->getLibraryPathActual();
    if (actual.isEmpty()) return;
    // ROOT.txt, ROOT.TXT, ROOT.doc, ...: names taken literally (the glob of
    // these patterns with ROOT's glob characters escaped), so each is one
    // file test, not a reading of the library.
    String root = fileRootname(lastPathComponent(getUnitFile()));
    if (root.isEmpty()) return;
    // Built once for all units: two text extensions and the ten of the table make twelve file
    // tests for each unit.
    static const std::vector<const char*> extensions = [] {
        std::vector<const char*> all = {"txt", "TXT"};
        for (const char* extension : kBinaryDocumentationExtensions) all.push_back(extension);
        return all;
    }();
    // Fetched once before the loop, so that all the tests below are answered from the same state
    // of the library.
    DirectoryListing::Files files = libraryFiles();
    for (const char* extension : extensions) {
        StringBuffer name;
        name << root << "." << extension;
        String path = joinPath(actual, String(name.makeString()));
        if (files.isRegularFile(path))
            addAFSChild(new FileAFSNode(this, path, FileAFSNode::DOCUMENTATION_FILE));
    }
}

// Hands over the unit's file first and then the symbols in its folder. False means that the
// collector refused a path and the walk was broken off; true means that it ran to the end, also
// when there was nothing to hand over. The unit's file is passed on without a test that it exists.
bool UnitAFSNode::getAllUnitFiles(const _jyx_telva_utl::StringConstCollector& collector) const {
    String file = getUnitFile();
    if (!file.isEmpty() && !collector.collect(file)) return false;
    String directory = calculateUnitDirectory();
    if (directory.isNull()) return true;
    for (const String& path :
         DirectoryListing(directory).find(DirectoryListing::REGULAR_FILE, {"*.syb"}, true)) {
        if (!collector.collect(path)) return false;
    }
    return true;
}

// Glues the suffix to the prefix inside the library's directory: "cpu" and ".schematics" in
// "/libs/lib1" give "/libs/lib1/cpu.schematics". Null is returned without a library, and callers
// test for that. Whether the file exists is not looked at.
String UnitAFSNode::calculateUnitFile(const String& prefix, const String& suffix) const {
    const LibraryAFSNode* library = getLibrary();
    if (library == nullptr) return String();
    StringBuffer file;
    file << prefix << suffix;
    return joinPath(library->getLibraryPathActual(), String(file.makeString()));
}

String UnitAFSNode::calculateUnitFile(const String& suffix) const {
    return calculateUnitFile(unitName, suffix);
}

String UnitAFSNode::calculateUnitDirectory() const {
    return calculateUnitFile(unitName, String(".schematics"));
}

BlockDiagramUnitAFSNode::BlockDiagramUnitAFSNode(const TelvaAFSNode* parent, const String& unitName,
                                                 const String& unitFile)
    : UnitAFSNode(parent, unitName), unitFile(unitFile) {}

bool BlockDiagramUnitAFSNode::getAllUnitFiles(
    const _jyx_telva_utl::StringConstCollector& collector) const {
    // The base goes first, with the unit's file and the symbols. Its false must be passed on at
    // once, or a collector that has refused a path would be called again with the diagram files.
    if (!UnitAFSNode::getAllUnitFiles(collector)) return false;
    String directory = calculateUnitDirectory();
    if (directory.isNull()) return true;
    for (const String& path : DirectoryListing(directory).find(DirectoryListing::REGULAR_FILE,
                                                               {"*.bdb", "old_context"}, true)) {
        if (!collector.collect(path)) return false;
    }
    return true;
}

void BlockDiagramUnitAFSNode::dispatch(TelvaAFSNodeVisitor& visitor) const {
    visitor.visitBlockDiagramUnitAFSNode(this);
}

MifcUnitAFSNode::MifcUnitAFSNode(const TelvaAFSNode* parent, const String& unitName,
                                 const String& unitFile)
    : UnitAFSNode(parent, unitName), unitFile(unitFile) {}

void MifcUnitAFSNode::dispatch(TelvaAFSNodeVisitor& visitor) const {
    visitor.visitMifcUnitAFSNode(this);
}

// ---- Side objects -------------------------------------------------------------------------

SideObjectAFSNode::SideObjectAFSNode(const TelvaAFSNode* parent, const String& name)
    : TelvaAFSNode(parent), name(name) {}

void SideObjectAFSNode::createAFSChildren() const {}

String SideObjectAFSNode::getReprObjectPath() const {
    const TelvaAFSNode* parent = getTelvaParent();
    if (parent == nullptr) return String();
    StringBuffer out;
    // The symbol "cpu" of the unit "cpu" in "lib1" is written "lib1.cpu.<side_objects>.cpu". The
    // middle part keeps a side object's path distinct from the unit's own.
    out << parent->getReprObjectPath() << ".<side_objects>." << name;
    return String(out.makeString());
}

bool SideObjectAFSNode::getAllObjectFiles(
    const _jyx_telva_utl::StringConstCollector& collector) const {
    String file = getSideObjectFile();
    // An object without a file counts as done and not as refused, so a caller that stops at false
    // goes on to its next object.
    return file.isEmpty() || collector.collect(file);
}

String SideObjectAFSNode::getUnitName() const {
    const auto* unit = dynamic_cast<const UnitAFSNode*>(getAFSParent());
    return unit == nullptr ? String() : unit->getNodeName();
}

GraphicalSymbolAFSNode::GraphicalSymbolAFSNode(const TelvaAFSNode* parent, const String& name,
                                               const String& sideObjectFile)
    : SideObjectAFSNode(parent, name), sideObjectFile(sideObjectFile) {}

void GraphicalSymbolAFSNode::dispatch(TelvaAFSNodeVisitor& visitor) const {
    visitor.visitGraphicalSymbolAFSNode(this);
}

// ---- Files ---------------------------------------------------------------------------------

FileAFSNode::FileAFSNode(const TelvaAFSNode* parent, const String& path, FileType type)
    : TelvaAFSNode(parent), path(path), name(lastPathComponent(path)), type(type) {}

void FileAFSNode::createAFSChildren() const {}

bool FileAFSNode::isBuiltin() const {
    // Only a direct library parent is asked. For a documentation file listed under its unit the
    // answer is false, here and in isStandard.
    const auto* library = dynamic_cast<const LibraryAFSNode*>(getAFSParent());
    return library != nullptr && library->isBuiltin();
}

bool FileAFSNode::isStandard() const {
    const auto* library = dynamic_cast<const LibraryAFSNode*>(getAFSParent());
    return library != nullptr && library->isStandard();
}

void FileAFSNode::dispatch(TelvaAFSNodeVisitor& visitor) const { visitor.visitFileAFSNode(this); }

namespace {

bool isOneOf(const String& text, std::initializer_list<const char*> candidates) {
    if (text.isNull()) return false;
    for (const char* candidate : candidates) {
        // The comparison minds upper and lower case, which is why callers list both spellings,
        // such as ".txt" and ".TXT"; ".Txt" would match neither.
        if (std::strcmp(text.c_str(), candidate) == 0) return true;
    }
    return false;
}

}  // namespace

FileAFSNode::FileType FileAFSNode::getFileType(const String& path) {
    String extension = fileExtension(path);
    if (isOneOf(extension, {".c", ".cpp", ".C", ".cxx", ".cc"})) return SOURCE_FILE;
    if (isOneOf(extension, {".h", ".hpp", ".H", ".hxx", ".hh"})) return HEADER_FILE;
    // The two report tests must stand before the documentation extensions:
    // "cpu_learning_report.html" and "toggle_counts.txt" end in ".html" and ".txt" and would
    // otherwise be taken for documentation.
    if (isLearnReportFile(path)) return LEARN_REPORT_FILE;
    if (isRTLPowerFile(path)) return RTL_POWER_FILE;
    if (isOneOf(extension, {".txt", ".TXT", ".doc", ".DOC", ".pdf", ".PDF", ".html", ".HTML",
                            ".htm", ".HTM", ".ps", ".PS"}))
        return DOCUMENTATION_FILE;
    return OTHER_FILE;
}

bool FileAFSNode::isLearnReportFile(const String& path) {
    // The pattern is held against the whole path, since "*" in Tcl's matching also runs across
    // slashes: "/libs/lib1/cpu_learning_report.html" matches. The final 0 asks for a match that
    // minds upper and lower case.
    return !path.isNull() && Tcl_StringCaseMatch(path.c_str(), "*_learning_report.html", 0) != 0;
}

bool FileAFSNode::isRTLPowerFile(const String& path) {
    if (path.isEmpty()) return false;
    // The whole file name must be equal: "/libs/lib1/power_report.html" is one of these files,
    // "my_power_report.html" is not.
    return isOneOf(lastPathComponent(path), {"allowed_signals.txt", "power_report.html",
                                             "toggle_counts.txt", "map_signals_2_sc.txt"});
}

// ---- Simulation directories ------------------------------------------------------------

SimulationDirectoryAFSNode::SimulationDirectoryAFSNode(const TelvaAFSNode* parent,
                                                       const String& path)
    : TelvaAFSNode(parent), path(path), name(lastPathComponent(path)) {}

// The directory is a leaf of the tree: its contents are not read.
void SimulationDirectoryAFSNode::createAFSChildren() const {}

void SimulationDirectoryAFSNode::dispatch(TelvaAFSNodeVisitor& visitor) const {
    visitor.visitSimulationDirectoryAFSNode(this);
}

// ---- Placeholders ------------------------------------------------------------------------

PlaceholderTelvaAFSNode::PlaceholderTelvaAFSNode(const TelvaAFSNode* parent,
                                                 const TelvaAFSNode* actual, const String& text)
    : TelvaAFSNode(parent), actual(actual), text(text) {}

// A placeholder lists nothing itself. The node it stands for is reached through getActual or
// getAFSTransparentReplacement, which both give null when it was made without one.
void PlaceholderTelvaAFSNode::createAFSChildren() const {}

const TelvaAFSNode* PlaceholderTelvaAFSNode::getActual() const { return actual; }

const afs::AFSNode* PlaceholderTelvaAFSNode::getAFSTransparentReplacement() const {
    return getActual();
}

void PlaceholderTelvaAFSNode::dispatch(TelvaAFSNodeVisitor& visitor) const {
    visitor.visitPlaceholderTelvaAFSNode(this);
}

}  // namespace library_manager
}  // namespace _jyx_telva_v2
