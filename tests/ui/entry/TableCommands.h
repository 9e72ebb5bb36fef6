// Test-only commands over the summary side of analysis windows and the
// program's standard output, for the analysis test entry (AnalysisEntry.cc).
// A window is named by its document identifier (WINDOW).
//
//   test::tables selected WINDOW          getSelectedObjects
//   test::tables lastSummaryTime DIRECTORY
//   test::captureStdout SCRIPT            evaluates SCRIPT at global level
//                                         with the process's standard output
//                                         going to a file; answers what was
//                                         written there (a failing SCRIPT is
//                                         an error, after the output is put
//                                         back)
#ifndef TESTS_UI_ENTRY_TABLECOMMANDS_H
#define TESTS_UI_ENTRY_TABLECOMMANDS_H

namespace testentry {

// Registers the commands above in the current interpreter.
void createTableTestCommands();

}  // namespace testentry

#endif  // TESTS_UI_ENTRY_TABLECOMMANDS_H
