// The analysis viewer's start-up and zoom, timed (scripts/bench-viewer.sh
// runs it; built, not run by the tests).
//
//   viewer_bench bench/viewer.tcl RUN_A RUN_B TRACKS
//
// The program's own loader chain and main document (as telva_analysis
// starts them), with a few bench commands, run the script: it opens a
// window on the two runs the script library's way, asks for a line of
// every track (what the window's line requests do), waits until the
// window is idle and drawn, then times a zoom the same way.
//
//   bench::open SPEC           opens the run's database through the file
//                              table and keeps it (the window's own open
//                              then finds it open): 1, or 0 without one
//   bench::last                the window the last open made
//   bench::request WINDOW LINE registers a line with the window's set
//   bench::compute WINDOW      the window's line computation (what a change
//                              of its view or its requests runs), its
//                              duration in microseconds
//   bench::charged             whether the deferred command queue has work
#include <chrono>

#include "analog_db/FileTable.h"
#include "analog_db/format/DescriptorDetails.h"
#include "analog_db/read/AnalogLineDescriptor.h"
#include "document/DocumentManager.h"
#include "document/tcl/FlipFlop.h"
#include "loader/Loader.h"
#include "loader/TkLoader.h"
#include "programs/telva_analysis/AnalysisViewer.h"
#include "tcl/TclObject.h"
#include "ui/analog_wave/AnalogDatabaseSet.h"
#include "ui/analysis/window/AnalysisWindow.h"
#include "ui/analysis/window/OpenNewAnalysisWindowCommand.h"
#include "utl/Exception.h"

namespace {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
namespace window = _jyx_telva_v2::ui::analysis::window;

window::AnalysisWindow& windowArgument(const TclObject& arguments) {
    auto* found = dynamic_cast<window::AnalysisWindow*>(
        _jyx_telva_document::DocumentManager::singleton()->getDocument(
            arguments.getElement(0).getInteger_ex()));
    if (found == nullptr) _jyx_telva_utl::Exception::throwException("not an analysis window");
    return *found;
}

class BenchLevel : public window::main::impl::Loader {
  public:
    void postLoad() override {
        window::main::impl::Loader::postLoad();
        TclObject::createCommand("bench::open", [](const TclObject& arguments) {
            String file = _jyx_telva_v2::analog_db::DescriptorDetails::
                getAnalogDatabaseFileNameByDatabaseSpecification(
                    arguments.getElement(0).getString(""));
            return TclObject(
                _jyx_telva_v2::analog_db::FileTable::createAnalogInDatabase(file) != nullptr ? 1
                                                                                             : 0);
        });
        TclObject::createCommand("bench::last", [](const TclObject&) {
            window::AnalysisWindow* last = window::OpenNewAnalysisWindowCommand::getLastWindow();
            return TclObject(last != nullptr ? last->getID() : -1);
        });
        TclObject::createCommand("bench::request", [](const TclObject& arguments) {
            windowArgument(arguments).getDatabaseSet().addAnalogLineDescriptor(
                _jyx_telva_v2::analog_db::AnalogLineDescriptor(arguments.getElement(1)));
            return TclObject();
        });
        TclObject::createCommand("bench::compute", [](const TclObject& arguments) {
            window::AnalysisWindow& window = windowArgument(arguments);
            auto start = std::chrono::steady_clock::now();
            window.computeValues();
            auto spent = std::chrono::steady_clock::now() - start;
            return TclObject(static_cast<long long>(
                std::chrono::duration_cast<std::chrono::microseconds>(spent).count()));
        });
        TclObject::createCommand("bench::charged", [](const TclObject&) {
            return TclObject(_jyx_telva_document::tcl::FlipFlop::singleton()->isCharged() ? 1 : 0);
        });
    }
};

}  // namespace

int main(int argc, char** argv) {
    using TclLevel = _jyx_telva_tcl::loader::Loader;
    _jyx_telva_utl::Local<bool> noScript(TclLevel::ignoreDefaultScript, true);
    return _jyx_telva_tcl::tk::loader::Loader::call_Tk_Main(
        argc, argv, TclLevel::Local_Tcl_AppInit<BenchLevel>);
}
