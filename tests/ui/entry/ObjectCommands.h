// Test-only commands over an analysis window's objects, line requests and
// report tables, for the analysis test entry (AnalysisEntry.cc). A window is
// named by its document identifier (ID).
//
//   test::objects add ID LIST AUTODETAIL   addObjects
//   test::objects remove ID LIST           removeObjects
//   test::objects requests ID              makeRequests
//   test::objects lines ID                 the database set's lines, sorted
//   test::objects average ID LINE          getAverageValue of the line
//                                          {run descriptor kind ?second?}
//   test::objects hasValues ID SPEC        whether the last computation read
//                                          the run SPEC
//   test::objects detail ID power|throughput   {A B}: the sides that
//                                          getDetail...ViewsToShow names
//   test::objects detailed ID power|data|transactions FORCE
//                                          addObjectsForDetail...
//   test::objects selected ID TYPE         getSelectedObjectsInReportTable
//   test::objects selectedInfo ID TYPE     getSelectedObjectsWithInfoInReportTable
//                                          (TYPE: the report table's
//                                          document-type name)
//   test::objects format VALUE             a report cell's text of VALUE
//   test::objects runReportCommand ID NAME executes the report tables'
//                                          command NAME on document ID (of
//                                          any class)
#ifndef TESTS_UI_ENTRY_OBJECTCOMMANDS_H
#define TESTS_UI_ENTRY_OBJECTCOMMANDS_H

namespace testentry {

// Registers the commands above in the current interpreter.
void createObjectTestCommands();

}  // namespace testentry

#endif  // TESTS_UI_ENTRY_OBJECTCOMMANDS_H
