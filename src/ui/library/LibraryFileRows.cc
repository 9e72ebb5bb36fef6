// The unit and file rows of the library tree (see LibraryFileRows.h).
#include "ui/library/LibraryFileRows.h"

#include "library_manager/DirectoryListing.h"
#include "library_manager/LibraryNodes.h"
#include "library_manager/MBUnit.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace library {

// ---- Units ------------------------------------------------------------------------------

UnitAFSNodeObject::UnitAFSNodeObject(const library_manager::UnitAFSNode* unit, const String& file)
    : TelvaAFSNodeObject(unit), filesview::LibraryFileNodeObject(file) {}

UnitAFSNodeObject::UnitAFSNodeObject(const library_manager::UnitAFSNode* unit, const String& file,
                                     bool isDirectory)
    : TelvaAFSNodeObject(unit), filesview::LibraryFileNodeObject(file, isDirectory) {}

UnitAFSNodeObject::~UnitAFSNodeObject() {}

String UnitAFSNodeObject::getName() { return filesview::LibraryFileNodeObject::getName(); }

// The file row labels its file by its name as given, or as its project
// shows it below a project's row.
String UnitAFSNodeObject::getLabel() {
    String label = filesview::LibraryFileNodeObject::getShownName();
    // A unit whose body is read aside says so until its ports come.
    auto* unit = dynamic_cast<const library_manager::MBUnitAFSNode*>(getNode());
    if (unit == nullptr || !library_manager::MBFileBody::isReading(unit->getUnitFile()))
        return label;
    std::string shown = label.isNull() ? "" : label.c_str();
    shown += " (evaluating\u2026)";
    return String(shown.c_str());
}

NodeIcons UnitAFSNodeObject::getIcon() { return TelvaAFSNodeObject::getIcon(); }

void UnitAFSNodeObject::setColumnData() { filesview::LibraryFileNodeObject::setColumnData(); }

bool UnitAFSNodeObject::makeChildren(bool onlyCheck) {
    bool nodeChildren = TelvaAFSNodeObject::makeChildren(onlyCheck);
    if (onlyCheck && nodeChildren) return true;
    if (dynamic_cast<const library_manager::BlockDiagramUnitAFSNode*>(getNode()) == nullptr)
        return nodeChildren;
    bool fileChildren = filesview::LibraryFileNodeObject::makeChildren(onlyCheck);
    return nodeChildren || fileChildren;
}

// ---- Files ------------------------------------------------------------------------------

FileAFSNodeObject::FileAFSNodeObject(const library_manager::FileAFSNode* file)
    : TelvaAFSNodeObject(file), filesview::LibraryFileNodeObject(file->getPath()) {}

FileAFSNodeObject::~FileAFSNodeObject() {}

String FileAFSNodeObject::getName() { return TelvaAFSNodeObject::getName(); }

String FileAFSNodeObject::getLabel() { return filesview::LibraryFileNodeObject::getName(); }

NodeIcons FileAFSNodeObject::getIcon() { return filesview::LibraryFileNodeObject::getIcon(); }

void FileAFSNodeObject::setColumnData() { filesview::LibraryFileNodeObject::setColumnData(); }

bool FileAFSNodeObject::makeChildren(bool onlyCheck) {
    return filesview::LibraryFileNodeObject::makeChildren(onlyCheck);
}

// ---- The folders' factories -----------------------------------------------------------------

namespace impl {

NodeObject* createFileRow(const library_manager::FileAFSNode* file) {
    return new FileAFSNodeObject(file);
}

NodeObject* createUnitRow(const library_manager::UnitAFSNode* unit) {
    // A unit file the library's reading knows as a regular file is no
    // directory: no file test per row (a library of thousands of units).
    String file = unit->getUnitFile();
    const library_manager::LibraryAFSNode* library = unit->getLibrary();
    library_manager::DirectoryListing::Files files(library != nullptr ? library->getCurrentListing()
                                                                      : nullptr);
    if (files.isKnownRegularFile(file)) return new UnitAFSNodeObject(unit, file, false);
    return new UnitAFSNodeObject(unit, file);
}

}  // namespace impl
}  // namespace library
}  // namespace ui
}  // namespace _jyx_telva_v2
