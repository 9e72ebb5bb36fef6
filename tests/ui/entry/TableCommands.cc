// Test-only commands over the summary side of analysis windows (see
// TableCommands.h).
#include "ui/entry/TableCommands.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "document/DocumentManager.h"
#include "tcl/TclList.h"
#include "tcl/TclObject.h"
#include "ui/analysis/window/AnalysisWindow.h"
#include "ui/entry/EntryArguments.h"
#include "utl/Exception.h"
#include "utl/SystemIO.h"

namespace testentry {

using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_v2::ui::analysis::window::AnalysisWindow;

namespace {

TclObject tablesCommand(const TclObject& arguments) {
    std::string operation = arguments.getElement(0).getString("");
    // Read before the operation is known. It serves as the directory for lastSummaryTime, while
    // "selected" reads the same element again as a window identifier.
    String argument(arguments.getElement(1).getString(""));
    if (operation == "lastSummaryTime")
        return TclObject(AnalysisWindow::getLastSummaryTime(argument));
    if (operation == "selected") return windowArgument(arguments, 1).getSelectedObjects();
    Exception::throwException("unknown test::tables operation");
}

// Redirects descriptor 1 itself, so output is caught whether it comes through SystemIO, stdio or a
// direct write.
TclObject captureStdout(const TclObject& arguments) {
    std::FILE* capture = std::tmpfile();
    if (capture == nullptr) Exception::throwException("cannot make a capture file");
    int file = fileno(capture);
    // Text still buffered from before the script must leave now, or it would end up in the capture
    // file.
    _jyx_telva_utl::SystemIO::out().flush();
    std::fflush(stdout);
    int saved = dup(1);
    dup2(file, 1);
    TclList script;
    script << "uplevel"
           << "#0" << arguments.getElement(0);
    // A failing script shows as a null result. It is checked only at the end, after descriptor 1
    // is restored and the file closed.
    TclObject result = script.eval();
    // Flushed while descriptor 1 still leads to the capture file; later, the script's last
    // buffered text would go to the real output.
    _jyx_telva_utl::SystemIO::out().flush();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string text;
    // Duplicated descriptors share one file offset, which the script's writes left at the end, so
    // reading has to start with a rewind.
    lseek(file, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    std::fclose(capture);
    if (result.isNull()) Exception::throwException("the captured script failed");
    return TclObject(text.c_str());
}

}  // namespace

void createTableTestCommands() {
    TclObject::createCommand("test::tables", tablesCommand);
    TclObject::createCommand("test::captureStdout", captureStdout);
}

}  // namespace testentry
