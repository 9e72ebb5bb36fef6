// The model builder's item rows (see DorvelinItemRows.h).
#include "ui/dorvelin/DorvelinItemRows.h"

#include <sys/stat.h>
#include <tcl.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library_manager/dorvelin/DorvelinClient.h"
#include "object/Object.h"
#include "utl/Exception.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace dorvelin {

using _jyx_telva_v2::dorvelin::DorvelinClient;

namespace {

// Turns the nested Tcl list that describes a model builder item into a tree row with a name,
// label, icon and children. Label, icon and .mb file lookups each parse the list afresh through
// readDeclaration, so a row holds no parsed state, only its path, item data and exclusions.
// Opening a row goes through the shared makeChildren: makeItemRows asks the client for the
// children of the path and wraps each in a new row with a longer path, then a row for the PDF
// manual follows if that file exists. The same functions answer the cheaper question whether a row
// has children at all, without creating one.
const char kModelDeclaration[] = "esl::module::ModelDecl";
const char kPortDeclaration[] = "esl::module::PortDecl";

// Element `index` of the list `value`; null when `value` is no proper list
// or too short.
Tcl_Obj* element(Tcl_Obj* value, int index) {
    // Accepting null lets calls be nested: a missing level yields null all the way out, so callers
    // test only the final result.
    if (value == nullptr) return nullptr;
    Tcl_Obj* out = nullptr;
    // An index past the end is still TCL_OK and leaves out null. The element is borrowed from the
    // list, with no reference taken, so it must not be used after the list is gone.
    if (Tcl_ListObjIndex(nullptr, value, index, &out) != TCL_OK) return nullptr;
    return out;
}

// The value under `key` of the key/value list `list` (the first pair with
// that key); null when absent. False when `list` is no proper key/value
// list.
bool keyedValue(Tcl_Obj* list, const char* key, Tcl_Obj*& value) {
    // Cleared before the list is checked, so a reused variable never carries over the value of an
    // earlier key.
    value = nullptr;
    int count = 0;
    Tcl_Obj** elements = nullptr;
    if (Tcl_ListObjGetElements(nullptr, list, &count, &elements) != TCL_OK) return false;
    // An odd count means a key without a value; rejecting it here also keeps elements[i + 1]
    // inside the array below.
    if (count % 2 != 0) return false;
    for (int i = 0; i < count; i += 2) {
        if (std::strcmp(Tcl_GetString(elements[i]), key) == 0) {
            value = elements[i + 1];
            return true;
        }
    }
    return true;
}

// Whether `file` exists; its modification time in `time`.
bool fileTime(const String& file, int64_t& time) {
    time = 0;
    struct stat status;
    // The empty name is what an item without an .mb file, or a manual path without TELVA_ROOT,
    // arrives with; it counts as a file that does not exist.
    if (file.isEmpty() || ::stat(file.c_str(), &status) != 0) return false;
    time = int64_t(status.st_mtime);
    return true;
}

bool exists(const String& file) {
    int64_t ignored;
    return fileTime(file, ignored);
}

}  // namespace

// ---- Item rows --------------------------------------------------------------------------

DorvelinVFSItemNodeObject::DorvelinVFSItemNodeObject(const TclObject& path, const TclObject& item,
                                                     const TclObject& exclusions)
    : path(path), item(item), exclusions(exclusions) {}

DorvelinVFSItemNodeObject::~DorvelinVFSItemNodeObject() {}

// Fills out step by step, so after false it may hold the parts read before the bad one. Name and
// class are required, while a missing icon or options list leaves the defaults and still succeeds.
bool DorvelinVFSItemNodeObject::readDeclaration(Declaration& out) const {
    Tcl_Obj* name = element(item.getTclObj(), 0);
    if (name == nullptr) return false;
    out.name = String(Tcl_GetString(name));
    // Two steps down: from {Cpu {KIND {VFSPATH CLASS {ICON} OPTIONS}}} the inner call gives {KIND
    // {...}} and the outer one {VFSPATH CLASS {ICON} OPTIONS}, whose elements 1, 2 and 3 are read
    // next.
    Tcl_Obj* description = element(element(item.getTclObj(), 1), 1);
    Tcl_Obj* className = element(description, 1);
    if (className == nullptr) return false;
    out.className = String(Tcl_GetString(className));
    Tcl_Obj* icon = element(element(description, 2), 0);
    if (icon != nullptr) out.icon = String(Tcl_GetString(icon));
    Tcl_Obj* options = element(description, 3);
    if (options == nullptr) return true;
    Tcl_Obj* value = nullptr;
    // This first lookup also validates the whole options list, which is why the later lookups can
    // ignore their result and test only value.
    if (!keyedValue(options, "-modify_time", value)) return false;
    if (value != nullptr) {
        Tcl_WideInt time = 0;
        if (Tcl_GetWideIntFromObj(nullptr, value, &time) != TCL_OK) return false;
        out.modifyTime = int64_t(time);
    }
    keyedValue(options, "-master_port", value);
    if (value != nullptr) {
        int flag = 0;
        if (Tcl_GetBooleanFromObj(nullptr, value, &flag) != TCL_OK) return false;
        out.masterPort = flag != 0;
    }
    keyedValue(options, "-mbfile", value);
    if (value != nullptr && out.className == kModelDeclaration)
        out.mbFile = String(Tcl_GetString(value));
    return true;
}

// Reads the name directly instead of through readDeclaration, so an item with broken options still
// has one; getLabel falls back on it.
String DorvelinVFSItemNodeObject::getName() {
    Tcl_Obj* name = element(item.getTclObj(), 0);
    return name == nullptr ? String() : String(Tcl_GetString(name));
}

String DorvelinVFSItemNodeObject::getMBFileName() const {
    Declaration declaration;
    if (!readDeclaration(declaration)) return String();
    return declaration.mbFile;
}

NodeIcons DorvelinVFSItemNodeObject::getIcon() {
    Declaration declaration;
    bool wellFormed = readDeclaration(declaration);
    // A malformed item still shows the plain icon of its class when it has
    // one.
    Tcl_Obj* className = element(element(element(item.getTclObj(), 1), 1), 1);
    String type = className == nullptr ? String() : String(Tcl_GetString(className));
    if (type == kModelDeclaration) {
        int64_t fileModified = 0;
        // The comparison is strict and in whole seconds: stamp 100 with a file time of 101 shows
        // the modified icon, 100 with 100 does not.
        if (wellFormed && !declaration.mbFile.isNull() &&
            fileTime(declaration.mbFile, fileModified) && declaration.modifyTime < fileModified)
            return NodeIcons("model-template-modified");
        return NodeIcons("model-template");
    }
    if (type == kPortDeclaration)
        return NodeIcons(wellFormed && declaration.masterPort ? "initiator_socket"
                                                              : "target_socket");
    if (!wellFormed || declaration.icon.isNull()) return NodeIcons();
    return NodeIcons(declaration.icon.c_str());
}

String DorvelinVFSItemNodeObject::getLabel() {
    Declaration declaration;
    if (!readDeclaration(declaration)) return getName();
    if (declaration.className != kModelDeclaration) return declaration.name;
    _jyx_telva_utl::StringBuffer label;
    label << declaration.name;
    if (exists(declaration.mbFile))
        label << "( " << _jyx_telva_utl::ShellUtilities::basename(declaration.mbFile) << " )";
    if (declaration.modifyTime != 0) {
        TclObject format;
        format.makeEmptyList();
        // The command is built as a list, so the format stays one argument despite its spaces, and
        // the only item data in it is the integer time.
        format << "clock"
               << "format" << TclObject((long long)declaration.modifyTime) << "-format"
               << "%b %d %H:%M";
        // A time the clock cannot format gives no date.
        TclObject date = format.eval();
        if (!date.isNull() && *date.getString() != '\0')
            label << "  [ " << date.getString() << " ]";
    }
    return String(label.makeString());
}

bool DorvelinVFSItemNodeObject::makeChildren(bool onlyCheck) {
    return makeChildren(this, onlyCheck, path, exclusions);
}

String DorvelinVFSItemNodeObject::getManualPath(const TclObject& path) {
    const char* root = std::getenv("TELVA_ROOT");
    if (root == nullptr || *root == '\0') return String();
    std::string tail;
    int count = 0;
    Tcl_Obj** elements = nullptr;
    if (path.getTclObj() != nullptr &&
        Tcl_ListObjGetElements(nullptr, path.getTclObj(), &count, &elements) == TCL_OK) {
        // Skips the two leading elements: {. TLM protocols X} gives the tail protocols/X.
        for (int i = 2; i < count; ++i) {
            if (i > 2) tail += "/";
            tail += Tcl_GetString(elements[i]);
        }
    }
    _jyx_telva_utl::StringBuffer file;
    file.chainPathElement(root).chainPathElement("docs").chainPathElement(tail.c_str());
    // Appended as plain text after the last path element, so the suffix joins the file name
    // without a separator.
    file << ".pdf";
    return String(file.makeString());
}

// The result means something only with onlyCheck. When rows are really made, makeItemRows returns
// false even after adding some, so control goes on to the manual, and this function returns false
// as well.
bool DorvelinVFSItemNodeObject::makeChildren(NodeObject* parent, bool onlyCheck,
                                             const TclObject& path, const TclObject& exclusions) {
    if (parent == nullptr) return false;
    if (makeItemRows(parent, onlyCheck, path, exclusions)) return true;
    String manual = getManualPath(path);
    if (exists(manual)) {
        if (onlyCheck) return true;
        _jyx_telva_object::ObjRef<NodeObject> row(new VFSItemDocumentationNodeObject(manual));
        parent->childNode(row);
    }
    return false;
}

bool DorvelinVFSItemNodeObject::makeItemRows(NodeObject* parent, bool onlyCheck,
                                             const TclObject& path, const TclObject& exclusions) {
    if (parent == nullptr) return false;
    DorvelinClient* client = nullptr;
    try {
        client = DorvelinClient::getDorvelinClient();
    } catch (_jyx_telva_utl::Exception* e) {
        V2_DEBUG(library) << "model builder items: no client: " << e->toOneLine() << "\n";
    }
    if (client == nullptr) return false;
    TclObject children = client->getChildren(path);
    // The items are copied first: making a row may re-enter the mirror.
    std::vector<TclObject> items;
    {
        int count = 0;
        Tcl_Obj** elements = nullptr;
        if (children.getTclObj() != nullptr &&
            Tcl_ListObjGetElements(nullptr, children.getTclObj(), &count, &elements) == TCL_OK)
            items.assign(elements, elements + count);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        Tcl_Obj* name = element(items[i].getTclObj(), 0);
        // An entry that is no list or is empty has no name to extend the path with, so it gets no
        // row.
        if (name == nullptr) continue;
        bool excluded = false;
        for (int j = 0; j < exclusions.getElementCount() && !excluded; ++j)
            excluded = TclObject::areValuesEqual(exclusions.getElement(j).getTclObj(), name);
        if (excluded) continue;
        // Tested after the exclusions, so a path whose children are all excluded reports none:
        // with Cpu excluded, {Cpu, Bus} answers true at Bus, and Cpu alone answers false.
        if (onlyCheck) return true;
        TclObject childPath;
        // Each child gets a newly built list, so appending its name changes neither the parent's
        // path nor a sibling's.
        childPath.makeEmptyList();
        for (int j = 0; j < path.getElementCount(); ++j) childPath << path.getElement(j);
        childPath << TclObject(name);
        _jyx_telva_object::ObjRef<NodeObject> row(
            new DorvelinVFSItemNodeObject(childPath, items[i], exclusions));
        parent->childNode(row);
    }
    return false;
}

// ---- Manual rows ------------------------------------------------------------------------

VFSItemDocumentationNodeObject::VFSItemDocumentationNodeObject(const String& file) : file(file) {}

VFSItemDocumentationNodeObject::~VFSItemDocumentationNodeObject() {}

// For a manual at docs/protocols/X.pdf this is X.pdf, extension included; getLabel shows the same
// text.
String VFSItemDocumentationNodeObject::getName() {
    return _jyx_telva_utl::ShellUtilities::basename(file);
}

String VFSItemDocumentationNodeObject::getLabel() { return getName(); }

NodeIcons VFSItemDocumentationNodeObject::getIcon() { return NodeIcons("documentation_file"); }

}  // namespace dorvelin
}  // namespace ui
}  // namespace _jyx_telva_v2
