// The rows of the report tables (see ReportRows.h).
#include "ui/analysis/window/ReportRows.h"

#include <cstring>
#include <initializer_list>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "dynamic_tree/Node.h"
#include "tcl/blt/BltTreeApi.h"
#include "ui/analog_wave/AnalogDatabaseSet.h"
#include "ui/analog_wave/DescriptorDatabaseStyleAndColor.h"
#include "ui/analysis/window/AnalysisWindow.h"
#include "ui/analysis/window/ReportTableUnit.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::dynamic_tree::NodeIcons;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::dynamic_tree::TreeObject;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using analog_db::AnalogDatabase;
using analog_db::AnalogDatabaseLineKind;
using analog_wave::DescriptorDatabaseStyleAndColor;

_jyx_telva_object::ModelID<PowerReportTableRootNodeObject> PowerReportTableRootNodeObject::ID;
_jyx_telva_object::ModelID<AttrReportTableRootNodeObject> AttrReportTableRootNodeObject::ID;
_jyx_telva_object::ModelID<SocketReportTableRootNodeObject> SocketReportTableRootNodeObject::ID;

namespace {

String textOf(const TclObject& value) { return String(value.getString("")); }

// The text of a cell whose line is damaged, and the row's key that says
// what is damaged.
const char kDamagedCell[] = "damaged";
const char kDamageKey[] = "damage";

// The unit (of class Unit) whose tree shows `row`; null when the row is not
// in a live tree or the tree's document is gone or of another class.
template <class Unit>
Unit* unitOf(NodeObject* row) {
    TreeObject* tree = row->getLiveTreeObject();
    if (tree == nullptr) return nullptr;
    return dynamic_cast<Unit*>(tree->document.operator->());
}

// The window of that unit; null when any link is missing.
template <class Unit>
AnalysisWindow* windowOf(NodeObject* row) {
    Unit* unit = unitOf<Unit>(row);
    return unit != nullptr ? unit->getAnalysisWindow() : nullptr;
}

// The window's database of the run path `specification`; null when the
// set has none or it is not open.
AnalogDatabase* databaseOf(AnalysisWindow* window, const String& specification) {
    return window->getDatabaseSet().getDatabase(specification);
}

// The window's styled entries, as the unit (which inherits the window's
// models) sees them.
TclObject styledEntries(NodeObject* root) {
    TreeObject* tree = root->getLiveTreeObject();
    Document* unit = tree != nullptr ? tree->document.operator->() : nullptr;
    return Interfaces::getListFromModel(unit, Interfaces::DescriptorDatabaseStyleAndColorList);
}

// The rows of the report root `root`: one row `make`(entry) per styled entry
// whose side's database is open and `takes` (window, descriptor, database)
// it.
template <class Takes, class Make>
ReportRowList planEntryRows(NodeObject* root, Takes takes, Make make) {
    ReportRowList rows;
    ObjRef<AnalysisWindow> window(windowOf<ReportTableUnit>(root));
    if (window == nullptr) return rows;
    TclObject entries = styledEntries(root);
    for (int i = 0; i < entries.getElementCount(); ++i) {
        TclObject entry = entries.getElement(i);
        AnalogDatabase* database = databaseOf(window, textOf(entry.getElement(1)));
        if (database == nullptr || !takes(window, entry.getElement(0), database)) continue;
        rows.push_back(ObjRef<ReportTableNodeObject>(make(entry)));
    }
    return rows;
}

// makeChildren's contract over the rows `source` plans below `producer`.
bool attachRows(NodeObject* producer, ReportRowSource* source, bool onlyCheck) {
    ReportRowList rows = source->planRows();
    if (onlyCheck) return !rows.empty();
    for (const ObjRef<ReportTableNodeObject>& row : rows) producer->childNode(row);
    return false;
}

// Writes the cells of one row of the window `window` (null: none) for the
// row's entry: the values while the side has values, then the letter; when
// it goes, every other cell of the table is emptied.
class Cells {
  public:
    Cells(ReportTableNodeObject* row, AnalysisWindow* window,
          std::initializer_list<const char*> tableColumns)
        : row(row),
          window(window),
          descriptor(row->entry.getElement(0)),
          specification(textOf(row->entry.getElement(1))),
          valued(window != nullptr && window->getDatabaseSet().hasValues(specification)),
          tableColumns(tableColumns) {}
    ~Cells() {
        for (const char* column : tableColumns) {
            bool set = false;
            for (const char* w : written)
                if (std::strcmp(w, column) == 0) set = true;
            if (!set) row->setNodeData(column, TclObject());
        }
        row->setNodeData(kDamageKey, damage.isEmpty() ? TclObject() : TclObject(damage));
    }

    bool hasWindow() const { return window != nullptr; }

    // `column` := the average of the line {run path, line descriptor,
    // kind[, second]}; "damaged" for a damaged line, nothing for a line
    // without values (no track in its run).
    void average(const char* column, const TclObject& lineDescriptor, AnalogDatabaseLineKind kind,
                 AnalogDatabaseLineKind second = analog_db::LineNone) {
        if (!valued) return;
        analog_db::AnalogLineDescriptor line(specification, lineDescriptor, kind, second);
        const analog_wave::AnalogDatabaseSet& set = window->getDatabaseSet();
        String why = set.getLineDamage(line);
        if (!why.isEmpty()) {
            write(column, TclObject(kDamagedCell));
            if (damage.isEmpty()) damage = why;
            return;
        }
        if (set.hasLineValues(line)) number(column, set.getAverageValue(line));
    }
    void average(const char* column, AnalogDatabaseLineKind kind,
                 AnalogDatabaseLineKind second = analog_db::LineNone) {
        average(column, descriptor, kind, second);
    }
    void number(const char* column, long double value) {
        if (valued) write(column, TclObject(ReportTableNodeObject::convertLdoubleToString(value)));
    }
    // "a_or_b": "A" for side A's directory, else "B".
    void sideLetter() {
        String a = AnalysisWindow::getStringFromModel(window, AnalysisWindow::A_SimPath);
        bool sideA = _jyx_telva_utl::ShellUtilities::areFilesSame(
            specification.isNull() ? "" : specification.c_str(), a.isNull() ? "" : a.c_str());
        write("a_or_b", TclObject(sideA ? "A" : "B"));
    }

    ReportTableNodeObject* row;
    AnalysisWindow* window;
    TclObject descriptor;
    String specification;
    bool valued;
    // What is damaged in the first damaged line of the row.
    String damage;

  private:
    void write(const char* column, const TclObject& value) {
        row->setNodeData(column, value);
        written.push_back(column);
    }

    // (Copied: the list's own array ends with the constructor's call.)
    std::vector<const char*> tableColumns;
    std::vector<const char*> written;
};

}  // namespace

// ---- Every row ---------------------------------------------------------------------------------

bool ReportTableNodeObject::makeChildren(bool onlyCheck) {
    return attachRows(this, this, onlyCheck);
}

bool ReportRootNodeObject::makeChildren(bool onlyCheck) {
    return attachRows(this, this, onlyCheck);
}

bool ReportTableNodeObject::hasChildren() {
    announcedChildren = NodeObject::hasChildren();
    return announcedChildren;
}

bool ReportTableNodeObject::isSameRow(const ReportTableNodeObject& other) const {
    return typeid(*this) == typeid(other) && textOf(entry) == textOf(other.entry);
}

String ReportTableNodeObject::getName() {
    TclList name;
    name << entry.getElement(1) << entry.getElement(0);
    return textOf(name);
}

String ReportTableNodeObject::getLabel() {
    return DescriptorDatabaseStyleAndColor(entry).getLabel(true);
}

NodeIcons ReportTableNodeObject::getIcon() {
    return DescriptorDatabaseStyleAndColor(entry).getIcon();
}

String ReportTableNodeObject::convertLdoubleToString(long double value) {
    char buffer[_jyx_telva_utl::StringUtilities::FLOAT_BUFFER_SIZE];
    return String(_jyx_telva_utl::StringUtilities::numberToString(value, buffer, 4, false));
}

// ---- Power -------------------------------------------------------------------------------------

ReportRowList PowerReportTableRootNodeObject::planRows() {
    return planEntryRows(
        this,
        [](AnalysisWindow* window, const TclObject& descriptor, AnalogDatabase* database) {
            const auto& shown = window->getShownObjects();
            return shown.find(descriptor) != shown.end() &&
                   database->isInstanceDescriptor(descriptor);
        },
        [](const TclObject& entry) { return new PowerReportTableNodeObject(entry, true); });
}

String PowerReportTableNodeObject::getLabel() {
    return DescriptorDatabaseStyleAndColor(entry).getLabel(topLevel);
}

bool PowerReportTableNodeObject::isSameRow(const ReportTableNodeObject& other) const {
    return ReportTableNodeObject::isSameRow(other) &&
           topLevel == static_cast<const PowerReportTableNodeObject&>(other).topLevel;
}

ReportRowList PowerReportTableNodeObject::planRows() {
    ReportRowList rows;
    ObjRef<AnalysisWindow> window(windowOf<PowerReportTableUnit>(this));
    if (window == nullptr) return rows;
    String specification = textOf(entry.getElement(1));
    AnalogDatabase* database = databaseOf(window, specification);
    if (database == nullptr) return rows;
    TclObject candidates = database->getAllSubInstances(textOf(entry.getElement(0)));
    for (int i = 0; i < candidates.getElementCount(); ++i) {
        TclObject found = window->getStyledEntry(candidates.getElement(i), specification);
        if (found.isNull() || found.isEmpty()) continue;
        rows.push_back(ObjRef<ReportTableNodeObject>(new PowerReportTableNodeObject(found, false)));
    }
    return rows;
}

void PowerReportTableNodeObject::setColumnData() {
    Cells cells(this, windowOf<PowerReportTableUnit>(this),
                {"overall_power", "dynamic_power", "clock_power", "leakage_power", "a_or_b"});
    if (!cells.hasWindow()) return;
    cells.average("overall_power", analog_db::LinePowerAverage, analog_db::LinePowerDeviation);
    String text = textOf(cells.descriptor);
    for (const char* key : {"dynamic_power", "clock_power", "leakage_power"})
        cells.average(key, TclObject(String(key) + ":" + text.c_str()),
                      analog_db::LinePowerAverage);
    cells.sideLetter();
}

// ---- Attributes --------------------------------------------------------------------------------

ReportRowList AttrReportTableRootNodeObject::planRows() {
    return planEntryRows(
        this,
        [](AnalysisWindow*, const TclObject& descriptor, AnalogDatabase* database) {
            return database->isAttributeDescriptor(descriptor) &&
                   !AnalogDatabase::matchContentionAttributeDescriptor(descriptor);
        },
        [](const TclObject& entry) { return new AttrReportTableNodeObject(entry); });
}

void AttrReportTableNodeObject::setColumnData() {
    Cells cells(this, windowOf<ReportTableUnit>(this),
                {"attr_avg", "attr_max", "attr_min", "a_or_b"});
    if (!cells.hasWindow()) return;
    if (AnalogDatabase::matchHitMissRatioDescriptor(cells.descriptor)) {
        cells.average("attr_avg", analog_db::LineRatioPercent);
    } else {
        cells.average("attr_avg", analog_db::LineAttributeAverage);
        cells.average("attr_max", analog_db::LineAttributeMaximum);
        cells.average("attr_min", analog_db::LineAttributeMinimum);
    }
    cells.sideLetter();
}

// ---- Sockets -----------------------------------------------------------------------------------

ReportRowList SocketReportTableRootNodeObject::planRows() {
    ReportRowList rows;
    ObjRef<AnalysisWindow> window(windowOf<ReportTableUnit>(this));
    if (window == nullptr) return rows;
    TclObject entries = styledEntries(this);
    // First pass: sockets with monitors, the other entries, every monitor.
    struct WithMonitors {
        TclObject entry;
        TclObject monitors;
    };
    std::vector<WithMonitors> sockets;
    std::vector<TclObject> plain;
    AnalysisWindow::TclObjectSet monitorsMet;
    for (int i = 0; i < entries.getElementCount(); ++i) {
        TclObject entry = entries.getElement(i);
        TclObject descriptor = entry.getElement(0);
        if (AnalogDatabase::matchUnusedMonitorDescriptor(descriptor)) continue;
        AnalogDatabase* database = databaseOf(window, textOf(entry.getElement(1)));
        bool socket = database != nullptr && database->isSocketDescriptor(descriptor);
        if (!socket && !AnalogDatabase::matchContentionAttributeDescriptor(descriptor)) continue;
        TclObject monitors;
        if (database != nullptr) monitors = database->getAllSocketMonitors(textOf(descriptor));
        if (monitors.getElementCount() > 0) {
            sockets.push_back({entry, monitors});
            for (int k = 0; k < monitors.getElementCount(); ++k)
                monitorsMet.insert(monitors.getElement(k));
        } else {
            plain.push_back(entry);
        }
    }
    // Then the rows: sockets with monitors, the rest but the monitors shown
    // under their socket.
    TclObject none;
    none.makeEmptyList();
    for (const WithMonitors& socket : sockets) {
        rows.push_back(ObjRef<ReportTableNodeObject>(
            new SocketReportTableNodeObject(socket.entry, socket.monitors, false)));
    }
    for (const TclObject& entry : plain) {
        if (monitorsMet.find(entry.getElement(0)) != monitorsMet.end()) continue;
        rows.push_back(
            ObjRef<ReportTableNodeObject>(new SocketReportTableNodeObject(entry, none, false)));
    }
    return rows;
}

bool SocketReportTableNodeObject::isSameRow(const ReportTableNodeObject& other) const {
    if (!ReportTableNodeObject::isSameRow(other)) return false;
    const auto& socket = static_cast<const SocketReportTableNodeObject&>(other);
    return isMonitorRow == socket.isMonitorRow && textOf(monitors) == textOf(socket.monitors);
}

ReportRowList SocketReportTableNodeObject::planRows() {
    ReportRowList rows;
    if (monitors.getElementCount() == 0) return rows;
    ObjRef<AnalysisWindow> window(windowOf<ReportTableUnit>(this));
    if (window == nullptr) return rows;
    String specification = textOf(entry.getElement(1));
    TclObject none;
    none.makeEmptyList();
    for (int i = 0; i < monitors.getElementCount(); ++i) {
        TclObject monitor = monitors.getElement(i);
        TclObject found = window->getStyledEntry(monitor, specification);
        if (found.isNull() || found.isEmpty() ||
            AnalogDatabase::matchUnusedMonitorDescriptor(monitor))
            continue;
        rows.push_back(
            ObjRef<ReportTableNodeObject>(new SocketReportTableNodeObject(found, none, true)));
    }
    return rows;
}

String SocketReportTableNodeObject::getLabel() {
    if (!isMonitorRow) return ReportTableNodeObject::getLabel();
    TclObject descriptor = entry.getElement(0);
    for (int i = descriptor.getElementCount() - 1; i >= 0; --i) {
        String name = textOf(descriptor.getElement(i));
        if (analog_db::hasArrow(name.c_str())) return name;
    }
    int count = descriptor.getElementCount();
    return textOf(descriptor.getElement(count - 1).getElement(0));
}

void SocketReportTableNodeObject::setColumnData() {
    ObjRef<AnalysisWindow> window(windowOf<ReportTableUnit>(this));
    Cells cells(this, window,
                {"throughput_data", "unused_throughput_data", "count", "throughput_trans",
                 "utilization", "latency", "arbitration", "contention", "a_or_b"});
    if (!cells.hasWindow()) return;
    const TclObject& d = cells.descriptor;
    bool arbitration = AnalogDatabase::matchArbitrationMonitorDescriptor(d);
    bool contention = !arbitration && AnalogDatabase::matchContentionAttributeDescriptor(d);
    if (!arbitration && !contention)
        cells.average("throughput_data", analog_db::LineDataThroughput);

    // What went to the "(unused)" monitors: a regular monitor's own twin,
    // else the sum over the socket's.
    bool regular = false;
    TclObject twin = AnalogDatabase::convertRegularMonitorToUnusedMonitorDescriptor(d, regular);
    if (regular && !twin.isEmpty()) {
        cells.average("unused_throughput_data", twin, analog_db::LineDataThroughput);
    } else {
        AnalogDatabase* database = databaseOf(window, cells.specification);
        TclObject socketMonitors;
        if (database != nullptr) socketMonitors = database->getAllSocketMonitors(textOf(d));
        long double sum = 0;
        bool any = false;
        for (int i = 0; i < socketMonitors.getElementCount(); ++i) {
            TclObject monitor = socketMonitors.getElement(i);
            if (!AnalogDatabase::matchUnusedMonitorDescriptor(monitor)) continue;
            sum += window->getAverageValue(cells.specification, monitor,
                                           analog_db::LineDataThroughput);
            any = true;
        }
        if (any) cells.number("unused_throughput_data", sum);
    }

    if (!contention) cells.average("count", analog_db::LineTransactionCount);
    if (arbitration) cells.average("arbitration", analog_db::LineLatency);
    if (contention) cells.average("contention", analog_db::LineAttributeAverage);
    if (!arbitration && !contention) {
        cells.average("throughput_trans", analog_db::LineTransactionThroughput);
        cells.average("utilization", analog_db::LineUtilization);
        cells.average("latency", analog_db::LineLatency);
    }
    cells.sideLetter();
}

// ---- Refilling in place ------------------------------------------------------------------------

namespace {

// One made level of a table: a row (by serial number) and the rows below
// it in the order they are planned, with their serial numbers.
struct MadeLevel {
    unsigned serial;
    std::vector<ObjRef<ReportTableNodeObject>> rows;
    std::vector<unsigned> serials;
};

// Whether the rows below `producer` (its rows made) are exactly the rows
// `source` plans, and so on down every made level; each level goes to
// `levels`, outer ones first. A row whose rows are not made must keep its
// open button.
bool matchLevel(NodeObject* producer, ReportRowSource* source, std::vector<MadeLevel>& levels) {
    _jyx_telva_tcl::dynamic_tree::Node row(producer);
    if (row.isNull()) return false;
    ReportRowList planned = source->planRows();
    size_t count = 0;
    for (Blt_TreeNode child = Blt_TreeFirstChild(row.node); child != nullptr;
         child = Blt_TreeNextSibling(child))
        ++count;
    if (count != planned.size()) return false;
    MadeLevel level{Blt_TreeNodeId(row.node), {}, {}};
    std::unordered_set<unsigned> met;
    for (const ObjRef<ReportTableNodeObject>& plan : planned) {
        String name = plan->getName();
        Blt_TreeNode child = _jyx_telva_tcl::dynamic_tree::Node::findChild(
            row.tree.token, row.node, name.isNull() ? "" : name.c_str());
        if (child == nullptr || !met.insert(Blt_TreeNodeId(child)).second) return false;
        auto* shown = dynamic_cast<ReportTableNodeObject*>(
            _jyx_telva_tcl::dynamic_tree::Node(row.tree, child).getNodeObject());
        if (shown == nullptr || !shown->isSameRow(*plan)) return false;
        level.rows.push_back(ObjRef<ReportTableNodeObject>(shown));
        level.serials.push_back(Blt_TreeNodeId(child));
    }
    std::vector<ObjRef<ReportTableNodeObject>> rows = level.rows;
    levels.push_back(std::move(level));
    for (const ObjRef<ReportTableNodeObject>& shown : rows) {
        if (shown->childrenCreated) {
            if (!matchLevel(shown, shown, levels)) return false;
        } else if (!shown->planRows().empty() != shown->announcedChildren) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool refillReportRows(NodeObject* root) {
    auto* source = dynamic_cast<ReportRootNodeObject*>(root);
    if (source == nullptr || !root->childrenCreated) return false;
    ObjRef<TreeObject> tree(root->getLiveTreeObject());
    if (tree == nullptr || tree->visibilityFilter != nullptr) return false;
    ObjRef<NodeObject> keep(root);
    std::vector<MadeLevel> levels;
    if (!matchLevel(root, source, levels)) return false;
    // The cells, as updateView writes them (the rows' icons and labels stay).
    for (const MadeLevel& level : levels) {
        for (const ObjRef<ReportTableNodeObject>& row : level.rows) {
            row->setColumnData();
            if (ObjRef<_jyx_telva_tcl::dynamic_tree::ColumnDataResolver> resolver =
                    tree->columnDataResolver)
                resolver->resolveColumnData(row);
        }
    }
    // Then each level's order, inner levels first, as the children algorithm
    // sorts; rows that a script deleted meanwhile are left out.
    _jyx_telva_tcl::dynamic_tree::Tree shape = _jyx_telva_tcl::dynamic_tree::Node(root).tree;
    Blt_Tree token = shape.token;
    if (token == nullptr) return true;
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        Blt_TreeNode node = Blt_TreeGetNode(token, level->serial);
        if (node == nullptr) continue;
        std::vector<Blt_TreeNode> production;
        for (unsigned serial : level->serials)
            if (Blt_TreeNode child = Blt_TreeGetNode(token, serial)) production.push_back(child);
        _jyx_telva_tcl::dynamic_tree::Node(shape, node).sortChildren(production);
    }
    return true;
}

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2
