// The graph units of the analysis window and the lines each one shows (see
// GraphUnits.h and AnalysisWindow.h).
#include "ui/analysis/window/GraphUnits.h"

#include "analog_db/AnalogDatabase.h"
#include "analog_db/format/TreeHeaderTable.h"
#include "document/DocumentHolder.h"
#include "document/DocumentManager.h"
#include "ui/analog_wave/AnalogDatabaseSet.h"
#include "ui/analog_wave/DescriptorDatabaseStyleAndColor.h"
#include "ui/analysis/window/AnalysisWindow.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

using _jyx_telva_document::DocumentHolder;
using _jyx_telva_document::DocumentManager;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using analog_db::AnalogDatabase;
using analog_db::AnalogLineDescriptor;
using analog_wave::DescriptorDatabaseStyleAndColor;

namespace {

// The BLT area pattern of an unused monitor's line in a detailed graph.
const char kUnusedPattern[] = "::v2::ui::analysis::window::unused_pattern";

// The unit's line of one track: {run path, descriptor, kind[, second kind]}.
AnalogLineDescriptor lineOf(const AnalysisAnalogWave* unit, const String& specification,
                            const TclObject& descriptor) {
    // The kinds come from the unit's row, so a track has one main descriptor per unit: a
    // throughput row gives one kind, a power row its average plus its deviation. Drawing and
    // highlighting both build the descriptor here, which is why a highlighted pair finds the line
    // that was drawn for it.
    const GraphUnit& row = unit->getRow();
    return AnalogLineDescriptor(specification, descriptor, row.lineKind, row.secondLineKind);
}

// Whether the unit's track type takes the track at all (the first test of
// both the line display and the highlight): socket tracks for the overviews
// of sockets, instances for power, attributes for the attribute overviews,
// sockets that are no arbitration monitor for the detailed throughputs.
bool takesTrack(const AnalysisAnalogWave* unit, AnalogDatabase* database,
                const TclObject& descriptor) {
    // Arbitration monitors pass for the Sockets units even where the unit leaves out their line,
    // because drawsTrack decides that later and the peak overlay may still be wanted.
    switch (unit->getRow().track) {
        case GraphTrack::Sockets:
            return database->isSocketDescriptor(descriptor);
        case GraphTrack::Instances:
        case GraphTrack::SubInstances:
            return database->isInstanceDescriptor(descriptor);
        case GraphTrack::Attributes:
            return database->isAttributeDescriptor(descriptor);
        case GraphTrack::SocketMonitors:
            break;
    }
    // Reached only for SocketMonitors, which breaks out of the switch; the other tracks have
    // returned by then.
    return database->isSocketDescriptor(descriptor) &&
           !AnalogDatabase::matchArbitrationMonitorDescriptor(descriptor);
}

// Which attributes an attribute track's descriptor is: contention first.
GraphLines attributeLinesOf(const TclObject& descriptor) {
    // The order of the tests settles a descriptor that would match both: it counts as contention.
    // Each attribute thus falls into exactly one class and is drawn by one overview unit at most.
    if (AnalogDatabase::matchContentionAttributeDescriptor(descriptor))
        return GraphLines::ContentionAttributes;
    return AnalogDatabase::matchHitMissRatioDescriptor(descriptor) ? GraphLines::RatioAttributes
                                                                   : GraphLines::PlainAttributes;
}

String textOf(const TclObject& value) { return String(value.getString("")); }

}  // namespace

// ---- Creation -----------------------------------------------------------------------------------

void AnalysisWindow::createGraphicalUnits() {
    // Table order becomes the order of graphUnits, which the refreshes and getGraphUnits follow.
    for (const GraphUnit& row : kGraphUnits) createAnalogWave(row);
}

AnalysisAnalogWave* AnalysisWindow::createAnalogWave(const GraphUnit& row) {
    _jyx_telva_object::ObjRef<AnalysisAnalogWave> unit(
        new AnalysisAnalogWave(row, getModel(row.visibility)));
    // The unit is built before it is registered under its name and document type, so a lookup by
    // either one finds a finished unit.
    unit->doBuild(this);
    addName(String(row.documentName), row.documentType);
    addModel(row.documentType, new DocumentHolder(unit));
    graphUnits.emplace_back(static_cast<AnalysisAnalogWave*>(unit));
    return unit;
}

TclList AnalysisWindow::getGraphUnitList() {
    TclList list;
    list.makeEmptyList();
    // The five fields are read by position in the script library, so their order is a contract.
    // The latency row, for example, gives {DocumentTypeAnalysisLatency ShowLatency Latency ns
    // plain}.
    for (const GraphUnit& row : kGraphUnits)
        list << (TclList() << row.documentName << row.visibilityName << row.label << row.unit
                           << row.valueStyle);
    return list;
}

std::vector<AnalysisAnalogWave*> AnalysisWindow::getGraphUnits() const {
    std::vector<AnalysisAnalogWave*> live;
    // An entry can outlive its unit and then converts to null. The result holds plain pointers
    // that keep nothing alive, so use them at once rather than store them.
    for (const auto& unit : graphUnits)
        if (AnalysisAnalogWave* u = unit) live.push_back(u);
    return live;
}

// ---- The lines of a unit ------------------------------------------------------------------------

void AnalysisWindow::refreshGraphs() {
    // Every entry of the list in order; a dead one is passed as null.
    for (const auto& unit : graphUnits) refreshGraphs(static_cast<AnalysisAnalogWave*>(unit));
}

// Joins the inputs of the line refresh into one text and compares it with that of the last full
// refresh made here. If they match, the lines are left alone and only their order and the show
// list are updated. Anything new that refreshGraphs(unit) comes to depend on must be added to this
// text, or the view keeps outdated lines.
void AnalysisWindow::refreshGraphsForView() {
    // What refreshGraphs(unit) derives the lines from.
    std::string inputs;
    // The separator closes each text of variable length, so that "ab" followed by "c" cannot read
    // the same as "a" followed by "bc".
    for (const auto* list : {&DescriptorDatabaseStyleAndColorList, &AddedObjectsAccumulated})
        inputs += std::string(getListFromModel(this, *list).getString("")) + '\x1f';
    for (const auto* side : {&A_SimPath, &B_SimPath}) {
        String path = getStringFromModel(this, *side);
        inputs += std::string(path.isNull() ? "" : path.c_str()) + '\x1f';
    }
    // One character per flag, at a fixed position, so these need no separator.
    for (const auto* flag : {&A_SimOn, &B_SimOn, &ShowMaxValues, &ShowMinValues})
        inputs += getBooleanFromModel(this, *flag) ? '1' : '0';
    inputs += ' ' + std::to_string(databaseSet->getLinesGeneration());
    for (AnalogDatabase* database : databaseSet->getOpenDatabases()) {
        const auto* table = database->getTreeHeaderTable();
        analog_db::TreeHeaderTable::Stamp stamp =
            table != nullptr ? table->getStamp() : analog_db::TreeHeaderTable::Stamp{0, 0};
        // The dot and the leading space keep the numbers apart: stamps 1.23 and 12.3 would
        // otherwise both read 123. A database without a header table contributes 0.0.
        inputs += ' ' + std::to_string(stamp.table) + '.' + std::to_string(stamp.changes);
    }
    std::vector<AnalysisAnalogWave*> units = getGraphUnits();
    inputs += ' ' + std::to_string(units.size());
    if (inputs != refreshedGraphInputs) {
        refreshGraphs();
        // The order is kept only after the refresh has added and removed lines, so that later
        // calls with equal inputs restore the order of the current lines. The early return is
        // enough because refreshGraphs(unit) has already updated each show list.
        for (AnalysisAnalogWave* unit : units) unit->keepLineOrder();
        refreshedGraphInputs = inputs;
        return;
    }
    for (AnalysisAnalogWave* unit : units) {
        unit->restoreLineOrder();
        unit->updateShowList(*databaseSet);
    }
}

void AnalysisWindow::refreshGraphs(AnalysisAnalogWave* unit) {
    if (unit == nullptr) return;
    const GraphUnit& row = unit->getRow();
    TclObject styled = getListFromModel(this, DescriptorDatabaseStyleAndColorList);
    const int count = styled.getElementCount();
    // Starts with every line the unit has created. Each line that is still wanted is taken out
    // below, and whatever remains at the end is removed. An entry skipped by any continue
    // therefore loses its lines without further code.
    LineSet stale = unit->getCreatedLines();

    // The source of a detailed unit: the last entry of its side whose track
    // has socket monitors (throughput) or sub-instances (power).
    String sourceSpecification;
    TclObjectSet children;
    if (row.isDetailed()) {
        bool sideB = row.getSide() == 1;
        String sidePath =
            normalizeDatabaseSpecification(getStringFromModel(this, sideB ? B_SimPath : A_SimPath));
        bool sideOn = getBooleanFromModel(this, sideB ? B_SimOn : A_SimOn);
        bool throughput = row.track == GraphTrack::SocketMonitors;
        TclObject source;
        source.makeEmptyList();
        // Runs backwards so that the last fitting entry of the side wins. With the side switched
        // off the loop never starts: source and children stay empty, the main loop skips every
        // track, and all the unit's lines are removed.
        for (int i = count - 1; i >= 0 && sideOn; --i) {
            TclObject entry = styled.getElement(i);
            TclObject descriptor = entry.getElement(0);
            String specification = textOf(entry.getElement(1));
            AnalogDatabase* database = databaseSet->getDatabase(specification);
            // The test for an empty path keeps a side without a run from matching an entry without
            // one.
            if (database == nullptr || specification.isEmpty() || specification != sidePath)
                continue;
            bool fits = throughput
                            ? database->isSocketDescriptor(descriptor) &&
                                  !AnalogDatabase::matchArbitrationMonitorDescriptor(descriptor)
                            : database->isInstanceDescriptor(descriptor);
            if (!fits) continue;
            String text = textOf(descriptor);
            TclObject found = throughput ? database->getAllSocketMonitors(text)
                                         : database->getAllSubInstances(text);
            int n = found.getElementCount();
            // An entry without monitors or sub-instances is passed over for an earlier one. With
            // entries S1 (three monitors) and S2 (none) on the same side, the source is S1.
            if (n == 0) continue;
            source = entry;
            sourceSpecification = specification;
            for (int k = 0; k < n; ++k) children.insert(found.getElement(k));
            break;
        }
        // Written even when no source was found, so that the empty list replaces the previous
        // source.
        setListToModel(unit, DescriptorDatabaseStyleAndColorVar, source);
    }

    bool showMax = getBooleanFromModel(this, ShowMaxValues);
    bool showMin = getBooleanFromModel(this, ShowMinValues);
    // Once set, these stay set for the rest of the loop and lift the shownObjects test below. In a
    // Sockets unit this covers the arbitration monitor itself and the entries after it, so the
    // order of the list matters; in the contention unit it covers every entry that gets that far.
    bool arbitrationSeen = false;
    bool contentionSeen = false;
    for (int i = 0; i < count; ++i) {
        TclObject entry = styled.getElement(i);
        TclObject descriptor = entry.getElement(0);
        String specification = textOf(entry.getElement(1));
        AnalogDatabase* database = databaseSet->getDatabase(specification);
        if (database == nullptr || !takesTrack(unit, database, descriptor)) continue;
        bool arbitration = AnalogDatabase::matchArbitrationMonitorDescriptor(descriptor);
        if (row.track == GraphTrack::Sockets) arbitrationSeen = arbitrationSeen || arbitration;
        if (row.track == GraphTrack::Attributes) {
            GraphLines lines = attributeLinesOf(descriptor);
            // Attribute classes must be separated here, since drawsTrack only tells arbitration
            // monitors from other tracks and would accept any attribute.
            if (lines != row.lines) continue;
            if (lines == GraphLines::ContentionAttributes) contentionSeen = true;
        }
        bool unused = AnalogDatabase::matchUnusedMonitorDescriptor(descriptor);
        if (row.isDetailed()) {
            // The path is compared as well as the descriptor because the same descriptor can occur
            // in the runs of both sides.
            if (sourceSpecification.isNull() || specification != sourceSpecification ||
                children.find(descriptor) == children.end())
                continue;
        } else {
            // Overviews leave unused monitors out, while a detailed unit draws them with a pattern
            // of their own.
            if (unused) continue;
            if (shownObjects.find(descriptor) == shownObjects.end() && !arbitrationSeen &&
                !contentionSeen)
                continue;
        }
        // The style of a line the unit draws.
        String color = textOf(entry.getElement(3));
        DescriptorDatabaseStyleAndColor styled(entry);
        String label = styled.getLegendLabel();
        TclList style;
        style << "-symbol"
              << "none"
              << "-color" << color.c_str() << "-label" << label.c_str();
        // Side B's lines dashed: the runs differ even in one colour.
        if (styled.isSecondSide())
            style << "-dashes" << DescriptorDatabaseStyleAndColor::kSecondSideDashes;
        if (row.isDetailed())
            style << "-areapattern" << (unused ? kUnusedPattern : "solid") << "-areaforeground"
                  << color.c_str();
        AnalogLineDescriptor line = lineOf(unit, specification, descriptor);
        // A track that is taken but not drawn still goes on to the overlays: the data throughput
        // unit skips an arbitration monitor's rate line but can show its peak.
        if (row.drawsTrack(arbitration)) unit->addLine(*databaseSet, line, style);
        stale.erase(line);
        // With the switch off, an overlay drawn earlier is not taken out of stale, so the removal
        // below clears it.
        if (showMax) showMaxValues(unit, specification, descriptor, color, label, stale);
        if (showMin) showMinValues(unit, specification, descriptor, color, label, stale);
    }
    for (const TclList& line : stale) unit->removeLine(AnalogLineDescriptor(line));
    unit->updateShowList(*databaseSet);
}

void AnalysisWindow::showMaxValues(AnalysisAnalogWave* unit, const String& specification,
                                   const TclObject& descriptor, const String& color,
                                   const String& label, LineSet& stale) {
    if (unit == nullptr) return;
    const GraphUnit& row = unit->getRow();
    if (row.maximumKind == analog_db::LineNone) return;
    // The latency row sets maximumWithLinesOnly, so an arbitration monitor gets no overlay there;
    // the throughput overviews do not set it and show the monitor's peak.
    if (row.maximumWithLinesOnly &&
        !row.drawsTrack(AnalogDatabase::matchArbitrationMonitorDescriptor(descriptor)))
        return;
    TclList style;
    style << "-symbol"
          << "none"
          << "-color" << color.c_str() << "-dashes"
          << "5"
          << "-label" << (label + " max").c_str();
    // The overlay's own kind makes it a separate line from the main one, so it has to be taken out
    // of stale separately.
    AnalogLineDescriptor line(specification, descriptor, row.maximumKind);
    unit->addLine(*databaseSet, line, style);
    stale.erase(line);
}

void AnalysisWindow::showMinValues(AnalysisAnalogWave* unit, const String& specification,
                                   const TclObject& descriptor, const String& color,
                                   const String& label, LineSet& stale) {
    // Only the plain attribute and contention rows have a minimum kind. Their tracks were already
    // sorted by class in refreshGraphs, so no drawsTrack test is needed.
    if (unit == nullptr || unit->getRow().minimumKind == analog_db::LineNone) return;
    TclList style;
    style << "-symbol"
          << "diamond"
          << "-color" << color.c_str() << "-dashes"
          << "8"
          << "-label" << (label + " min").c_str();
    AnalogLineDescriptor line(specification, descriptor, unit->getRow().minimumKind);
    unit->addLine(*databaseSet, line, style);
    stale.erase(line);
}

// ---- Highlighting -------------------------------------------------------------------------------

void AnalysisWindow::activateLines(const TclList& pairs) {
    for (AnalysisAnalogWave* unit : getGraphUnits()) activateLines(unit, pairs);
}

void AnalysisWindow::activateLines(AnalysisAnalogWave* unit, const TclList& pairs) {
    if (unit == nullptr) return;
    // Works like the line refresh: lines active before and not named by the pairs are deactivated
    // at the end, so an empty list clears the highlight. Only main lines are activated, as lineOf
    // never yields an overlay's kind.
    LineSet stale = unit->getActiveLines();
    int n = pairs.getElementCount();
    for (int i = 0; i < n; ++i) {
        TclObject pair = pairs.getElement(i);
        String specification = textOf(pair.getElement(0));
        TclObject descriptor = pair.getElement(1);
        AnalogDatabase* database = databaseSet->getDatabase(specification);
        if (database == nullptr || !takesTrack(unit, database, descriptor)) continue;
        AnalogLineDescriptor line = lineOf(unit, specification, descriptor);
        unit->activateLine(line);
        stale.erase(line);
    }
    for (const TclList& line : stale) unit->deactivateLine(AnalogLineDescriptor(line));
    unit->updateShowList(*databaseSet);
}

// ---- Y axes and colours -------------------------------------------------------------------------

void AnalysisWindow::applyAutoZoomY(AnalogWave* unit) {
    if (unit != nullptr) DocumentManager::runCommand(unit, AnalogWave::AutoZoomY::ID);
}

void AnalysisWindow::autoZoomAllGraphs() {
    for (AnalysisAnalogWave* unit : getGraphUnits()) applyAutoZoomY(unit);
}

const TclList& AnalysisWindow::getColorList() {
    // Built on the first call and never deleted, so the returned reference stays valid until the
    // program ends.
    static const TclList* colors = [] {
        auto* list = new TclList();
        list->makeEmptyList();
        // Ordered so that neighbours differ clearly (by more than 90 in
        // CIELAB, two apart by more than 55): objects added one after
        // another never look alike.
        for (const char* color : {"red", "darkgreen", "blue", "IndianRed1", "#007f7f", "navy",
                                  "brown", "#00c1c1", "#40005e", "#1c921f", "chocolate1", "purple",
                                  "#416831", "#4800ff", "#7f0037", "#00bf36", "#f60fc3", "gray27"})
            *list << color;
        return list;
    }();
    return *colors;
}

TclObject AnalysisWindow::nextColor(Document* document) {
    const TclList& colors = getColorList();
    int index = getIntegerFromModel(document, ColorIndex);
    // The stored index is the next one to use and may equal the list's length, so it is wrapped on
    // reading. With 18 colours, a stored 17 yields the last and stores 18; the next call starts
    // again at 0 and stores 1. Each document has its own count.
    if (index < 0 || index >= colors.getElementCount()) index = 0;
    setIntegerToModel(document, ColorIndex, index + 1);
    return colors.getElement(index);
}

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2
