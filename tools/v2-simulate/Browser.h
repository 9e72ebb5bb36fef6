// v2_simulate's design browser (browse): the browser of src/ui/design/
// DesignBrowser.h in a window of its own, on the live run (its rows opened
// and read by the commands open, label and close, which act on
// theState.browsing) or on a finished run's simulation directory.
#ifndef V2_SIMULATE_BROWSER_H
#define V2_SIMULATE_BROWSER_H

#include <string>

#include "object/Object.h"
#include "v2-simulate/Shared.h"

namespace _jyx_telva_v2 {
namespace simulate {

// The browser on the simulation document, its view in a toplevel of its
// own; throws when the view cannot be made.
_jyx_telva_object::ObjRef<Document> openBrowser(Document* simulationDocument);

// Runs the event loop until the browser's window is closed (or its
// document is gone).
void waitWhileBrowsing(Document* browser);

// browse SIMDIR: the finished run of `directory` in the browser until its
// window is closed. Returns the exit status.
int browseFinishedRun(const std::string& directory);

// The browser's rows down to the design object at `path` opened; the entry
// number of the object's row. Throws when the browser shows no row of it.
long openInBrowser(simulation::SimulationSession* session, const std::string& path);

// label PATH: prints the label the browser's row of `path` shows (its rows
// opened as for open), once the rows have followed the last stop.
void printLabel(simulation::SimulationSession* session, const std::string& path);

// tree [PATH]: prints "tree" (and PATH), then the rows the design browser
// shows (browse's tree, made without a window: run needs no display), one
// line each, indented two blanks a level: the row's label without its
// value (its name) and, in parentheses, its kind and, when
// the row shows one, its type ("cpu (module, Cpu)", "queue
// (prim_channel)"). With PATH, the row of the design object of that
// SystemC path and the rows below it; else the whole design, the objects
// sc_main holds itself in the top's folders. The rows of design objects
// and the folders over them are opened, so every object of the design is
// listed; the program's data below them (a field, a FIFO's element) is
// listed, not opened. A FIFO's elements (on its row, or a port's bound to
// it) are those it holds: the rows are opened once, the FIFOs' fills
// awaited, then printed. Names on one line (Shared.h: oneLine). Throws for
// a PATH that names no design object.
void printTree(simulation::SimulationSession* session, const std::string& path);

// close: the browser's window closed, as its user closes it; prints
// "closed".
void closeBrowser();

}  // namespace simulate
}  // namespace _jyx_telva_v2

#endif  // V2_SIMULATE_BROWSER_H
