// The rows grouped by design (see DesignGroupRows.h).
#include "ui/projectview/DesignGroupRows.h"

#include "dynamic_tree/UpdateTreeCommand.h"
#include "project/Project.h"
#include "ui/projectview/ProjectRows.h"
#include "ui/projectview/RowListeners.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace projectview {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::dynamic_tree::NodeIcons;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// A weak reference can still answer a document whose destruction has begun. Such a document
// becomes null here too, so callers need only one null test.
static Document* liveGroupedProject(Document* document) {
    return document != nullptr && !document->isDestroying() ? document : nullptr;
}

DesignGroupKind::~DesignGroupKind() {}

// ---- Folder -----------------------------------------------------------------------------

DesignGroupsFolderNodeObject::DesignGroupsFolderNodeObject(Document* project,
                                                           const DesignGroupKind& kind)
    : projectDocument(project), kind(kind) {}

DesignGroupsFolderNodeObject::~DesignGroupsFolderNodeObject() {}

void DesignGroupsFolderNodeObject::fire(const _jyx_telva_document::tcl::VariableChangedEvent&) {
    UpdateTreeCommand::schedule(static_cast<NodeObject*>(this));
}

// The answer counts only for a check; a full pass hands its rows to childNode and returns false. A
// check creates no row: with designs it returns before the loop, and without any the loop does not
// run.
bool DesignGroupsFolderNodeObject::makeChildren(bool onlyCheck) {
    Document* project = liveGroupedProject(projectDocument);
    // This comes before the tests below, so it also happens on a check and when no rows result.
    // The project passed may be null.
    ProjectRowListeners::listen(project, kind.getListID(), kind.getIdentity(), this, this);
    if (getLiveTreeDocument(this) == nullptr || project == nullptr) return false;
    project::Project* model = project::Project::getProject(project);
    if (model == nullptr) return false;
    TclObject designs = getDesignsList(project);
    // A null list and an empty one differ. Null gives no rows at all, while an empty list goes on
    // and puts each distinct entry straight under the folder.
    if (designs.isNull()) return false;
    int count = designs.getElementCount();
    if (count > 0 && onlyCheck) return true;
    TclObject claimed;
    claimed.makeEmptyList();
    for (int i = 0; i < count; ++i) {
        // With designs a and b and entries r1 (names a) and r2 (names neither), both design rows
        // are made, claimed becomes {r1}, and r2 is left over as a row of the folder.
        DesignGroupNodeObject* top =
            makeGroupRow(project, String(designs.getElement(i).getString()));
        childNode(static_cast<tree::ObjectWithFile*>(top));
        // The design row uses this same method for its own children, so what is kept out of the
        // folder is what the design shows. It needs only the project, the top name and the kind,
        // not the row's place in the tree.
        TclObject mine = top->getMyEntries();
        for (int j = 0, n = mine.getElementCount(); j < n; ++j) claimed << mine.getElement(j);
    }
    TclObject rest = unclaimedElements(kind.getEntries(model), claimed);
    int restCount = rest.getElementCount();
    if (restCount > 0 && onlyCheck) return true;
    for (int i = 0; i < restCount; ++i)
        childNode(kind.makeEntryRow(String(rest.getElement(i).getString()), project));
    return false;
}

// ---- Design -----------------------------------------------------------------------------

DesignGroupNodeObject::DesignGroupNodeObject(Document* project, const String& topName,
                                             const DesignGroupKind& kind)
    : projectDocument(project), topName(topName), kind(kind) {}

DesignGroupNodeObject::~DesignGroupNodeObject() {}

Document* DesignGroupNodeObject::getProjectDocument() const {
    return liveGroupedProject(projectDocument);
}

project::Project* DesignGroupNodeObject::getProject() const {
    return project::Project::getProject(getProjectDocument());
}

// Name and file name stay as the Designs list writes them; only the label is reworked. For
// "$PRJDIR/designs/top.cpp" getName answers that text and getLabel "designs/top.cpp".
String DesignGroupNodeObject::getFileName() { return topName; }
String DesignGroupNodeObject::getCodeFileName() { return getFileName(); }
bool DesignGroupNodeObject::isFileDirectory() { return false; }
String DesignGroupNodeObject::getName() { return topName; }
String DesignGroupNodeObject::getLabel() { return shownText().label; }
NodeIcons DesignGroupNodeObject::getIcon() { return NodeIcons("sc_main"); }

// The text is built on the first call and kept for the life of the row. The reference returned
// points into the row, so it must not outlive it. A text first built without a project also stays
// as it is.
const filesview::ProjectPathText& DesignGroupNodeObject::shownText() {
    if (shown) return *shown;
    project::Project* model = getProject();
    String expanded;
    if (model != nullptr) {
        try {
            expanded = model->getListedFile(topName);
        } catch (_jyx_telva_utl::Exception*) {
            // A name make refuses shows as written.
            expanded = String();
        }
    }
    shown.reset(new filesview::ProjectPathText(model, topName, expanded));
    return *shown;
}

void DesignGroupNodeObject::setColumnData() {
    const filesview::ProjectPathText& text = shownText();
    setNodeData("File", TclObject(text.label));
    // Without a tooltip the column is left unset, not filled with empty text.
    if (!text.tooltip.isEmpty()) setNodeData("Tooltip", TclObject(text.tooltip));
    setNodeData("Line", TclObject(0));
    setNodeData("Kind", TclObject("sc_main"));
}

void DesignGroupNodeObject::fire(const _jyx_telva_document::tcl::VariableChangedEvent&) {
    UpdateTreeCommand::schedule(static_cast<NodeObject*>(static_cast<tree::ObjectWithFile*>(this)));
}

// The answer is a list even without a project, so callers can count and append without a null
// test. List order is kept, and an entry listed twice appears twice.
TclObject DesignGroupNodeObject::getMyEntries() {
    TclObject mine;
    mine.makeEmptyList();
    project::Project* model = getProject();
    if (model == nullptr) return mine;
    TclObject entries = kind.getEntries(model);
    // A std::string must not be built from a null pointer, so a null name is compared as empty
    // text.
    std::string top = topName.isNull() ? "" : topName.c_str();
    for (int i = 0, n = entries.getElementCount(); i < n; ++i) {
        TclObject entry = entries.getElement(i);
        if (kind.belongsTo(model, entry, top)) mine << entry;
    }
    return mine;
}

bool DesignGroupNodeObject::makeChildren(bool onlyCheck) {
    // For the identity "simulations" and the design top.cpp the key is "simulations/top.cpp",
    // which keeps the row apart from the folder, whose key is "simulations" alone.
    ProjectRowListeners::listen(getProjectDocument(), kind.getListID(),
                                std::string(kind.getIdentity()) + "/" +
                                    std::string(topName.isNull() ? "" : topName.c_str()),
                                this, static_cast<tree::ObjectWithFile*>(this));
    TclObject mine = getMyEntries();
    int count = mine.getElementCount();
    if (onlyCheck) return count > 0;
    Document* project = getProjectDocument();
    for (int i = 0; i < count; ++i)
        childNode(kind.makeEntryRow(String(mine.getElement(i).getString()), project));
    return false;
}

}  // namespace projectview
}  // namespace ui
}  // namespace _jyx_telva_v2
