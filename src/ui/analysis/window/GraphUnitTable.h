// The graph units of an analysis window, one row each: the one list of them.
// Everything else that names the units derives from kGraphUnits:
//
//   what                                      where
//   the unit documents, in this order         AnalysisWindow::createGraphicalUnits
//   their Show flags (storable, initially 0)  AnalysisWindow::createOwnVariables
//   the flags that mark the window dirty      createLinks (Links.cc)
//   the report table that follows the flags   UpdateShownReportTableLink (Links.cc)
//   the flags a duplicated window copies      DuplicateWindowCommand (Sessions.cc)
//   the units and report table adding an      addObjects (Objects.cc)
//   object shows
//   the lines each unit draws                 refreshGraphs, showMaxValues,
//                                             showMinValues (GraphUnits.cc)
//   the view's graphs, View menu and titles   "GraphUnitList", a constant list of
//                                             {document Show label unit style},
//                                             read by the script library's view
//                                             (::v2::ui::analysis::window::units)
//
// A new unit is a new row here, with its document type and Show flag
// declared in Interfaces.h; tests/ui/analysis/window.test walks the table
// (test::window graphUnits) and checks each row in every place above.
//
// The columns:
//   documentType, documentName   the unit's document type and its name (the
//                                unit's name in "GraphUnitList" and in the
//                                window's sub-document names)
//   visibility, visibilityName   its Show flag
//   track                        which tracks it takes (GraphTrack)
//   source                       the lines of many objects, or of the source
//                                of side A or B (a detailed unit)
//   lines                        which of those tracks it draws (GraphLines)
//   lineKind, secondLineKind     the kinds of its line descriptors (the second
//                                appended when not LineNone)
//   maximumKind                  the kind of the "max" overlay ("ShowMaxValues");
//                                LineNone: none
//   maximumWithLinesOnly         the overlay only on tracks whose line the unit
//                                draws; otherwise on every track it takes (the
//                                rate units show the peak of an arbitration
//                                monitor whose rate line they leave out)
//   minimumKind                  the kind of the "min" overlay ("ShowMinValues")
//   reportGroup                  the report table its flag keeps on view
//                                ("CurrentReportTable")
//   shownBy                      the kind of object whose adding shows the
//                                unit (AnalysisWindow::addObjects, Objects.cc;
//                                AddedObject::Never: adding shows it for none)
//   label, unit, valueStyle      the graph's title, the unit of its values and
//                                how its value labels are formatted ("bytes",
//                                "transactions" or "plain"; see
//                                AnalysisWindow::formatAxisLabel)
//
// The table is a compile-time constant; the rows refer to the identifiers
// of Interfaces.h, which are numbered on first use (main thread only).
#ifndef UI_ANALYSIS_WINDOW_GRAPHUNITTABLE_H
#define UI_ANALYSIS_WINDOW_GRAPHUNITTABLE_H

#include <cstddef>

#include "analog_db/read/LineKind.h"
#include "ui/analog_wave/GraphSource.h"
#include "ui/analysis/window/Interfaces.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

// The tracks a unit takes.
enum class GraphTrack {
    Sockets,         // socket tracks
    Instances,       // power instance tracks
    Attributes,      // attribute tracks
    SocketMonitors,  // the socket monitors of one socket (no arbitration monitor)
    SubInstances,    // the sub-instances of one instance
};

// Whose lines a unit shows: many objects', or one source's on one side.
enum class GraphSource { Many, SideA, SideB };

// Which of its tracks a unit draws.
enum class GraphLines {
    Monitors,              // all but arbitration monitors
    ArbitrationMonitors,   // arbitration monitors only
    PlainAttributes,       // attributes that are neither contention nor hit/miss ratio
    ContentionAttributes,  // contention attributes
    RatioAttributes,       // hit/miss ratios
};

// The report table a unit's Show flag keeps on view.
enum class ReportGroup { Sockets, Power, Attributes };

// The kinds of object that adding to the window shows a unit for.
enum class AddedObject {
    Never,                // no kind of added object shows the unit
    Socket,               // a socket, or a monitor other than an arbitration monitor
    ArbitrationMonitor,   // an arbitration monitor or folder
    Instance,             // a power instance (shown only while no power unit is)
    PlainAttribute,       // an attribute that is neither contention nor ratio
    ContentionAttribute,  // a contention attribute or folder
    RatioAttribute,       // a hit/miss ratio
};

struct GraphUnit {
    const Interfaces::DocumentTypeID& documentType;
    const char* documentName;
    const _jyx_telva_object::ModelID<Interfaces::BooleanVariableModel>& visibility;
    const char* visibilityName;
    GraphTrack track;
    GraphSource source;
    GraphLines lines;
    analog_db::AnalogDatabaseLineKind lineKind;
    analog_db::AnalogDatabaseLineKind secondLineKind;
    analog_db::AnalogDatabaseLineKind maximumKind;
    bool maximumWithLinesOnly;
    analog_db::AnalogDatabaseLineKind minimumKind;
    ReportGroup reportGroup;
    AddedObject shownBy;
    const char* label;
    const char* unit;
    const char* valueStyle;

    constexpr bool isDetailed() const { return source != GraphSource::Many; }
    // The side a detailed unit follows: 0 for A, 1 for B.
    constexpr int getSide() const { return source == GraphSource::SideB ? 1 : 0; }
    constexpr analog_wave::HasSource getHasSource() const {
        return isDetailed() ? analog_wave::WithSource : analog_wave::WithoutSource;
    }
    // Whether the unit draws the line of a track it takes (an arbitration
    // monitor's or another's).
    constexpr bool drawsTrack(bool arbitrationMonitor) const {
        return lines == GraphLines::ArbitrationMonitors ? arbitrationMonitor : !arbitrationMonitor;
    }
};

// The report table of a group, as "CurrentReportTable" names it.
constexpr const char* reportTableName(ReportGroup group) {
    return group == ReportGroup::Sockets ? "sockets"
           : group == ReportGroup::Power ? "power"
                                         : "attributes";
}

// The units in creation order (the window's list, the view's order).
// clang-format off
inline constexpr GraphUnit kGraphUnits[] = {
    {Interfaces::DocumentTypeAnalysisThroughputData, "DocumentTypeAnalysisThroughputData",
     Interfaces::ShowThroughputData, "ShowThroughputData",
     GraphTrack::Sockets, GraphSource::Many, GraphLines::Monitors,
     analog_db::LineDataThroughput, analog_db::LineNone, analog_db::LinePeakDataThroughput, false, analog_db::LineNone,
     ReportGroup::Sockets, AddedObject::Socket, "Data throughput", "bytes/\u00b5s", "bytes"},
    {Interfaces::DocumentTypeAnalysisThroughputDataDetailed1, "DocumentTypeAnalysisThroughputDataDetailed1",
     Interfaces::ShowThroughputDataDetailed1, "ShowThroughputDataDetailed1",
     GraphTrack::SocketMonitors, GraphSource::SideA, GraphLines::Monitors,
     analog_db::LineDataThroughput, analog_db::LineNone, analog_db::LineNone, false, analog_db::LineNone,
     ReportGroup::Sockets, AddedObject::Never, "Data throughput, detail A", "bytes/\u00b5s", "bytes"},
    {Interfaces::DocumentTypeAnalysisThroughputDataDetailed2, "DocumentTypeAnalysisThroughputDataDetailed2",
     Interfaces::ShowThroughputDataDetailed2, "ShowThroughputDataDetailed2",
     GraphTrack::SocketMonitors, GraphSource::SideB, GraphLines::Monitors,
     analog_db::LineDataThroughput, analog_db::LineNone, analog_db::LineNone, false, analog_db::LineNone,
     ReportGroup::Sockets, AddedObject::Never, "Data throughput, detail B", "bytes/\u00b5s", "bytes"},
    {Interfaces::DocumentTypeAnalysisThroughputTransactions, "DocumentTypeAnalysisThroughputTransactions",
     Interfaces::ShowThroughputTransactions, "ShowThroughputTransactions",
     GraphTrack::Sockets, GraphSource::Many, GraphLines::Monitors,
     analog_db::LineTransactionThroughput, analog_db::LineNone, analog_db::LinePeakTransactionThroughput, false, analog_db::LineNone,
     ReportGroup::Sockets, AddedObject::Never, "Transaction throughput", "trans/\u00b5s", "transactions"},
    {Interfaces::DocumentTypeAnalysisThroughputTransactionsDetailed1, "DocumentTypeAnalysisThroughputTransactionsDetailed1",
     Interfaces::ShowThroughputTransactionsDetailed1, "ShowThroughputTransactionsDetailed1",
     GraphTrack::SocketMonitors, GraphSource::SideA, GraphLines::Monitors,
     analog_db::LineTransactionThroughput, analog_db::LineNone, analog_db::LineNone, false, analog_db::LineNone,
     ReportGroup::Sockets, AddedObject::Never, "Transaction throughput, detail A", "trans/\u00b5s", "transactions"},
    {Interfaces::DocumentTypeAnalysisThroughputTransactionsDetailed2, "DocumentTypeAnalysisThroughputTransactionsDetailed2",
     Interfaces::ShowThroughputTransactionsDetailed2, "ShowThroughputTransactionsDetailed2",
     GraphTrack::SocketMonitors, GraphSource::SideB, GraphLines::Monitors,
     analog_db::LineTransactionThroughput, analog_db::LineNone, analog_db::LineNone, false, analog_db::LineNone,
     ReportGroup::Sockets, AddedObject::Never, "Transaction throughput, detail B", "trans/\u00b5s", "transactions"},
    {Interfaces::DocumentTypeAnalysisLatency, "DocumentTypeAnalysisLatency",
     Interfaces::ShowLatency, "ShowLatency",
     GraphTrack::Sockets, GraphSource::Many, GraphLines::Monitors,
     analog_db::LineLatency, analog_db::LineNone, analog_db::LineMaximumLatency, true, analog_db::LineNone,
     ReportGroup::Sockets, AddedObject::Never, "Latency", "ns", "plain"},
    {Interfaces::DocumentTypeAnalysisUtilization, "DocumentTypeAnalysisUtilization",
     Interfaces::ShowUtilization, "ShowUtilization",
     GraphTrack::Sockets, GraphSource::Many, GraphLines::Monitors,
     analog_db::LineUtilization, analog_db::LineNone, analog_db::LineNone, false, analog_db::LineNone,
     ReportGroup::Sockets, AddedObject::Never, "Utilization", "%", "plain"},
    {Interfaces::DocumentTypeAnalysisArbitration, "DocumentTypeAnalysisArbitration",
     Interfaces::ShowArbitration, "ShowArbitration",
     GraphTrack::Sockets, GraphSource::Many, GraphLines::ArbitrationMonitors,
     analog_db::LineLatency, analog_db::LineNone, analog_db::LineMaximumLatency, true, analog_db::LineNone,
     ReportGroup::Sockets, AddedObject::ArbitrationMonitor, "Arbitration", "ns", "plain"},
    {Interfaces::DocumentTypeAnalysisPower, "DocumentTypeAnalysisPower",
     Interfaces::ShowPower, "ShowPower",
     GraphTrack::Instances, GraphSource::Many, GraphLines::Monitors,
     analog_db::LinePowerAverage, analog_db::LinePowerDeviation, analog_db::LinePowerMaximum, false, analog_db::LineNone,
     ReportGroup::Power, AddedObject::Instance, "Power", "mW", "plain"},
    {Interfaces::DocumentTypeAnalysisPowerDetailed1, "DocumentTypeAnalysisPowerDetailed1",
     Interfaces::ShowPowerDetailed1, "ShowPowerDetailed1",
     GraphTrack::SubInstances, GraphSource::SideA, GraphLines::Monitors,
     analog_db::LinePowerAverage, analog_db::LinePowerDeviation, analog_db::LineNone, false, analog_db::LineNone,
     ReportGroup::Power, AddedObject::Never, "Power, detail A", "mW", "plain"},
    {Interfaces::DocumentTypeAnalysisPowerDetailed2, "DocumentTypeAnalysisPowerDetailed2",
     Interfaces::ShowPowerDetailed2, "ShowPowerDetailed2",
     GraphTrack::SubInstances, GraphSource::SideB, GraphLines::Monitors,
     analog_db::LinePowerAverage, analog_db::LinePowerDeviation, analog_db::LineNone, false, analog_db::LineNone,
     ReportGroup::Power, AddedObject::Never, "Power, detail B", "mW", "plain"},
    {Interfaces::DocumentTypeAnalysisAttribute, "DocumentTypeAnalysisAttribute",
     Interfaces::ShowAttribute, "ShowAttribute",
     GraphTrack::Attributes, GraphSource::Many, GraphLines::PlainAttributes,
     analog_db::LineAttributeAverage, analog_db::LineNone, analog_db::LineAttributeMaximum, false, analog_db::LineAttributeMinimum,
     ReportGroup::Attributes, AddedObject::PlainAttribute, "Attributes", "", "plain"},
    {Interfaces::DocumentTypeAnalysisContention, "DocumentTypeAnalysisContention",
     Interfaces::ShowContention, "ShowContention",
     GraphTrack::Attributes, GraphSource::Many, GraphLines::ContentionAttributes,
     analog_db::LineAttributeAverage, analog_db::LineNone, analog_db::LineAttributeMaximum, false, analog_db::LineAttributeMinimum,
     ReportGroup::Sockets, AddedObject::ContentionAttribute, "Contention", "", "plain"},
    {Interfaces::DocumentTypeAnalysisRatio, "DocumentTypeAnalysisRatio",
     Interfaces::ShowHitMissRatio, "ShowHitMissRatio",
     GraphTrack::Attributes, GraphSource::Many, GraphLines::RatioAttributes,
     analog_db::LineRatioPercent, analog_db::LineNone, analog_db::LineNone, false, analog_db::LineNone,
     ReportGroup::Attributes, AddedObject::RatioAttribute, "Cache hit/miss ratio", "%", "plain"},
};
// clang-format on

namespace impl {
// A detailed unit takes the monitors or sub-instances of its source, and
// only a detailed unit has a source.
constexpr bool sourcesFitTracks() {
    for (const GraphUnit& row : kGraphUnits) {
        bool detailTrack =
            row.track == GraphTrack::SocketMonitors || row.track == GraphTrack::SubInstances;
        if (detailTrack != row.isDetailed()) return false;
    }
    return true;
}
static_assert(sourcesFitTracks(), "a detailed unit's track is its source's monitors or parts");
}  // namespace impl

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALYSIS_WINDOW_GRAPHUNITTABLE_H
