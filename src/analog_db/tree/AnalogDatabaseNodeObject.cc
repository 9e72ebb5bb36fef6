// The rows of the summary trees: holders, node objects and the root (see
// AnalogDatabaseNodeObject.h).
#include "analog_db/tree/AnalogDatabaseNodeObject.h"

#include <cstring>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/format/DescriptorDetails.h"
#include "analog_db/FileTable.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// ---- AnalogInDatabaseHolder -------------------------------------------------------------------

namespace {

// Another use of the file of `database`; null for null.
AnalogDatabase* reopen(AnalogDatabase* database) {
    if (database == nullptr) return nullptr;
    return FileTable::createAnalogInDatabase(database->getFileName());
}

}  // namespace

AnalogInDatabaseHolder::AnalogInDatabaseHolder(const AnalogInDatabaseHolder& other)
    : database(reopen(other.database)) {}

AnalogInDatabaseHolder& AnalogInDatabaseHolder::operator=(const AnalogInDatabaseHolder& other) {
    if (this != &other) {
        AnalogDatabase* copy = reopen(other.database);
        release();
        database = copy;
    }
    return *this;
}

AnalogInDatabaseHolder& AnalogInDatabaseHolder::operator=(AnalogInDatabaseHolder&& other) noexcept {
    if (this != &other) {
        release();
        database = other.database;
        other.database = nullptr;
    }
    return *this;
}

AnalogInDatabaseHolder::~AnalogInDatabaseHolder() { release(); }

void AnalogInDatabaseHolder::release() {
    FileTable::freeAnalogDatabase(database);
    database = nullptr;
}

namespace tree {

// ---- AnalogDatabaseNodeObject ------------------------------------------------------------------

AnalogDatabaseNodeObject::AnalogDatabaseNodeObject(const String& descriptor, int32_t kind,
                                                   bool flatNaming,
                                                   const AnalogDatabaseNodeObject* parent)
    : descriptor(descriptor),
      leaf(DescriptorDetails::getDescriptorLeaf(
          TclObject(descriptor.isNull() ? "" : descriptor.c_str()))),
      kind(kind),
      treeMode(parent != nullptr ? parent->treeMode : 0),
      flatNaming(flatNaming),
      flatTree(parent != nullptr && parent->flatTree),
      hierarchy(parent != nullptr && parent->hierarchy),
      underPV((parent != nullptr && parent->underPV) ||
              (!leaf.isNull() && std::strcmp(leaf.c_str(), "PV") == 0)),
      compare(parent != nullptr && parent->compare),
      arbitrationFolder(nullptr),
      contentionFolder(nullptr) {
    letters.makeEmptyList();
}

AnalogDatabaseNodeObject::~AnalogDatabaseNodeObject() {}

TclObject AnalogDatabaseNodeObject::getDatabaseSpecifications() const {
    TclObject specifications;
    specifications.makeEmptyList();
    for (const AnalogInDatabaseHolder& holder : databases) {
        String name;
        if (holder.getDatabase() != nullptr) {
            name = DescriptorDetails::getAnalogDatabaseSpecificationByDatabaseFileName(
                holder.getDatabase()->getFileName().c_str());
        }
        TclObject one;
        one << TclObject(name.isNull() ? "" : name.c_str());
        specifications << one;
    }
    return specifications;
}

// ---- AnalogDatabaseRootNodeObject --------------------------------------------------------------

AnalogDatabaseRootNodeObject::AnalogDatabaseRootNodeObject(TreeMode mode)
    : AnalogDatabaseNodeObject(String(""), NodeKindInstance, false, nullptr) {
    treeMode = mode;
    flatTree = mode != TreeModeHierarchy;
    hierarchy = mode == TreeModeHierarchy;
}

uint32_t AnalogDatabaseRootNodeObject::addDatabase(const String& specification,
                                                  const String& letter) {
    String file = DescriptorDetails::getAnalogDatabaseFileNameByDatabaseSpecification(
        specification.isNull() ? "" : specification.c_str());
    AnalogDatabase* database = nullptr;
    if (!file.isNull() && file.c_str()[0] != '\0') database = FileTable::createAnalogInDatabase(file);
    databases.emplace_back(database);
    letters << TclObject(letter.isNull() ? "" : letter.c_str());
    uint32_t count = uint32_t(letters.getElementCount());
    if (count > 1) compare = true;
    return count;
}

void AnalogDatabaseRootNodeObject::resetData() {
    databases.clear();
    letters.makeEmptyList();
    compare = false;
}

}  // namespace tree
}  // namespace analog_db
}  // namespace _jyx_telva_v2
