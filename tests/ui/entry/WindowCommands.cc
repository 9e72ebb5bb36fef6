// Test commands of the analysis test entry over analysis windows and the
// program's standard output (see AnalysisEntry.cc for the rest):
//
//   test::window new SPEC          an analysis window on SPEC (one
//                                  directory, or a list of two) built under
//                                  the main document; answers its document
//                                  identifier. The window holds itself until
//                                  its "DestroyAnalysisWindow" runs
//   test::window selected ID       getSelectedObjects
//   test::window lastSummaryTime DIRECTORY
//   test::window active ID         the highlighted lines of every graph unit,
//                                  sorted
//   test::window summary ID        computeSummaryData
//   test::captureStdout SCRIPT     evaluates SCRIPT at global level with the
//                                  process's standard output going to a
//                                  file; answers what was written there
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "document/Document.h"
#include "document/DocumentManager.h"
#include "tcl/TclList.h"
#include "tcl/TclObject.h"
#include "ui/analysis/window/AnalysisWindow.h"
#include "ui/analysis/window/GraphUnits.h"
#include "utl/Exception.h"
#include "utl/SystemIO.h"

namespace analysis_entry {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_v2::ui::analysis::window::AnalysisWindow;

namespace {

AnalysisWindow* windowArgument(const TclObject& arguments) {
    Document* document = _jyx_telva_document::DocumentManager::singleton()->getDocument(
        arguments.getElement(1).getInteger_ex());
    auto* window = dynamic_cast<AnalysisWindow*>(document);
    if (window == nullptr) Exception::throwException("no such analysis window");
    return window;
}

TclObject windowCommand(const TclObject& arguments) {
    std::string operation = arguments.getElement(0).getString("");
    if (operation == "new") {
        ObjRef<AnalysisWindow> window(
            new AnalysisWindow(String(arguments.getElement(1).getString(""))));
        window->doBuild(Document::getMainDocument());
        return TclObject(window->getID());
    }
    if (operation == "lastSummaryTime") {
        return TclObject(
            AnalysisWindow::getLastSummaryTime(String(arguments.getElement(1).getString(""))));
    }
    AnalysisWindow* window = windowArgument(arguments);
    if (operation == "selected") return window->getSelectedObjects();
    if (operation == "summary") return window->computeSummaryData();
    if (operation == "active") {
        std::vector<std::string> lines;
        for (auto* unit : window->getGraphUnits()) {
            for (const TclList& line : unit->getActiveLines()) lines.push_back(line.getString(""));
        }
        std::sort(lines.begin(), lines.end());
        TclObject list;
        list.makeEmptyList();
        for (const std::string& line : lines) list << line.c_str();
        return list;
    }
    Exception::throwException("unknown test::window operation");
}

TclObject captureStdout(const TclObject& arguments) {
    char path[] = "/tmp/v2-stdout-XXXXXX";
    int file = mkstemp(path);
    if (file < 0) Exception::throwException("cannot make a capture file");
    _jyx_telva_utl::SystemIO::out().flush();
    std::fflush(stdout);
    int saved = dup(1);
    dup2(file, 1);
    TclList script;
    script << "uplevel"
           << "#0" << arguments.getElement(0);
    TclObject result = script.eval();
    _jyx_telva_utl::SystemIO::out().flush();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string text;
    lseek(file, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(file);
    unlink(path);
    if (result.isNull()) Exception::throwException("the captured script failed");
    return TclObject(text.c_str());
}

}  // namespace

void createWindowCommands() {
    TclObject::createCommand("test::window", windowCommand);
    TclObject::createCommand("test::captureStdout", captureStdout);
}

}  // namespace analysis_entry
