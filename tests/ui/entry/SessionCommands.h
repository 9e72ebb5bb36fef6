// Test-only commands over the sessions of analysis windows and the colour
// icons of their table rows, for the analysis test entry (AnalysisEntry.cc).
// A window or table is named by its document identifier.
//
//   test::session store WINDOW        {storage directory, prefix} of the
//                                     window's document ("null" for null)
//   test::session tracking WINDOW     whether dirty tracking is on (0, 1)
//   test::session load WINDOW PATH    loadSession(PATH) alone
//   test::session postLoad WINDOW     postLoad()
//   test::session reports WINDOW      registers on the window a command
//                                     named "OpenAnalysisReportsCommand"
//                                     with a string argument
//                                     "SimulationDirectoryArg"; each run
//                                     appends its binding ("unbound" when
//                                     null) to the global list ::reportsAsked
//   test::session failWrites BYTES|off
//                                     the program's file writes (FileWrites)
//                                     take BYTES more bytes, then fail as a
//                                     full disk does; "off": they work again.
//                                     Answers the number of files the
//                                     failing writes before it opened
//   test::session icons TABLE NODE ?child?
//                                     the open icons that the table's icon
//                                     resolver gives the row object of the
//                                     BLT node NODE (with "child": a plain
//                                     framework row made under it)
#ifndef TESTS_UI_ENTRY_SESSIONCOMMANDS_H
#define TESTS_UI_ENTRY_SESSIONCOMMANDS_H

namespace testentry {

// Registers the commands above in the current interpreter.
void createSessionTestCommands();

}  // namespace testentry

#endif  // TESTS_UI_ENTRY_SESSIONCOMMANDS_H
