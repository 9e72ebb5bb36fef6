// The utility Tcl commands that the script library relies on beyond plain
// Tcl: the MATH_ family (TclObject::createStandardCommands), list scanners
// over raw list text, option-list matching, signed and unsigned 64-bit
// comparisons, typeof / bool / apply, the Lisp printer t2l, process
// identity and process groups, descriptors behind channels, host lookups,
// native calls by address and feeding a command through standard input.
//
// Commands registered here (usage words in the wrong-number errors):
//   ::List::listItem string                       length of the first item
//   ::List::getElement string start               "first last next brace"
//   ::List::searchElement string start end element   "index " or "-1 "
//   ::List::optionListMatch ?mode? list key pattern ?key pattern ...?
//   typeof object / bool number / apply function list
//   ::Utilities::sign_gt|ge|lt|le x1 x2, ::Utilities::unsign_gt|ge|lt|le x1 x2
//   ::Utilities::getCurrentUser, isProcessExist pid, getUniqueProcessId ?pid,
//     isUniqueProcessExist uniq_pid, setsid, getpgid ?pid,
//     getSocketDescriptor socket_name, set_close_on_exec_flag fd 1/0,
//     allowSetForegroundWindow, cfunction_invoke_1 address int,
//     cfunction_invoke_2 address int int, dup_test file command,
//     revert_stdin
//   host_info addresses|address_name|official_name|aliases host
//   t2l ?value ...?
//
// The list scanners share one notion of an item of list text: from its
// first character, a backslash makes the next character ordinary, "{"
// raises a depth, "}" lowers it or, at depth 0, ends the item before it,
// and white space at depth 0 or the end of the text ends the item. Braces
// stay part of the item.
//
// Unique process identity: "<pid>.<start time>", the start time being the
// 22nd field of /proc/<pid>/stat (clock ticks after boot), which stays the
// same for the life of a process, so the pair is unique even when process
// identifiers are reused.
//
// `apply` shares its name with Tcl 8.6's own lambda command: a first word
// that is a lambda expression (a list of two or three words that names no
// command) goes to Tcl's apply, which is kept when these commands are
// registered; any other call is the program's form, `apply function list`.
//
// Every command runs on the main thread in the interpreter it was created
// in; `apply` and the lambda form re-enter Tcl.
#ifndef TCL_UTILITYCOMMANDS_H
#define TCL_UTILITYCOMMANDS_H

#include <tcl.h>

namespace _jyx_telva_tcl {
namespace utl {

// Registers every command of this file in `interp`, first of all the MATH_
// family; the order of the functions below. Returns 0 (TCL_OK); the
// outcome of each registration is not checked.
int PelmartclUtlInit(Tcl_Interp* interp);

// The groups PelmartclUtlInit calls; each returns 0.
int PelmartclListCreateCommands(Tcl_Interp* interp);
int PelmartclSystemCreateCommands(Tcl_Interp* interp);
int AllowSetForegroundWindowCreateCommands(Tcl_Interp* interp);
int PelmartclCFunctionInvoke(Tcl_Interp* interp);
int NetUtilsCreateCommands(Tcl_Interp* interp);
int PelmartclLispCreateCommands(Tcl_Interp* interp);
int createDupChannelCommand(Tcl_Interp* interp);

// The start time of process `pid` (field 22 of /proc/<pid>/stat, read from
// the last ")" on, so that a process name holding blanks or parentheses
// does not shift the fields); 0 when the record cannot be read.
unsigned long long getProcessTime(unsigned long pid);

}  // namespace utl
}  // namespace _jyx_telva_tcl

#endif  // TCL_UTILITYCOMMANDS_H
