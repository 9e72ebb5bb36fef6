// Test entry of the analysis plots, the analysis interface and the analysis
// window: the program's loader chain with Tk, BLT (a real blt::graph) and
// the application's level (the main document with its
// "OpenNewAnalysisWindowCommand"), and test-only commands over database
// sets, plot documents, line styles, the analysis interface and, in
// WindowCommands.h, TableCommands.h, ObjectCommands.h and SessionCommands.h,
// analysis windows.
//
//   v2_ui_analysis_entry script [argument ...]
//
// Runs (simulation directories written by the sample-data tool's library):
//   test::run DIRECTORY DESCRIPTION   writes DIRECTORY from the description
//                                     text (tools/v2-sample-data); errors
//                                     are Tcl errors
//   test::useCount DIRECTORY          the holds on the run's database in the
//                                     file table of read-only databases
//
// Database sets (SET is a number answered by test::set new):
//   test::set new                     a new set, kept until delete
//   test::set open SET SPEC ...       clear, then one wrapper per distinct
//                                     SPEC, as the window does
//   test::set database SET SPEC       "none" without wrapper, else 1 or 0:
//                                     whether its database opened
//   test::set add SET LINE            addAnalogLineDescriptor of a whole line
//   test::set addParts SET SPEC DESCRIPTOR KIND
//   test::set compute SET START END POINTS CUT
//   test::set state SET               {start end points cut changed}
//   test::set names SET LINE          getXYVectorNames
//   test::set average SET LINE        getAverageValue
//   test::set averages SET LINE       the per-segment values, "none" when
//                                     the line is not registered
//   test::set clearData SET, test::set clear SET, test::set delete SET
//
// Plot documents (PLOT is a document identifier):
//   test::plot new NAME HASSOURCE     a plot (HASSOURCE 1: WithSource)
//                                     built under a stand-in window document
//                                     with "LongViewStartTime",
//                                     "LongViewEndTime" and the visibility
//                                     boolean "ShowPlot"; answers the plot
//   test::plot window PLOT            the stand-in window's identifier
//   test::plot dropVisibility PLOT    the window forgets "ShowPlot"
//   test::plot release PLOT           drops the plot and its window
//   test::plot addLine PLOT SET LINE OPTIONS
//   test::plot configureList PLOT SET LINE OPTIONS
//   test::plot removeLine|activate|deactivate PLOT LINE
//   test::plot update PLOT SET        updateShowList
//   test::plot widgetMade PLOT        widgetMade (its widget exists now)
//   test::plot lines PLOT             lineList
//   test::plot created PLOT, test::plot active PLOT   the sets, sorted
//   test::plot vector PLOT LINE       the line's own vector ("" before any)
//   test::plot sort PLOT LIST         sortShowList
//
// The deferred command queue:
//   test::discharge                   runs the deferred links now
//
// Styles and times:
//   test::style label LIST FULL, test::style icon LIST, test::style iconImpl LIST
//   test::nice VALUE START END        makeNiceTimeValue
//
// The analysis interface:
//   test::interface register|unregister|exists DIRECTORY
//   test::interface listen NAME ?SCRIPT?   a listener appending
//                                     {NAME EVENT FIELD ...} to ::events for
//                                     every event; with SCRIPT, each event
//                                     first evaluates SCRIPT at global level
//                                     and a Tcl error there is thrown as an
//                                     Exception
//   test::interface drop NAME         the test's reference goes (the
//                                     listener dies at the next finalization)
//   test::interface entries           the entries of the listener list, dead
//                                     ones included
//   test::interface refresh DIR | tracks DIR TRACKS | sync START END RUN |
//       update DIR CHANGED | request START END RUN SENDER INTERVAL |
//       windowList | tree DIR         the raising operations
//   test::interface goingOn DIR ?0|1? a run of DIR said to go on (1, the
//                                     default) or to have ended (0), as a
//                                     live session answers the question
//   test::interface isGoingOn DIR     isRunGoingOn's answer
#include <tcl.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/FileTable.h"
#include "analog_db/format/DescriptorDetails.h"
#include "analog_db/read/AnalogInDatabaseWrapper.h"
#include "analog_db/read/AnalogLineDescriptor.h"
#include "analysis_interface/AnalysisInterface.h"
#include "document/Document.h"
#include "document/tcl/DocumentBuilder.h"
#include "document/tcl/FlipFlop.h"
#include "document/tk/Loader.h"
#include "loader/Loader.h"
#include "loader/TkLoader.h"
#include "object/Finalizer.h"
#include "programs/telva_analysis/AnalysisViewer.h"
#include "tcl/TclList.h"
#include "tcl/TclObject.h"
#include "ui/analog_wave/AnalogDatabaseSet.h"
#include "ui/analog_wave/AnalogWave.h"
#include "ui/analog_wave/DescriptorDatabaseStyleAndColor.h"
#include "ui/analog_wave/Interfaces.h"
#include "ui/entry/ObjectCommands.h"
#include "ui/entry/SessionCommands.h"
#include "ui/entry/TableCommands.h"
#include "ui/entry/WindowCommands.h"
#include "utl/Exception.h"
#include "v2-sample-data/SampleData.h"

namespace {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_v2::analog_db::AnalogDatabaseLineKind;
using _jyx_telva_v2::analog_db::AnalogInDatabaseWrapper;
using _jyx_telva_v2::analog_db::AnalogLineDescriptor;
using _jyx_telva_v2::analog_db::FileTable;
using _jyx_telva_v2::ui::analog_wave::AnalogDatabaseSet;
using _jyx_telva_v2::ui::analog_wave::AnalogWave;
using _jyx_telva_v2::ui::analog_wave::DescriptorDatabaseStyleAndColor;
using _jyx_telva_v2::ui::analog_wave::Interfaces;
namespace ai = _jyx_telva_v2::analysis_interface;

std::string word(const TclObject& arguments, int index) {
    return arguments.getElement(index).getString("");
}

TclObject text(const String& value) { return TclObject(value.isNull() ? "" : value.c_str()); }

// A list of the members of a set of lines, sorted by text.
template <class Set>
TclObject sortedList(const Set& lines) {
    std::vector<std::string> texts;
    for (const TclList& line : lines) texts.push_back(line.getString(""));
    std::sort(texts.begin(), texts.end());
    TclObject list;
    list.makeEmptyList();
    for (const std::string& t : texts) list << t.c_str();
    return list;
}

// ---- Runs ---------------------------------------------------------------------------------------

void createRunCommands() {
    TclObject::createCommand("test::run", [](const TclObject& arguments) {
        std::string directory = word(arguments, 0);
        std::string description = directory + ".txt";
        {
            std::ofstream out(description);
            out << word(arguments, 1);
        }
        _jyx_telva_v2::sample_data::Options options;
        options.description = description;
        options.output = directory;
        std::string error;
        int status = _jyx_telva_v2::sample_data::run(options, error);
        std::remove(description.c_str());
        if (status != 0) Exception::throwException(String(error.c_str()));
        return TclObject();
    });
    TclObject::createCommand("test::useCount", [](const TclObject& arguments) {
        String file = _jyx_telva_v2::analog_db::DescriptorDetails::
            getAnalogDatabaseFileNameByDatabaseSpecification(word(arguments, 0).c_str());
        return TclObject(int(FileTable::getReadonlyFilesTable().getUseCount(file)));
    });
}

// ---- Database sets ----------------------------------------------------------------------------

std::map<int, AnalogDatabaseSet*>& sets() {
    static auto* kept = new std::map<int, AnalogDatabaseSet*>;
    return *kept;
}

AnalogDatabaseSet& setArgument(const TclObject& arguments, int index) {
    auto found = sets().find(arguments.getElement(index).getInteger_ex());
    if (found == sets().end()) Exception::throwException("no such test set");
    return *found->second;
}

TclObject vectorValues(const _jyx_telva_tcl::blt::BltVector* vector) {
    TclObject values;
    values.makeEmptyList();
    for (int i = 0; i < vector->getLength(); ++i) values << vector->getData()[i];
    return values;
}

TclObject setCommand(const TclObject& arguments) {
    std::string operation = word(arguments, 0);
    if (operation == "new") {
        static int next = 1;
        sets()[next] = new AnalogDatabaseSet();
        return TclObject(next++);
    }
    AnalogDatabaseSet& set = setArgument(arguments, 1);
    AnalogLineDescriptor line(arguments.getElement(2));
    if (operation == "open") {
        set.clear();
        for (int i = 2; i < arguments.getElementCount(); ++i) {
            set.addRun(String(word(arguments, i).c_str()));
        }
    } else if (operation == "database") {
        AnalogInDatabaseWrapper* wrapper =
            set.getAnalogDatabase(String(word(arguments, 2).c_str()));
        if (wrapper == nullptr) return TclObject("none");
        return TclObject(wrapper->database != nullptr ? 1 : 0);
    } else if (operation == "add") {
        set.addAnalogLineDescriptor(line);
    } else if (operation == "addParts") {
        set.addAnalogLineDescriptor(
            String(word(arguments, 2).c_str()), arguments.getElement(3),
            AnalogDatabaseLineKind(arguments.getElement(4).getInteger_ex()));
    } else if (operation == "compute") {
        set.computeValues(
            arguments.getElement(2).getLongLong_ex(), arguments.getElement(3).getLongLong_ex(),
            arguments.getElement(4).getInteger_ex(), arguments.getElement(5).getLongLong_ex());
        set.checkInvariants();
    } else if (operation == "state") {
        TclObject state;
        state << set.getStartTime() << set.getEndTime() << set.getNumberOfPoints()
              << set.getLastSegmentCut() << (set.isChanged() ? 1 : 0);
        return state;
    } else if (operation == "names") {
        return set.getXYVectorNames(line);
    } else if (operation == "average") {
        return TclObject(double(set.getAverageValue(line)));
    } else if (operation == "averages") {
        auto* vector = set.getAverageVectorData(line);
        return vector == nullptr ? TclObject("none") : vectorValues(vector);
    } else if (operation == "clearData") {
        set.clearData();
    } else if (operation == "clear") {
        set.clear();
    } else if (operation == "delete") {
        sets().erase(arguments.getElement(1).getInteger_ex());
        delete &set;
    } else {
        Exception::throwException("unknown test::set operation");
    }
    return TclObject();
}

// ---- Plot documents ---------------------------------------------------------------------------

// The stand-in of an analysis window: the view range a plot reads through
// its parent, and a visibility boolean.
class WindowBuilder : public _jyx_telva_document::tcl::DocumentBuilder {
  public:
    explicit WindowBuilder(Document* document) : DocumentBuilder(document) {
        buildDocumentWorkspace();
    }

  protected:
    void createOwnVariables() override {
        addTclLongLongVariable(Interfaces::LongViewStartTime, "LongViewStartTime", 0);
        addTclLongLongVariable(Interfaces::LongViewEndTime, "LongViewEndTime", 0);
        addTclBooleanVariable(showPlot(), "ShowPlot", true);
    }

  public:
    static const _jyx_telva_object::ModelID<_jyx_telva_document::tcl::BooleanVariableModel>&
    showPlot() {
        static _jyx_telva_object::ModelID<_jyx_telva_document::tcl::BooleanVariableModel> id;
        return id;
    }
};

struct TestPlot {
    ObjRef<Document> window;
    ObjRef<AnalogWave> plot;
};

std::map<int, TestPlot>& plots() {
    static auto* kept = new std::map<int, TestPlot>;
    return *kept;
}

_jyx_telva_object::InterfaceID& windowType() {
    static _jyx_telva_object::InterfaceID id;
    return id;
}
_jyx_telva_object::InterfaceID& plotType() {
    static _jyx_telva_object::InterfaceID id;
    return id;
}

TestPlot& plotArgument(const TclObject& arguments) {
    auto found = plots().find(arguments.getElement(1).getInteger_ex());
    if (found == plots().end()) Exception::throwException("no such test plot");
    return found->second;
}

TclObject plotCommand(const TclObject& arguments) {
    std::string operation = word(arguments, 0);
    if (operation == "new") {
        TestPlot kept;
        kept.window = new Document(windowType(), "TestWindow");
        WindowBuilder(kept.window).doBuild(nullptr);
        auto* visibility = kept.window->getModel(WindowBuilder::showPlot());
        bool withSource = arguments.getElement(2).getInteger_ex() != 0;
        kept.plot = new AnalogWave(plotType(), String(word(arguments, 1).c_str()), visibility,
                                   withSource ? AnalogWave::WithSource : AnalogWave::WithoutSource);
        kept.plot->doBuild(kept.window);
        int id = kept.plot->getID();
        plots()[id] = kept;
        return TclObject(id);
    }
    TestPlot& kept = plotArgument(arguments);
    AnalogWave& plot = *kept.plot;
    AnalogLineDescriptor line(arguments.getElement(2));
    if (operation == "window") return TclObject(kept.window->getID());
    if (operation == "dropVisibility") {
        kept.window->removeModel(WindowBuilder::showPlot());
    } else if (operation == "release") {
        plots().erase(plot.getID());
    } else if (operation == "addLine" || operation == "configureList") {
        AnalogDatabaseSet& set = setArgument(arguments, 2);
        AnalogLineDescriptor added(arguments.getElement(3));
        if (operation == "configureList")
            return plot.getConfigureList(set, added, arguments.getElement(4));
        plot.addLine(set, added, arguments.getElement(4));
    } else if (operation == "removeLine") {
        plot.removeLine(line);
    } else if (operation == "activate") {
        plot.activateLine(line);
    } else if (operation == "deactivate") {
        plot.deactivateLine(line);
    } else if (operation == "update") {
        plot.updateShowList(setArgument(arguments, 2));
        plot.checkInvariants();
    } else if (operation == "widgetMade") {
        plot.widgetMade();
    } else if (operation == "lines") {
        return plot.getLineList();
    } else if (operation == "created") {
        return sortedList(plot.getCreatedLines());
    } else if (operation == "active") {
        return sortedList(plot.getActiveLines());
    } else if (operation == "vector") {
        auto* vector = plot.getLineVector(line);
        return vector == nullptr ? TclObject("") : text(vector->getVectorName());
    } else if (operation == "sort") {
        return plot.sortShowList(arguments.getElement(2));
    } else {
        Exception::throwException("unknown test::plot operation");
    }
    return TclObject();
}

// ---- Styles and times -------------------------------------------------------------------------

TclObject styleCommand(const TclObject& arguments) {
    std::string operation = word(arguments, 0);
    DescriptorDatabaseStyleAndColor style(arguments.getElement(1));
    if (operation == "label") return text(style.getLabel(arguments.getElement(2).getInteger_ex()));
    if (operation == "icon") return text(style.getIconName());
    if (operation == "iconImpl") return text(style.getIconNameImpl());
    Exception::throwException("unknown test::style operation");
}

// ---- The analysis interface ------------------------------------------------------------------

// Appends {NAME EVENT FIELD ...} to ::events for every event.
class TestListener : public ai::AnalysisInterfaceListener {
  public:
    TestListener(const std::string& name, const TclObject& script) : name(name), script(script) {}

    void fire(const ai::AnalysisDataChangedEvent& e) override {
        record(TclList() << "dataChanged" << text(e.directory));
    }
    void fire(const ai::AnalysisTracksAddedEvent& e) override {
        record(TclList() << "tracksAdded" << text(e.directory) << e.tracks);
    }
    void fire(const ai::SyncTimeInAnalysisEvent& e) override {
        record(TclList() << "syncTime" << e.startTime << e.endTime << e.runtime << e.sender
                         << e.interval);
    }
    void fire(const ai::RequestUpdateSimulationEvent& e) override {
        record(TclList() << "updateSimulation" << text(e.directory) << (e.changed ? 1 : 0));
    }
    void fire(const ai::RequestUpdateTreeEvent& e) override {
        record(TclList() << "updateTree" << text(e.directory));
    }
    void fire(const ai::RequestUpdateAnalysisWindowListEvent&) override {
        record(TclList() << "updateWindowList");
    }
    void fire(const ai::RequestSyncTimeFromAnalysisEvent& e) override {
        record(TclList() << "requestSyncTime" << e.startTime << e.endTime << e.runtime);
    }

  private:
    void record(TclObject event) {
        event.insert(0, name.c_str());
        TclList append;
        append << "lappend"
               << "::events" << event;
        append.eval_ex();
        if (!script.isNull() && !script.isEmpty()) {
            TclList run;
            run << "uplevel"
                << "#0" << script;
            run.eval_ex();
        }
    }

    std::string name;
    TclObject script;
};

// Answers the question whether a run goes on for the directories said to
// (their texts as given).
class GoingOnAnswer : public ai::AnalysisInterfaceListener {
  public:
    using ai::AnalysisInterfaceListener::fire;
    void fire(const ai::RunGoingOnQuestion& question) override {
        if (question.directory.isNull()) return;
        for (const std::string& directory : directories)
            if (directory == question.directory.c_str()) question.goingOn = true;
    }
    std::vector<std::string> directories;
};

GoingOnAnswer* goingOnAnswer() {
    static ObjRef<GoingOnAnswer>* kept = nullptr;
    if (kept == nullptr) {
        kept = new ObjRef<GoingOnAnswer>(new GoingOnAnswer);
        ai::AnalysisInterface::singleton()->addListener(*kept);
    }
    return *kept;
}

std::map<std::string, ObjRef<TestListener>>& listeners() {
    static auto* kept = new std::map<std::string, ObjRef<TestListener>>;
    return *kept;
}

TclObject interfaceCommand(const TclObject& arguments) {
    std::string operation = word(arguments, 0);
    ai::AnalysisInterface* analysis = ai::AnalysisInterface::singleton();
    String directory(word(arguments, 1).c_str());
    auto number = [&](int i) { return arguments.getElement(i).getLongLong_ex(); };
    if (operation == "register") {
        analysis->registerAnalysisWindow(directory);
    } else if (operation == "unregister") {
        analysis->unregisterAnalysisWindow(directory);
    } else if (operation == "exists") {
        return TclObject(analysis->analysisWindowExists(directory) ? 1 : 0);
    } else if (operation == "listen") {
        TestListener* listener = new TestListener(word(arguments, 1), arguments.getElement(2));
        listeners()[word(arguments, 1)] = listener;
        analysis->addListener(listener);
    } else if (operation == "drop") {
        listeners().erase(word(arguments, 1));
    } else if (operation == "entries") {
        return TclObject(int(analysis->getEntryCount()));
    } else if (operation == "refresh") {
        analysis->refreshAnalysisData(directory);
    } else if (operation == "tracks") {
        analysis->addTracksToAnalysis(directory, arguments.getElement(2));
    } else if (operation == "sync") {
        analysis->syncTimeInAnalysis(number(1), number(2), number(3));
    } else if (operation == "update") {
        analysis->requestUpdateSimulation(directory, arguments.getElement(2).getInteger_ex() != 0);
    } else if (operation == "request") {
        analysis->requestSyncTimeFromAnalysis(number(1), number(2), number(3), long(number(4)),
                                              number(5));
    } else if (operation == "windowList") {
        analysis->requestUpdateAnalysisWindowList();
    } else if (operation == "tree") {
        analysis->requestUpdateTree(directory);
    } else if (operation == "goingOn") {
        std::vector<std::string>& directories = goingOnAnswer()->directories;
        directories.erase(std::remove(directories.begin(), directories.end(), word(arguments, 1)),
                          directories.end());
        if (arguments.getElementCount() < 3 || arguments.getElement(2).getBoolean_ex())
            directories.push_back(word(arguments, 1));
    } else if (operation == "isGoingOn") {
        return TclObject(analysis->isRunGoingOn(directory) ? 1 : 0);
    } else {
        Exception::throwException("unknown test::interface operation");
    }
    return TclObject();
}

void createTestCommands() {
    createRunCommands();
    TclObject::createCommand("test::set", setCommand);
    TclObject::createCommand("test::plot", plotCommand);
    TclObject::createCommand("test::style", styleCommand);
    TclObject::createCommand("test::nice", [](const TclObject& arguments) {
        unsigned long long value = arguments.getElement(0).getULongLong_ex();
        Interfaces::makeNiceTimeValue(value, arguments.getElement(1).getULongLong_ex(),
                                      arguments.getElement(2).getULongLong_ex());
        return TclObject(value);
    });
    TclObject::createCommand("test::interface", interfaceCommand);
    TclObject::createCommand("test::discharge", [](const TclObject&) {
        _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
        return TclObject();
    });
    testentry::createWindowTestCommands();
    testentry::createTableTestCommands();
    testentry::createObjectTestCommands();
    testentry::createSessionTestCommands();
}

// The application's loader level (Tk, BLT, ::Document::, the main
// document) and the test commands.
class TestLevel : public _jyx_telva_v2::ui::analysis::window::main::impl::Loader {
  public:
    void postLoad() override {
        _jyx_telva_v2::ui::analysis::window::main::impl::Loader::postLoad();
        createTestCommands();
    }
};

}  // namespace

int main(int argc, char** argv) {
    using TclLevel = _jyx_telva_tcl::loader::Loader;
    _jyx_telva_utl::Local<bool> noScript(TclLevel::ignoreDefaultScript, true);
    return _jyx_telva_tcl::tk::loader::Loader::call_Tk_Main(argc, argv,
                                                            TclLevel::Local_Tcl_AppInit<TestLevel>);
}
