// Test-only commands over analysis windows, for the analysis test entry
// (AnalysisEntry.cc). Windows are opened the program's way, with the main
// document's "OpenNewAnalysisWindowCommand"; a window is named by its
// document identifier (WINDOW).
//
//   test::window last                 the window the last open made (-1: none)
//   test::window runList FIRST SECOND the run list that command makes
//   test::window normalize PATH       normalizeDatabaseSpecification
//   test::window index                the count of windows constructed
//   test::window graphUnits           the rows of the table of graph units
//                                     (GraphUnitTable.h), each a dictionary:
//                                     document show track source lines kinds
//                                     maximum maximumWithLinesOnly minimum
//                                     report label unit style
//   test::window history WINDOW       the zoom history, oldest first, as
//                                     {start end interval} lists
//   test::window current WINDOW       the current segment
//   test::window armed|standalone WINDOW    0 or 1
//   test::window registered WINDOW    {side A path, side B path} registered
//   test::window shown WINDOW         the shown-objects set, sorted
//   test::window paths WINDOW         getListOfDatabasePathsAndLetters
//   test::window units WINDOW         {name document} of each graph unit
//   test::window databases WINDOW     "<directory> <1|0>" per set entry, sorted
//   test::window request WINDOW LINE  the line registered with the window's
//                                     database set (what line requests do)
//   test::window vectors WINDOW LINE  {x vector, y vector} of the line
//   test::window computed WINDOW      {start end points cut} last computed
//   test::window lines|active WINDOW UNIT    a unit's created or active lines
//   test::window lineVector WINDOW UNIT LINE the unit's own vector of a line
//   test::window setZoom WINDOW START END, setSegment WINDOW START END INTERVAL,
//       updateSegmentStack, previous, fixedInterval WINDOW CANDIDATE, convert,
//       computeValues, refreshGraphs, activate WINDOW PAIRS, nextColor,
//       updateDatabaseSet, reload WINDOW SPEC, perUS WINDOW COUNT,
//       perPoint WINDOW RATE          the window's operations
//
//   test::time value DOC TEXT, test::time str DOC TICKS
//                                     getTimeValue, getTimeStr on a document
//   test::fix START END INTERVAL MAXPOINTS    {code start end interval}
//   test::align values|up|down START END INTERVAL
//                                     {start end points ?interval?}
//   test::limits START END TOTAL      {start end interval points} after
//                                     makeNiceLimits (interval 7, points 9 in)
//   test::number TEXT                 {answer value} of the numeric readers
//   test::charged                     whether the deferred queue has work
#ifndef TESTS_UI_ENTRY_WINDOWCOMMANDS_H
#define TESTS_UI_ENTRY_WINDOWCOMMANDS_H

namespace testentry {

// Registers the commands above in the current interpreter.
void createWindowTestCommands();

}  // namespace testentry

#endif  // TESTS_UI_ENTRY_WINDOWCOMMANDS_H
