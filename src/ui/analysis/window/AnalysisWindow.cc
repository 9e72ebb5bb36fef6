// The analysis window's construction, build steps and destruction (see
// AnalysisWindow.h).
#include "ui/analysis/window/AnalysisWindow.h"

#include <tcl.h>

#include <cstring>

#include "analog_db/tree/Interfaces.h"
#include "analysis_interface/AnalysisInterface.h"
#include "document/DocumentManager.h"
#include "document/tcl/StandardCommands.h"
#include "tcl/TclList.h"
#include "ui/analog_wave/AnalogDatabaseSet.h"
#include "ui/analysis/window/Commands.h"
#include "ui/analysis/window/GraphUnitTable.h"
#include "ui/analysis/window/GraphUnits.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

using _jyx_telva_document::DocumentManager;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using analysis_interface::AnalysisInterface;

// Builds the window's variables, tables and graph units step by step, opens its view, and later
// takes the window down again. The build steps rely on their order: variables exist before they
// are written, and the view is created after the model it binds to. Two flags span the life of the
// window: dirtyTracking stays off until postBuild has raised its requests, and holdsItself pairs
// the lock taken there with the unlock in destroy.
unsigned AnalysisWindow::m_windowIndex = 0;

AnalysisWindow::AnalysisWindow(const String& specification)
    : Document(DocumentTypeNewAnalysisWindow, "DocumentTypeNewAnalysisWindow"),
      BaseDocumentBuilder(this),
      specification(specification),
      previousResolution(0),
      previousResolutionKnown(false),
      historyArmed(false),
      viewRequestPending(false),
      databaseSet(new AnalogDatabaseSet()),
      dirtyTracking(false),
      standAlone(false),
      summaryTimeComparedOnce(false),
      holdsItself(false) {
    buildDocumentWorkspace();
    // Neither destroy nor the destructor lowers the count, so a number is not reused after a
    // window closes: the first window is built with 1, the second with 2.
    ++m_windowIndex;
}

// Defined here because deleting the database set through its unique_ptr needs the complete class,
// which the header only forward-declares.
AnalysisWindow::~AnalysisWindow() {}

// ---- Build steps --------------------------------------------------------------------------------

void AnalysisWindow::createVariables() {
    BaseDocumentBuilder::createVariables();
    addTclLongLongVariable(LongViewStartTime, "LongViewStartTime", 0);
    addTclLongLongVariable(LongViewEndTime, "LongViewEndTime", 0);
    // This default must agree with the text default of ViewIntervalTimeStr: 10000000 ticks of 1000
    // fs are 10^10 fs, which is 10 us.
    addTclLongLongVariable(LongViewIntervalTime, "LongViewIntervalTime", 10000000);
    addTclDoubleVariable(ViewTimeResolution, "ViewTimeResolution", 1000);
    addTclLongLongVariable(TotalRuntimeInViewResolution, "TotalRuntimeInViewResolution", 0);
    addTclStringVariable(DefaultTimeUnit, "DefaultTimeUnit", "ns");
    // The requests are counters, not flags: adding one always changes the value, so a request can
    // be raised again without a reset in between.
    addTclIntegerVariable(RequestReloadSummaryView, "RequestReloadSummaryView", 0);
    addTclIntegerVariable(RequestReloadLocalViews, "RequestReloadLocalViews", 0);
    addTclIntegerVariable(RequestRecomputeLines, "RequestRecomputeLines", 0);
    addTclIntegerVariable(ViewNumberOfPoints, "ViewNumberOfPoints", 300);
    // The view texts are storable and the long values above are not: a session keeps the texts,
    // and the long values are worked out from them again.
    addStorableTclStringVariable(ViewStartTimeStr, "ViewStartTimeStr", "");
    addStorableTclStringVariable(ViewEndTimeStr, "ViewEndTimeStr", "");
    addStorableTclStringVariable(ViewIntervalTimeStr, "ViewIntervalTimeStr", "10 us");
    addTclStringVariable(TotalRuntimeStr, "TotalRuntimeStr", "");
    TclObject empty;
    empty.makeEmptyList();
    addStorableTclListVariable(SimulationDirectoryWithLineStyleList,
                               "SimulationDirectoryWithLineStyleList", empty);
    addStorableTclListVariable(DescriptorList, "DescriptorList", empty);
    addStorableTclListVariable(DescriptorDatabaseStyleAndColorList,
                               "DescriptorDatabaseStyleAndColorList", empty);
    addStorableTclListVariable(AddedObjectsAccumulated, "AddedObjectsAccumulated", empty);
    addTclArrayVariable(analog_db::tree::Interfaces::SummaryData, "SummaryData");
    addTclListVariable(analog_db::tree::Interfaces::SummaryGaps, "SummaryGaps", empty);
}

void AnalysisWindow::createOwnVariables() {
    BaseDocumentBuilder::createOwnVariables();
    createReportTables();
    createSummaryTables();
    addTclStringVariable(LastCommandResult, "LastCommandResult", "");
    const char* whole = specification.isNull() ? "" : specification.c_str();
    // Side A starts with the whole text, so the splitting below needs to write only where that
    // default is wrong.
    addStorableTclStringVariable(A_SimPath, "A_SimPath", whole);
    addStorableTclStringVariable(B_SimPath, "B_SimPath", "");
    addStorableTclBooleanVariable(A_SimOn, "A_SimOn", true);
    addStorableTclBooleanVariable(B_SimOn, "B_SimOn", false);
    addTclStringVariable(A_SimMessage, "A_SimMessage", "");
    addTclStringVariable(B_SimMessage, "B_SimMessage", "");
    // Two directories arrive as one list (further elements are ignored); a
    // text that is no list stays whole on side A, and so does one element,
    // unless the text is that element in list quoting ("{/runs/my run}").
    TclObject sides(whole);
    // For "/runs/a /runs/b" the count is 2: A_SimPath becomes /runs/a, B_SimPath becomes /runs/b
    // and side B is switched on. A_SimOn is already true. These writes need the side variables
    // added above.
    int count = sides.getElementCount();
    if (count > 1) {
        setStringToModel(this, A_SimPath, sides.getElement(0).getString(""));
        setStringToModel(this, B_SimPath, sides.getElement(1).getString(""));
        setBooleanToModel(this, B_SimOn, true);
    } else if (count == 1) {
        TclObject only = sides.getElement(0);
        TclList quoted;
        quoted << only;
        // Quoting the element again shows whether the text was just that element in list form.
        // "{/runs/my run}" passes both tests and is stored as "/runs/my run". "/runs/a" equals its
        // own element, so nothing is written. A text with extra blanks around the path fails the
        // first test and stays as given.
        if (std::strcmp(quoted.getString(), whole) == 0 &&
            std::strcmp(only.getString(), whole) != 0)
            setStringToModel(this, A_SimPath, only.getString());
    }
    // The Show flags must exist before createGraphicalUnits at the end of this step, because each
    // unit's visibility follows its flag.
    for (const GraphUnit& row : kGraphUnits)
        addStorableTclBooleanVariable(row.visibility, row.visibilityName, false);
    const struct {
        const ModelID<BooleanVariableModel>& id;
        const char* name;
        bool initial;
    } flags[] = {
        {ShowMaxValues, "ShowMaxValues", false},  {ShowMinValues, "ShowMinValues", false},
        {ShowDesignTree, "ShowDesignTree", true}, {ShowGraphsView, "ShowGraphsView", true},
        {ShowReportView, "ShowReportView", true},
    };
    for (const auto& flag : flags) addStorableTclBooleanVariable(flag.id, flag.name, flag.initial);
    addStorableTclStringVariable(SessionPath, "SessionPath", "");
    addTclStringVariable(StatusText, "StatusText", "");
    addTclStringVariable(ZoomNote, "ZoomNote", "");
    addStorableTclIntegerVariable(ColorIndex, "ColorIndex", 0);
    addStorableTclStringVariable(CurrentTree, "CurrentTree", "");
    addStorableTclStringVariable(CurrentReportTable, "CurrentReportTable", "");
    addStorableTclStringVariable(CurrentSummaryTable, "CurrentSummaryTable", "");
    addTclBooleanVariable(IsDirty, "IsDirty", false);
    createGraphicalUnits();
}

void AnalysisWindow::createConstants() {
    BaseDocumentBuilder::createConstants();
    // HelpTopic is set here, not added, so it must already exist when this line runs.
    setStringToModel(this, HelpTopic, "TELVA_HELP_ANALYSIS");
    addTclListVariable(GraphUnitList, "GraphUnitList", getGraphUnitList());
}

void AnalysisWindow::postBuild() {
    BaseDocumentBuilder::postBuild();
    TclList view;
    view << "::UI::create_view"
         << "::v2::ui::analysis::window::AnalysisWindow" << getID();
    // An error from the script library leaves postBuild here, so the requests are not raised,
    // dirty tracking stays off and the window takes no hold on itself.
    view.eval();
    // The requests are deferred: the tables, graphs and lines follow at the
    // next discharge, after the build has returned.
    for (const auto* request :
         {&RequestReloadSummaryView, &RequestReloadLocalViews, &RequestRecomputeLines})
        setIntegerToModel(this, *request, getIntegerFromModel(this, *request) + 1);
    // Switched on after the writes of the build, so that a new window does not start out marked as
    // changed.
    dirtyTracking = true;
    // The flag keeps the hold single, matching the single unlock in destroy.
    if (!holdsItself) {
        lockObject();
        holdsItself = true;
    }
    AnalysisInterface::singleton()->requestUpdateAnalysisWindowList();
}

// ---- Destruction --------------------------------------------------------------------------------

void AnalysisWindow::destroy() {
    // Kept alive to the end of this call, whatever the commands release.
    _jyx_telva_object::ObjRef<AnalysisWindow> self(this);
    // The objects are removed while the database set is still filled; it is cleared after both
    // commands.
    DocumentManager::runCommand(this, RemoveAllObjectsCommand::ID);
    DocumentManager::runCommand(this, _jyx_telva_document::tcl::DestroyCommand::ID);
    // Cleared explicitly, because other references may keep the window object, and with it the
    // set, alive after this call.
    databaseSet->clear();
    AnalysisInterface* analysis = AnalysisInterface::singleton();
    // An empty path means that the side has no registration. Both paths are emptied afterwards, so
    // a repeated call does not unregister them twice.
    if (!registeredPathA.isEmpty()) analysis->unregisterAnalysisWindow(registeredPathA);
    if (!registeredPathB.isEmpty()) analysis->unregisterAnalysisWindow(registeredPathB);
    registeredPathA = String();
    registeredPathB = String();
    analysis->requestUpdateAnalysisWindowList();
    TclList find;
    find << "itcl::find"
         << "obj"
         << "-class"
         << "::v2::ui::analysis::window::AnalysisWindow";
    // The search runs after DestroyCommand, so a view which that command deleted is no longer
    // counted. A null result counts as no views.
    TclObject views = find.eval();
    int remaining = views.isNull() ? 0 : views.getElementCount();
    if (holdsItself) {
        // Cleared before the unlock, so a nested or repeated call cannot release the hold twice.
        // The local reference keeps the members readable for the test that follows.
        holdsItself = false;
        unlockObject();
    }
    // Tcl_Exit does not return, so it has to come after the unregistering and the release of the
    // hold.
    if (standAlone && remaining == 0) Tcl_Exit(0);
}

// A null document or an id without an enable model is ignored, so callers need not test for
// either.
void AnalysisWindow::enableVariable(Document* document, const InterfaceID& id, bool enabled) {
    if (document == nullptr) return;
    _jyx_telva_document::EnableCommand* enabler = document->getEnableModel(id);
    if (enabler != nullptr) enabler->enableCommand(enabled, nullptr);
}

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2
