// The plot document: one graph of an analysis window, driving one BLT graph
// widget of the window's view.
//
// An AnalogWave is a document that is its own builder. Built with the window
// as parent (doBuild), it inherits the window's models and creates, after the
// base's "WidgetName":
//
//   variable                             model    initial
//   "YAxisBounds"                        list     {0}: automatic, or {low high}
//   "DefaultLineConfiguration"           list     -linewidth 1 -symbol none -pixels 2
//   "BltplotWidget"                      string   "": the widget's path, set by the view
//   "PlotWidth"                          integer  300: the widget's width, set by the view
//   "DescriptorDatabaseStyleAndColorVar" list     {}: the source a detailed graph shows
//   "SourceTitle"                        string   its dotted label
//   "SourceIcon"                         string   its icon name
//   "HasSourceInformation"               boolean  hasSource == WithSource
//
// the commands "AutoZoomY", "ZoomInY", "ZoomOutY" and "HideMe" (no
// arguments, always enabled), and four deferred links, each run once when
// made, in this order:
//
//   UpdateXViewParametersLink  "LongViewStartTime", "LongViewEndTime" (the
//                              window's): the widget's x axis spans the view
//                              (one tick wide when start = end), its y axis
//                              keeps "YAxisBounds" (applyYAxisBounds)
//   YAxisLink                  "YAxisBounds": the widget's y axis follows it
//   UpdateSourceTitleLink      "DescriptorDatabaseStyleAndColorVar":
//   UpdateSourceIconLink       "SourceTitle" := the source's full label,
//                              "SourceIcon" := its icon name
//
// Lines (the line descriptors of ui/analog_wave/AnalogDatabaseSet.h), with
// the invariant that every created line has its own vector:
//
//   lineList     the lines in drawing order; addLine and activateLine append,
//                updateShowList compacts (each created line once, at its last
//                place) and, in a graph with source information, sorts it
//                (DescriptorDatabaseStyleAndColor.h: ShowListLessFunction)
//   createdLines the lines that exist as elements of the widget
//   lineVectors  per line, the plot's own BLT vector that its element draws
//                its y values from; made by the first addLine and kept until
//                the plot goes
//   activeLines  the highlighted lines (line width 2, kept when addLine
//                configures them again)
//   sentOptions  per created line, the element options last sent to the
//                widget named by sentWidget: addLine sends nothing when they
//                are the same (a zoom changes values, not options); they are
//                forgotten when the element may differ from them (the line
//                removed, highlighted or its highlight ended) and when
//                "BltplotWidget" names another widget
//   heldOptions  per created line, the element options a widget showing the
//                plot since its creation would hold, its highlight aside:
//                addLine's last ones (with the -xdata and -ydata of an
//                earlier call when the last one had none, as the widget keeps
//                them)
//
// A widget made after the plot has lines (a graph its view makes at its first
// show): the view calls widgetMade once it exists, and the plot gives it
// everything a widget there from the start would hold: the x axis over the
// view (once the view was told after the plot's build), every created line's
// element with its held options (a highlighted one 2 pixels wide), the show list with its
// <<LinesShown>>, and the y axis range (once applyYAxisBounds ran after the
// build). A widget made before anything was told gets nothing, as before.
//
// The element draws from the plot's own vector, not the set's y vector,
// because a graph with source information stacks its lines: walking the show
// list from its last line to its first, each line draws its own values plus
// those of the line after it, so the first line shows the total. Values and
// order reach the widget only with updateShowList. The own vectors are
// filled from the set's y vectors in memory (the BLT vectors' arrays), never
// through Tcl texts.
//
// Widget calls. Everything sent to the widget goes through callCommandOnWidget:
// nothing is sent while "BltplotWidget" is empty or names no existing window;
// a failing widget command gives an empty result, never an exception. The
// widget command is called with the elements of the list `args` as its
// arguments (what "eval <widget> <args>" would run).
//
// Lifetime: the window creates, builds and holds its plots (as models
// through DocumentHolders); the plot holds the visibility model weakly.
// Destruction deletes every own line vector (the BLT vectors disappear).
//
// Main thread only; every widget call evaluates Tcl, which may re-enter the
// program.
#ifndef UI_ANALOG_WAVE_ANALOGWAVE_H
#define UI_ANALOG_WAVE_ANALOGWAVE_H

#include "analog_db/read/AnalogLineDescriptor.h"
#include "document/CommandClass.h"
#include "document/Document.h"
#include "document/TypedCommands.h"
#include "document/tcl/VariableModels.h"
#include "document/ui/BaseDocumentBuilder.h"
#include "tcl/TclList.h"
#include "tcl/TclObject.h"
#include "tcl/blt/BltVector.h"
#include "ui/analog_wave/GraphSource.h"
#include "ui/analog_wave/Interfaces.h"
#include "utl/HashMap.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analog_wave {

class AnalogDatabaseSet;

class AnalogWave : public _jyx_telva_document::Document,
                   public _jyx_telva_v2::ui::BaseDocumentBuilder,
                   public Interfaces {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_object::InterfaceID InterfaceID;
    typedef _jyx_telva_tcl::utl::TclList TclList;
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    typedef _jyx_telva_utl::String String;
    typedef analog_db::AnalogLineDescriptor AnalogLineDescriptor;
    typedef _jyx_telva_utl::HashSet<TclList> LineSet;

    // Whether the graph names its one source (GraphSource.h).
    typedef analog_wave::HasSource HasSource;
    static constexpr HasSource WithSource = analog_wave::WithSource;
    static constexpr HasSource WithoutSource = analog_wave::WithoutSource;

    // The commands (defined below the class).
    class AutoZoomY;
    class ZoomInY;
    class ZoomOutY;
    class HideMe;

    // A plot document of `type` (a static identifier) named `typeName`, with
    // its Tcl workspace; `visibility` (may be null) is the owner's model
    // that shows or hides the graph. Build it with doBuild(window).
    AnalogWave(const InterfaceID& type, const String& typeName,
               _jyx_telva_document::tcl::BooleanVariableModel* visibility, HasSource hasSource);
    ~AnalogWave() override;

    HasSource getHasSource() const { return hasSource; }

    // ---- Widget calls (file comment) ------------------------------------------

    // "<widget> <args>" (file comment); the result, or an empty value when
    // nothing is sent or the command fails.
    TclObject callCommandOnWidget(const TclList& args);
    // "line <operation> <line>".
    TclObject callCommandOnLine(const char* operation, const TclObject& line);
    // "line <operation> <line>" followed by the elements of `options`.
    TclObject callCommandOnLine(const char* operation, const TclObject& line,
                                const TclList& options);
    // "axis <operation> <axis>" followed by the elements of `options`.
    TclObject callCommandOnAxis(const char* operation, const char* axis, const TclList& options);
    // "yaxis limits" as a list (empty without widget).
    TclObject retrieveActualYBounds();
    // Configures the widget's y axis from "YAxisBounds": a pair of numbers
    // fixes the range; anything else is the automatic range, from 0 to the
    // widget's automatic top, or the widget's automatic range as a whole
    // when a shown line holds a value below 0. Run by every change of the
    // view range, of "YAxisBounds" and of the lines shown, so that a view
    // change keeps the range the user chose and shows negative values.
    void applyYAxisBounds();

    // The widget "BltplotWidget" names exists now (its view made it): when
    // it is not the widget the plot sends to, it gets the plot's state (file
    // comment) and becomes that widget. Nothing without an existing widget.
    void widgetMade();

    // ---- Lines (file comment) ----------------------------------------------------

    // Creates the line's element (or reconfigures it when it exists) with
    // -xdata and -ydata naming the set's x vector and the line's own vector
    // (only when the set's y vector exists), "-mapy y", the
    // "DefaultLineConfiguration" and then `options` (colour, symbol,
    // dashes, area), and "-linewidth 2" for a highlighted line; nothing is
    // sent for an element already configured with exactly these options
    // (sentOptions). Appends the line to lineList;
    // its own vector is made, or emptied until the next updateShowList.
    void addLine(AnalogDatabaseSet& set, const AnalogLineDescriptor& line, const TclList& options);
    // The options addLine gives, with -ydata naming the set's y vector,
    // reduced to one value per option (the last given, in the order of
    // first appearance).
    TclObject getConfigureList(AnalogDatabaseSet& set, const AnalogLineDescriptor& line,
                               const TclList& options);
    // Deletes the line's element when it was created; it is no longer
    // created nor active. Its own vector stays; its lineList entries go at
    // the next updateShowList.
    void removeLine(const AnalogLineDescriptor& line);
    // Highlights the line (nothing when already active): appends it to
    // lineList, and when its element exists marks it active with
    // "-linewidth 2" (without a widget: when the line is created, the
    // element a widget there would hold).
    void activateLine(const AnalogLineDescriptor& line);
    // Ends the highlight of an active line ("-linewidth 1" when its element
    // exists); nothing for a line not active.
    void deactivateLine(const AnalogLineDescriptor& line);
    // Compacts and orders lineList, fills the own vectors (drawInStackOrder)
    // and shows exactly the lines of lineList, in its order ("line show");
    // then queues the virtual event <<LinesShown>> on the widget, for its
    // view.
    void updateShowList(AnalogDatabaseSet& set);
    // Fills each line's own vector from the set's y vector, stacking in a
    // graph with source information (file comment).
    void drawInStackOrder(AnalogDatabaseSet& set);
    // Keeps lineList as it is now (the order a refresh that added every
    // line gave), and appends that order to lineList again, as adding the
    // same lines once more would: a caller that refreshes only the values
    // keeps the order of a full refresh (a line highlighted since does not
    // stay last).
    void keepLineOrder() { keptLineOrder = lineList; }
    void restoreLineOrder();
    // `list` ordered by ShowListLessFunction, stably.
    TclObject sortShowList(const TclList& list);

    // The line state (read by the window and by tests).
    const TclList& getLineList() const { return lineList; }
    const LineSet& getCreatedLines() const { return createdLines; }
    const LineSet& getActiveLines() const { return activeLines; }
    // The line's own vector; null before its first addLine.
    _jyx_telva_tcl::blt::BltVector* getLineVector(const AnalogLineDescriptor& line) const;
    // Asserts the invariants of the line fields (debug builds).
    void checkInvariants() const;

  protected:
    // The builder steps (file comment), each after the base's.
    void createOwnVariables() override;
    void createCommands() override;
    void createLinks() override;

  private:
    class UpdateXViewParametersLink;
    class YAxisLink;
    class SourceLink;
    class UpdateSourceTitleLink;
    class UpdateSourceIconLink;

    // "BltplotWidget" when it names an existing window; null otherwise.
    String existingWidget();
    // callCommandOnWidget on `widget`, known to exist.
    TclObject callCommandOnWidget(const String& widget, const TclList& args);
    // The element options of addLine: -xdata, -ydata (`ydata`, or the set's
    // y vector for null) when the set's y vector exists, "-mapy y", the
    // default configuration, `options`.
    TclList makeElementOptions(AnalogDatabaseSet& set, const AnalogLineDescriptor& line,
                               const _jyx_telva_tcl::blt::BltVector* ydata, const TclList& options);

    // The x axis spanning the view ("LongViewStartTime" to "LongViewEndTime",
    // one tick wide when they are equal).
    void sendXView();
    // Queues the virtual event <<LinesShown>> on `widget` (its view remakes
    // the legend once the events queued before have run).
    void announceLines(const String& widget);
    // heldOptions[line] := `options` (file comment).
    void holdOptions(const AnalogLineDescriptor& line, const TclList& options);

    TclList lineList;
    // What keepLineOrder kept.
    TclList keptLineOrder;
    LineSet createdLines;
    _jyx_telva_tcl::utl::TclListHashMap<TclList> sentOptions;
    String sentWidget;
    _jyx_telva_tcl::utl::TclListHashMap<TclList> heldOptions;
    // Whether the view range, and the y axis range, were told since the
    // build (a widget then made gets them).
    bool xViewTold = false;
    bool yAxisTold = false;
    _jyx_telva_tcl::utl::TclListHashMap<_jyx_telva_tcl::blt::BltVector*> lineVectors;
    LineSet activeLines;
    _jyx_telva_object::WeakObjRef<_jyx_telva_document::tcl::BooleanVariableModel> visibility;
    HasSource hasSource;
};

// "YAxisBounds" := {0}: the y axis follows the data.
class AnalogWave::AutoZoomY
    : public _jyx_telva_document::CommandClass<
          AutoZoomY, _jyx_telva_document::TypedDocumentCommand<AnalogWave>> {
  public:
    void run(AnalogWave* plot) override;
};

// Keeps the middle half of the widget's y range: with the limits low, high
// (swapped when reversed), "YAxisBounds" := {low + d/4, high - d/4}, d =
// high - low. Nothing when a limit is not a number, the range is empty or
// the result would not be increasing.
class AnalogWave::ZoomInY : public _jyx_telva_document::CommandClass<
                                ZoomInY, _jyx_telva_document::TypedDocumentCommand<AnalogWave>> {
  public:
    void run(AnalogWave* plot) override;
};

// "YAxisBounds" := the widget's limits as they are, then, read again,
// widened by half their span: {low - d/4, high + d/4} (same stops as
// ZoomInY after the first write).
class AnalogWave::ZoomOutY : public _jyx_telva_document::CommandClass<
                                 ZoomOutY, _jyx_telva_document::TypedDocumentCommand<AnalogWave>> {
  public:
    void run(AnalogWave* plot) override;
};

// Sets the visibility model to 0 while it lives.
class AnalogWave::HideMe : public _jyx_telva_document::CommandClass<
                               HideMe, _jyx_telva_document::TypedDocumentCommand<AnalogWave>> {
  public:
    void run(AnalogWave* plot) override;
};

}  // namespace analog_wave
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALOG_WAVE_ANALOGWAVE_H
