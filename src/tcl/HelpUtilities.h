// The online-help launcher: opens a topic of the user's guide by running the
// installation's help program, and shows its failures in a message box.
//
// The help program is "jyx_online_help.exe", found through PATH and run as
//   jyx_online_help.exe Telva_Users_Guide <topic> normal
// It answers "OK" on a line of its own once the topic is shown; every other
// line it writes (standard error included) is an error text for the user.
// Every word reaches the shell quoted, so a topic is never read as shell
// syntax.
//
// Main thread only. The launcher blocks the event loop until the help
// program has answered or ended.
#ifndef TCL_HELPUTILITIES_H
#define TCL_HELPUTILITIES_H

namespace _jyx_telva_utl {
namespace help {

class HelpUtilities {
  public:
    // Opens `topic`. On failure evaluates tk_messageBox (title "Help", icon
    // error, type ok, -parent `parent` when that is neither null nor empty)
    // with the program's output, plus the read error or "Error: " and the
    // reason when the program could not be run. Never throws.
    static void open_online_help(const char* topic, const char* parent);
};

}  // namespace help
}  // namespace _jyx_telva_utl

#endif  // TCL_HELPUTILITIES_H
