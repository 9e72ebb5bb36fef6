// The analysis window's objects: adding and removing them, the detailed
// views they call for, the colour of each object and side, and the line
// requests (see AnalysisWindow.h).
//
// The lines each descriptor asks for in a side's database, by what that
// database says it is:
//
//   socket      10 11 17 18 14 (not for an arbitration monitor), 9 12 16;
//               10 11 of its "(unused)" form, or, when it has none, of the
//               "(unused)" forms of its monitors
//   instance    {1 2} 3, and 1 of "dynamic_power:", "clock_power:",
//               "leakage_power:" followed by the descriptor's text
//   attribute   19 for a hit or miss ratio, else 6 8 21
//
// Every write goes through the variable's model, so the window's links see
// it: the accumulated list (immediate: the shown-objects set), then the
// descriptor list (deferred: colours, requests, graphs and tables).
#include <initializer_list>
#include <map>
#include <set>
#include <string>

#include "analog_db/AnalogDatabase.h"
#include "ui/analog_wave/AnalogDatabaseSet.h"
#include "ui/analog_wave/DescriptorDatabaseStyleAndColor.h"
#include "ui/analysis/window/AnalysisWindow.h"
#include "ui/analysis/window/GraphUnitTable.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclListHashMap;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using analog_db::AnalogDatabase;
using analog_db::AnalogDatabaseLineKind;
using analog_db::AnalogLineDescriptor;
using analog_wave::DescriptorDatabaseStyleAndColor;

namespace {

String textOf(const TclObject& value) { return String(value.getString("")); }

// The "(unused)" form of `descriptor`; null when there is none (no monitor
// element to convert, or an empty result).
TclObject unusedFormOf(const TclObject& descriptor) {
    bool converted = false;
    TclObject unused =
        AnalogDatabase::convertRegularMonitorToUnusedMonitorDescriptor(descriptor, converted);
    if (!converted || unused.isEmpty()) return TclObject();
    return unused;
}

// `descriptor` and, when it has one, its "(unused)" form, appended.
void appendWithUnusedForm(TclObject& list, const TclObject& descriptor) {
    list << descriptor;
    TclObject unused = unusedFormOf(descriptor);
    if (!unused.isNull()) list << unused;
}

// {a, b}.
TclList pairOf(const TclObject& a, const TclObject& b) {
    TclList pair;
    pair << a << b;
    return pair;
}

// The elements of `list` that `removed` does not hold, in order.
TclObject without(const TclObject& list, const AnalysisWindow::TclObjectSet& removed) {
    TclObject kept;
    kept.makeEmptyList();
    int n = list.getElementCount();
    for (int i = 0; i < n; ++i) {
        TclObject element = list.getElement(i);
        if (removed.find(element) == removed.end()) kept << element;
    }
    return kept;
}

}  // namespace

// ---- What the databases say --------------------------------------------------------------------

namespace {

// Some open database of the set says `test` of the descriptor.
template <class Test>
bool someDatabase(const std::vector<AnalogDatabase*>& databases, Test test) {
    for (AnalogDatabase* database : databases)
        if (test(database)) return true;
    return false;
}

// The socket monitors (`monitors`) or sub-instances of `descriptor` in every
// open database, joined with Tcl's concat.
TclObject collectFromAll(const std::vector<AnalogDatabase*>& databases, const TclObject& descriptor,
                         bool monitors) {
    String text = textOf(descriptor);
    TclObject all;
    all.makeEmptyList();
    for (AnalogDatabase* database : databases) {
        TclObject found =
            monitors ? database->getAllSocketMonitors(text) : database->getAllSubInstances(text);
        TclList concat;
        concat << "concat" << all << found;
        all = concat.eval_ex();
    }
    return all;
}

}  // namespace

// ---- Adding and removing -----------------------------------------------------------------------

void AnalysisWindow::addObjects(const TclList& descriptors, bool autoDetail) {
    // 1. The accumulated list, each object once at its latest place.
    TclList concat;
    concat << "concat" << getListFromModel(this, AddedObjectsAccumulated) << descriptors;
    setListToModel(this, AddedObjectsAccumulated, concat.eval_ex().unique_keep_right());

    // 2. The expanded list. An object with sub-instances goes after them, and
    // so does every later object of the same call.
    std::vector<AnalogDatabase*> databases = databaseSet->getOpenDatabases();
    TclObject expanded = getListFromModel(this, DescriptorList);
    expanded.makeNotSharedList();
    bool monitorsAdded = false;
    bool subInstancesAdded = false;
    const int count = descriptors.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject descriptor = descriptors.getElement(i);
        appendWithUnusedForm(expanded, descriptor);
        TclObject monitors = collectFromAll(databases, descriptor, true);
        for (int k = 0; k < monitors.getElementCount(); ++k) {
            appendWithUnusedForm(expanded, monitors.getElement(k));
            monitorsAdded = true;
        }
        TclObject subInstances = collectFromAll(databases, descriptor, false);
        for (int k = 0; k < subInstances.getElementCount(); ++k) {
            expanded << subInstances.getElement(k);
            subInstancesAdded = true;
        }
        if (subInstancesAdded) expanded << descriptor;
    }
    setListToModel(this, DescriptorList, expanded.unique_keep_right());

    // 3. Whether a power unit was on view before this call.
    bool noPowerShown = true;
    for (const GraphUnit& row : kGraphUnits)
        if (row.reportGroup == ReportGroup::Power && getBooleanFromModel(this, row.visibility))
            noPowerShown = false;

    // 4. The units that the kinds of the objects show (the table's shownBy),
    // each kind once; a stage (sockets, instances, attributes) is looked at
    // only while one of its kinds is still to meet.
    std::set<AddedObject> met;
    auto meet = [&](AddedObject kind) {
        if (!met.insert(kind).second) return;
        for (const GraphUnit& row : kGraphUnits) {
            if (row.shownBy != kind) continue;
            if (kind == AddedObject::Instance && !noPowerShown) continue;
            setBooleanToModel(this, row.visibility, true);
        }
    };
    auto open = [&](std::initializer_list<AddedObject> kinds) {
        for (AddedObject kind : kinds)
            if (met.count(kind) == 0) return true;
        return false;
    };
    const auto socketKinds = {AddedObject::Socket, AddedObject::ArbitrationMonitor};
    const auto attributeKinds = {AddedObject::PlainAttribute, AddedObject::ContentionAttribute,
                                 AddedObject::RatioAttribute};
    for (int i = 0; i < count; ++i) {
        if (!open(socketKinds) && !open({AddedObject::Instance}) && !open(attributeKinds)) break;
        TclObject d = descriptors.getElement(i);
        bool reportsAttribute = someDatabase(
            databases, [&](AnalogDatabase* db) { return db->isAttributeDescriptor(d); });
        if (open(socketKinds)) {
            if (AnalogDatabase::isArbitrationFolderDescriptor(d) && !reportsAttribute)
                meet(AddedObject::ArbitrationMonitor);
            else if (someDatabase(databases,
                                  [&](AnalogDatabase* db) { return db->isSocketDescriptor(d); }))
                meet(AnalogDatabase::matchArbitrationMonitorDescriptor(d)
                         ? AddedObject::ArbitrationMonitor
                         : AddedObject::Socket);
        }
        if (open({AddedObject::Instance}) && someDatabase(databases, [&](AnalogDatabase* db) {
                return db->isInstanceDescriptor(d);
            }))
            meet(AddedObject::Instance);
        if (open(attributeKinds)) {
            if ((AnalogDatabase::isContentionFolderDescriptor(d) && !reportsAttribute) ||
                (reportsAttribute && AnalogDatabase::matchContentionAttributeDescriptor(d)))
                meet(AddedObject::ContentionAttribute);
            else if (reportsAttribute)
                meet(AnalogDatabase::matchHitMissRatioDescriptor(d) ? AddedObject::RatioAttribute
                                                                    : AddedObject::PlainAttribute);
        }
    }

    // 5. The report table, when the kinds met show units of one group only.
    std::set<ReportGroup> groups;
    for (const GraphUnit& row : kGraphUnits)
        if (row.shownBy != AddedObject::Never && met.count(row.shownBy) != 0)
            groups.insert(row.reportGroup);
    if (groups.size() == 1)
        setStringToModel(this, CurrentReportTable, reportTableName(*groups.begin()));

    // 6. The detailed views.
    if (!autoDetail) return;
    if (monitorsAdded) addObjectsForDetailThroughputData(true);
    if (subInstancesAdded) {
        bool sideA = false, sideB = false;
        getDetailPowerViewsToShow(sideA, sideB);
        if (sideA || !sideB) setBooleanToModel(this, ShowPowerDetailed1, true);
        if (sideB) setBooleanToModel(this, ShowPowerDetailed2, true);
    }
}

void AnalysisWindow::addObjects() {
    TclList selection = getSelectedObjects();
    if (selection.getElementCount() > 0) addObjects(selection, true);
}

void AnalysisWindow::removeObjects(const TclList& descriptors) {
    std::vector<AnalogDatabase*> databases = databaseSet->getOpenDatabases();
    TclObjectSet removed;
    const int count = descriptors.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject descriptor = descriptors.getElement(i);
        TclObject forms;
        forms.makeEmptyList();
        appendWithUnusedForm(forms, descriptor);
        TclObject monitors = collectFromAll(databases, descriptor, true);
        for (int k = 0; k < monitors.getElementCount(); ++k)
            appendWithUnusedForm(forms, monitors.getElement(k));
        for (int k = 0; k < forms.getElementCount(); ++k) removed.insert(forms.getElement(k));
        // Sub-instances the user added stay.
        TclObject subInstances = collectFromAll(databases, descriptor, false);
        for (int k = 0; k < subInstances.getElementCount(); ++k) {
            TclObject subInstance = subInstances.getElement(k);
            if (shownObjects.find(subInstance) == shownObjects.end()) removed.insert(subInstance);
        }
    }
    setListToModel(this, DescriptorList, without(getListFromModel(this, DescriptorList), removed));
    setListToModel(this, AddedObjectsAccumulated,
                   without(getListFromModel(this, AddedObjectsAccumulated), removed));
}

void AnalysisWindow::removeObjects() {
    TclList selection = getSelectedObjects();
    if (selection.getElementCount() > 0) removeObjects(selection);
}

// ---- Detailed views ----------------------------------------------------------------------------

namespace {

// Whether some descriptor of `descriptors` has sub-instances (socket
// monitors) in the open database of side A's (B's) normalised directory.
void sidesWithChildren(AnalysisWindow* window, bool monitors, bool& sideA, bool& sideB) {
    sideA = false;
    sideB = false;
    String a = AnalysisWindow::normalizeDatabaseSpecification(
        AnalysisWindow::getStringFromModel(window, AnalysisWindow::A_SimPath));
    String b = AnalysisWindow::normalizeDatabaseSpecification(
        AnalysisWindow::getStringFromModel(window, AnalysisWindow::B_SimPath));
    TclObject descriptors =
        AnalysisWindow::getListFromModel(window, AnalysisWindow::DescriptorList);
    const int count = descriptors.getElementCount();
    for (int i = 0; i < count && !(sideA && sideB); ++i) {
        String text = textOf(descriptors.getElement(i));
        for (const auto* run : window->getDatabaseSet().getRuns()) {
            if (sideA && sideB) break;
            AnalogDatabase* database = run->database;
            if (database == nullptr) continue;
            TclObject children = monitors ? database->getAllSocketMonitors(text)
                                          : database->getAllSubInstances(text);
            if (children.getElementCount() == 0) continue;
            // One directory sets at most one side: A when it is A's.
            const String& directory = run->specification;
            if (directory.isEmpty()) continue;
            if (!sideA && directory == a)
                sideA = true;
            else if (!sideB && directory == b)
                sideB = true;
        }
    }
}

}  // namespace

void AnalysisWindow::getDetailPowerViewsToShow(bool& sideA, bool& sideB) {
    sidesWithChildren(this, false, sideA, sideB);
}

void AnalysisWindow::getDetailThroughputViewsToShow(bool& sideA, bool& sideB) {
    sidesWithChildren(this, true, sideA, sideB);
}

namespace {

// Switches on `first` for side A, `second` for side B; with neither and
// `force`, `fallback`.
void showDetailed(AnalysisWindow* window, bool sideA, bool sideB, bool force,
                  const Interfaces::ModelID<Interfaces::BooleanVariableModel>& first,
                  const Interfaces::ModelID<Interfaces::BooleanVariableModel>& second,
                  const Interfaces::ModelID<Interfaces::BooleanVariableModel>& fallback) {
    if (sideA) AnalysisWindow::setBooleanToModel(window, first, true);
    if (sideB) AnalysisWindow::setBooleanToModel(window, second, true);
    if (!sideA && !sideB && force) AnalysisWindow::setBooleanToModel(window, fallback, true);
}

}  // namespace

void AnalysisWindow::addObjectsForDetailPower(bool force) {
    bool sideA = false, sideB = false;
    getDetailPowerViewsToShow(sideA, sideB);
    showDetailed(this, sideA, sideB, force, ShowPowerDetailed1, ShowPowerDetailed2,
                 ShowPowerDetailed1);
}

void AnalysisWindow::addObjectsForDetailThroughputData(bool force) {
    bool sideA = false, sideB = false;
    getDetailThroughputViewsToShow(sideA, sideB);
    // With nothing named, beside an open second transactions view.
    bool second = getBooleanFromModel(this, ShowThroughputTransactionsDetailed2);
    showDetailed(this, sideA, sideB, force, ShowThroughputDataDetailed1,
                 ShowThroughputDataDetailed2,
                 second ? ShowThroughputDataDetailed2 : ShowThroughputDataDetailed1);
}

void AnalysisWindow::addObjectsForDetailThroughputTransactions(bool force) {
    bool sideA = false, sideB = false;
    getDetailThroughputViewsToShow(sideA, sideB);
    bool second = getBooleanFromModel(this, ShowThroughputDataDetailed2);
    showDetailed(
        this, sideA, sideB, force, ShowThroughputTransactionsDetailed1,
        ShowThroughputTransactionsDetailed2,
        second ? ShowThroughputTransactionsDetailed2 : ShowThroughputTransactionsDetailed1);
}

// ---- Colours -----------------------------------------------------------------------------------
//
// One colour per object: its side A lines take it, its side B lines a
// lighter shade of it (DescriptorDatabaseStyleAndColor::colorForStyle), so
// a new object advances "ColorIndex" once, whatever the sides. An object
// met again keeps its colour: the base of an earlier entry of either side
// (a side B shade read back to the colour of the cycle it was made from).

namespace {

// The colours of the cycle by their side-B shade.
std::map<std::string, TclObject> cycleByShade() {
    std::map<std::string, TclObject> bases;
    const TclList& colors = AnalysisWindow::getColorList();
    for (int i = 0; i < colors.getElementCount(); ++i) {
        String shade = DescriptorDatabaseStyleAndColor::colorForStyle(
            String(colors.getElement(i).getString("")), String("triangle"));
        bases.emplace(shade.c_str(), colors.getElement(i));
    }
    return bases;
}

// The object's colour that `entry` (of the last pass) was drawn from: a
// side-B shade read back to its colour of the cycle (`bases`); any other
// colour (an older session's, say) as it is.
TclObject baseOfEntry(const TclObject& entry, const std::map<std::string, TclObject>& bases) {
    DescriptorDatabaseStyleAndColor styled(entry);
    if (!styled.isSecondSide()) return styled.getColor();
    auto found = bases.find(textOf(styled.getColor()).c_str());
    return found == bases.end() ? styled.getColor() : found->second;
}

}  // namespace

void AnalysisWindow::assignColors() {
    colorMap.clear();
    // The entries of the last pass by {descriptor, run path}; a later
    // entry of the same key replaces an earlier one. And the colour each
    // descriptor had there, side A's first.
    TclListHashMap<TclObject> previous;
    TclListHashMap<TclObject> objectColors;
    TclObject old = getListFromModel(this, DescriptorDatabaseStyleAndColorList);
    for (int i = 0; i < old.getElementCount(); ++i) {
        TclObject entry = old.getElement(i);
        previous[pairOf(entry.getElement(0), entry.getElement(1))] = entry;
    }
    const std::map<std::string, TclObject> bases = cycleByShade();
    for (bool second : {false, true}) {
        for (int i = 0; i < old.getElementCount(); ++i) {
            TclObject entry = old.getElement(i);
            if (DescriptorDatabaseStyleAndColor(entry).isSecondSide() != second) continue;
            TclList key;
            key << entry.getElement(0);
            if (objectColors.find(key) == objectColors.end())
                objectColors[key] = baseOfEntry(entry, bases);
        }
    }
    auto recorded = [this](const TclObject& descriptor, const TclObject& specification,
                           TclObject& color) {
        auto found = colorMap.find(pairOf(descriptor, specification));
        if (found == colorMap.end()) return false;
        color = found->second;
        return true;
    };

    TclObject result;
    result.makeEmptyList();
    TclObject sides = getListFromModel(this, SimulationDirectoryWithLineStyleList);
    for (int s = 0; s < sides.getElementCount(); ++s) {
        TclObject side = sides.getElement(s);
        TclObject specification = side.getElement(0);
        String style = textOf(side.getElement(1));
        TclObject descriptors = getListFromModel(this, DescriptorList);
        for (int i = 0; i < descriptors.getElementCount(); ++i) {
            TclObject descriptor = descriptors.getElement(i);
            TclList key = pairOf(descriptor, specification);
            auto kept = previous.find(key);
            if (kept != previous.end()) {
                result << kept->second;
                colorMap[key] = kept->second.getElement(3);
                continue;
            }
            // A monitor and its "(unused)" form share one colour.
            TclObject color;
            if (!recorded(
                    AnalogDatabase::convertRegularMonitorToUnusedMonitorDescriptor(descriptor),
                    specification, color) &&
                !recorded(
                    AnalogDatabase::convertUnusedMonitorToRegularMonitorDescriptor(descriptor),
                    specification, color)) {
                // The object's colour on the other side, else a new one.
                TclList object;
                object << descriptor;
                auto known = objectColors.find(object);
                if (known == objectColors.end())
                    known = objectColors.emplace(object, nextColor(this)).first;
                color = TclObject(
                    DescriptorDatabaseStyleAndColor::colorForStyle(textOf(known->second), style)
                        .c_str());
            }
            TclObject entry;
            entry << descriptor;
            for (int k = 0; k < side.getElementCount(); ++k) entry << side.getElement(k);
            entry << color;
            result << entry;
            colorMap[key] = color;
        }
    }
    result = result.unique_keep_right();

    styleMap.clear();
    for (int i = 0; i < result.getElementCount(); ++i) {
        TclObject entry = result.getElement(i);
        styleMap[pairOf(entry.getElement(0), entry.getElement(1))] = entry;
    }
    setListToModel(this, DescriptorDatabaseStyleAndColorList, result);
}

TclObject AnalysisWindow::getStyledEntry(const TclObject& descriptor,
                                         const String& specification) const {
    auto found = styleMap.find(pairOf(descriptor, TclObject(specification)));
    return found == styleMap.end() ? TclObject() : found->second;
}

// ---- Line requests -----------------------------------------------------------------------------

void AnalysisWindow::makeRequests() {
    databaseSet->clearData();
    TclObject sides = getListFromModel(this, SimulationDirectoryWithLineStyleList);
    TclObject descriptors = getListFromModel(this, DescriptorList);
    for (int s = 0; s < sides.getElementCount(); ++s) {
        String specification = textOf(sides.getElement(s).getElement(0));
        auto* wrapper = databaseSet->getAnalogDatabase(specification);
        AnalogDatabase* database = wrapper != nullptr ? wrapper->database : nullptr;
        if (database == nullptr) continue;
        auto add = [&](const TclObject& descriptor, std::initializer_list<int> kinds) {
            for (int kind : kinds)
                databaseSet->addAnalogLineDescriptor(specification, descriptor,
                                                     AnalogDatabaseLineKind(kind));
        };
        for (int i = 0; i < descriptors.getElementCount(); ++i) {
            TclObject d = descriptors.getElement(i);
            if (database->isSocketDescriptor(d)) {
                if (!AnalogDatabase::matchArbitrationMonitorDescriptor(d))
                    add(d, {10, 11, 17, 18, 14});
                add(d, {9, 12, 16});
                TclObject unused = unusedFormOf(d);
                if (!unused.isNull()) {
                    add(unused, {10, 11});
                } else {
                    TclObject monitors = database->getAllSocketMonitors(textOf(d));
                    for (int k = 0; k < monitors.getElementCount(); ++k) {
                        TclObject form = unusedFormOf(monitors.getElement(k));
                        if (!form.isNull()) add(form, {10, 11});
                    }
                }
            }
            if (database->isInstanceDescriptor(d)) {
                databaseSet->addAnalogLineDescriptor(AnalogLineDescriptor(
                    specification, d, analog_db::LinePowerAverage, analog_db::LinePowerDeviation));
                add(d, {3});
                for (const char* prefix : {"dynamic_power:", "clock_power:", "leakage_power:"})
                    add(TclObject(String(prefix) + d.getString("")), {1});
            }
            if (database->isAttributeDescriptor(d)) {
                if (AnalogDatabase::matchHitMissRatioDescriptor(d))
                    add(d, {19});
                else
                    add(d, {6, 8, 21});
            }
        }
    }
    setIntegerToModel(this, RequestRecomputeLines,
                      getIntegerFromModel(this, RequestRecomputeLines) + 1);
}

long double AnalysisWindow::getAverageValue(const String& specification,
                                            const TclObject& descriptor,
                                            AnalogDatabaseLineKind kind,
                                            AnalogDatabaseLineKind second) const {
    return databaseSet->getAverageValue(
        AnalogLineDescriptor(specification, descriptor, kind, second));
}

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2
