// The standard window and dialog commands against stand-ins of the script
// library's procedures (Tcl procedures that log their words), the model
// helpers of StandardInterfaces, and the reading of a document from its file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "document/DocumentTestSupport.h"
#include "document/StandardCommandsSupport.h"
#include "document/tcl/DocumentBuilder.h"
#include "document/tcl/StandardCommands.h"
#include "document/tcl/StandardInterfaces.h"
#include "document/tcl/Variables.h"
#include "support/TempDir.h"
#include "utl/Exception.h"

namespace {

using namespace document_test;
using namespace _jyx_telva_document::tcl;
using _jyx_telva_document::DocumentHolder;
using _jyx_telva_document::RecordArgumentEvent;
using _jyx_telva_document::RecordReplayListener;
using _jyx_telva_object::ModelID;
using _jyx_telva_utl::Local;
using tcl_test::TclObject;

// The script library's procedures, logging their words into ::calls and
// answering ::answer (read, write) or ::chosen (the open dialog).
const char* const kStandIns = R"(
    set ::calls {}
    set ::answer 1
    set ::chosen {}
    namespace eval ::Document {}
    namespace eval ::UI::Message {}
    proc ::Document::readDocumentFile {args} {
        lappend ::calls [list read {*}$args]
        return $::answer
    }
    proc ::Document::writeDocumentFile {args} {
        lappend ::calls [list write {*}$args]
        return $::answer
    }
    proc ::UI::open_file_command {args} {
        lappend ::calls [list open {*}$args]
        return $::chosen
    }
    foreach procedure {raiseWindow hideWindow silentDestroyWidget} {
        proc ::UI::$procedure {args} "lappend ::calls \[list $procedure {*}\$args]"
    }
    proc ::UI::Message::errorMessage {args} {
        lappend ::calls [list errorMessage {*}$args]
    }
)";

// An Apply command whose work the test gives.
class TestApply : public ApplyCommand {
  public:
    // May stay empty, in which case Apply succeeds without doing anything. Calling an empty
    // std::function would throw, hence the check in apply.
    std::function<void(Document*)> work;
    void apply(Document* document) override {
        if (work) work(document);
    }
};

// A dialog document with the standard variables and commands.
class DialogBuilder : public DocumentBuilder {
  public:
    // The workspace is built in the constructor, so a temporary builder can be used with doBuild
    // called straight on it, as the fixture's dialog method does. A null apply means a dialog that
    // has no Apply command.
    DialogBuilder(Document* document, TestApply* apply) : DocumentBuilder(document), apply(apply) {
        buildDocumentWorkspace();
    }

  protected:
    // These starting values are what the tests count on. Title, XCoord, WindowWidth, WindowHeight,
    // WindowList and DataList get no variable here, and TheModelHelpersGiveTheirFallbacks needs
    // them to be missing; adding one would change what that test sees.
    void createOwnVariables() override {
        typedef StandardInterfaces S;
        addTclStringVariable(S::WidgetName, "WidgetName", ".dialog");
        addTclStringVariable(S::ParentWidgetName, "ParentWidgetName", ".main");
        // Empty stands for no error: OK closes the dialog when Apply leaves this variable empty.
        addTclStringVariable(S::ErrorMessage, "ErrorMessage", "");
        addTclStringVariable(S::HelpTopic, "HelpTopic", "DIALOG_TOPIC");
        // An empty file name makes the read command and loadFromFile do nothing, so tests that
        // read set it first.
        addTclStringVariable(S::DocumentFile, "DocumentFile", "");
        addTclStringVariable(S::ReadDocumentDialogInitialFile, "ReadDocumentDialogInitialFile",
                             "/data/start.doc");
        addTclStringVariable(S::ReadDocumentDialogTitle, "ReadDocumentDialogTitle", "Open a file");
        // A list of file types whose single entry is itself a list of two words. Its text is
        // therefore "{Documents .doc}", and the braces show up again in the logged dialog call.
        addTclListVariable(S::ReadDocumentDialogTypes, "ReadDocumentDialogTypes",
                           TclObject() << (TclObject() << "Documents"
                                                       << ".doc"));
        // With 0 here no subdocument is passed to the read procedure; the tag and the flag below
        // go along only once this number is positive.
        addTclIntegerVariable(S::SubDocumentForSaveID, "SubDocumentForSaveID", 0);
        addTclStringVariable(S::SubDocumentForSaveTag, "SubDocumentForSaveTag", "Part");
        addTclIntegerVariable(S::SaveOnlySubDocument, "SaveOnlySubDocument", 1);
    }
    void createCommands() override {
        addStandardCommands(*this);
        // Registered under ApplyCommand's own ID, so OKCommand finds the test's subclass as the
        // document's Apply.
        if (apply != nullptr) addTclCommand(apply, ApplyCommand::ID, "ApplyCommand");
        addTclCommand(OKCommand::singleton(), OKCommand::ID, "OKCommand");
    }

  private:
    TestApply* apply;
};

// Logs the arguments a running command records.
class ArgumentLog : public RecordReplayListener {
  public:
    explicit ArgumentLog(Log& log) : log(log) {}
    void fire(const RecordArgumentEvent& e) override {
        // An empty value leaves just the name and the sign, as in "OpenFileResult=" for a
        // cancelled dialog.
        log.push_back(std::string(e.name) + "=" + e.value);
    }
    Log& log;
};

class StandardCommandsTest : public DocumentTest {
  protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // Evaluated anew for each test, after the base class's SetUp. It resets ::calls, ::answer
        // and ::chosen and also restores procedures that an earlier test has replaced.
        run(kStandIns);
    }
    Document* dialog(TestApply* apply = nullptr) {
        Document* document = makeDocument(typeA(), "Dialog");
        DialogBuilder(document, apply).doBuild(nullptr);
        return document;
    }
    // Returns the logged calls and empties the log, so an expectation covers just what happened
    // since the previous one. The answer is a Tcl list with one element for each call, which puts
    // braces around a call of several words.
    std::string calls() {
        std::string answer = run("set ::calls");
        run("set ::calls {}");
        return answer;
    }
    // Writes through the Tcl variable and not through the C++ model, so the commands meet the
    // value as a script would have left it.
    void set(Document* document, const char* name, const char* value) {
        TclObject(value).setValueToVariable(Variables::getModelVariableName(document, name));
    }
    // An unset variable gives "<unset>", which keeps it apart from one that holds an empty text.
    std::string get(Document* document, const char* name) {
        TclObject value;
        value.getValueFromVariable(Variables::getModelVariableName(document, name));
        return value.isNull() ? "<unset>" : value.getString();
    }
    // Runs the command of `name` as ::Document::runCommand would, with the
    // enable rule.
    void execute(Document* document, const char* name) {
        // execute asks the enable rule first and skips a disabled command, whereas calling run
        // directly would not.
        document->getCommand(name)->execute(document);
    }
};

// Four runs give three calls. The first has no file and logs nothing; the identifiers 0 and -3
// pass the file and the document alone; 12 adds the words "12 Part 1", made of the identifier, the
// tag and the flag.
TEST_F(StandardCommandsTest, ReadingPassesTheSubdocumentOnlyWhenItsIdentifierIsPositive) {
    Document* document = dialog();
    std::string id = std::to_string(document->getID());
    execute(document, "ReadDocumentCommand");  // no file: nothing
    set(document, "DocumentFile", "/data/a b.doc");
    execute(document, "ReadDocumentCommand");
    set(document, "SubDocumentForSaveID", "-3");
    execute(document, "ReadDocumentCommand");
    set(document, "SubDocumentForSaveID", "12");
    execute(document, "ReadDocumentCommand");
    // The braces around /data/a b.doc show that a path with a blank arrives as one word.
    EXPECT_EQ(calls(), "{read {/data/a b.doc} " + id + "} {read {/data/a b.doc} " + id +
                           "} {read {/data/a b.doc} " + id + " 12 Part 1}");
}

TEST_F(StandardCommandsTest, TheReadDialogRecordsItsOutcomeAndReadsTheChosenFile) {
    Document* document = dialog();
    std::string id = std::to_string(document->getID());
    Log recorded;
    // The listener writes into the local log recorded, so it is removed again at the end of the
    // test.
    auto* listener = hold(new ArgumentLog(recorded));
    RecordReplay::getModelSingleton()->addListener(listener);

    // Cancelled: nothing read, "DocumentFile" unchanged, the empty outcome
    // recorded.
    set(document, "DocumentFile", "/data/before.doc");
    // ::chosen is still empty, which is how the open dialog answers when the user cancels.
    execute(document, "ReadDocumentDialog");
    EXPECT_EQ(calls(), "{open /data/start.doc {Open a file} {{Documents .doc}}}");
    EXPECT_EQ(get(document, "DocumentFile"), "/data/before.doc");
    EXPECT_EQ(recorded, (Log{"BatchCommandFlag=1", "OpenFileResult="}));

    recorded.clear();
    // With a file chosen, the same command stores it in "DocumentFile" and reads it, so the open
    // call is followed by a read call.
    run("set ::chosen /data/chosen.doc");
    execute(document, "ReadDocumentDialog");
    EXPECT_EQ(calls(),
              "{open /data/start.doc {Open a file} {{Documents .doc}}} {read "
              "/data/chosen.doc " +
                  id + "}");
    EXPECT_EQ(get(document, "DocumentFile"), "/data/chosen.doc");
    EXPECT_EQ(recorded, (Log{"BatchCommandFlag=1", "OpenFileResult=/data/chosen.doc"}));

    // A replayed run: no dialog, the recorded file.
    recorded.clear();
    {
        // Local sets the static argument for this block and puts the old value back at its end.
        // With the flag at "1" the file comes from OpenFileResult, so no open call is logged, yet
        // both arguments are recorded again as in the first run.
        Local<String> batch(ReadDocumentDialog::BatchCommandFlag, String("1"));
        Local<String> file(ReadDocumentDialog::OpenFileResult, String("/data/replayed.doc"));
        execute(document, "ReadDocumentDialog");
    }
    EXPECT_EQ(calls(), "{read /data/replayed.doc " + id + "}");
    EXPECT_EQ(recorded, (Log{"BatchCommandFlag=1", "OpenFileResult=/data/replayed.doc"}));
    RecordReplay::getModelSingleton()->removeListener(listener);
}

TEST_F(StandardCommandsTest, AFailedWriteLeavesCannotWriteToAndATclErrorIsThrown) {
    Document* document = dialog();
    std::string id = std::to_string(document->getID());
    // The answer is taken as a Tcl boolean: "1" and "yes" mean success. A text that is no boolean
    // counts as a failed write and not as a script error.
    const struct {
        const char* answer;
        const char* message;
    } cases[] = {
        {"1", ""},
        {"yes", ""},
        {"0", "Cannot write to /out/x.doc"},
        {"not a boolean", "Cannot write to /out/x.doc"},
    };
    for (const auto& c : cases) {
        set(document, "ErrorMessage", "");
        // The braces keep an answer of several words, such as "not a boolean", together as one
        // argument of set.
        run(("set ::answer {" + std::string(c.answer) + "}").c_str());
        WriteDocumentCommand::writeDocumentFile(document, "/out/x.doc", "Title Zoom");
        EXPECT_EQ(get(document, "ErrorMessage"), c.message) << c.answer;
        EXPECT_EQ(calls(), "{write /out/x.doc " + id + " {Title Zoom}}");
    }
    {
        // The command takes its file from this static argument and passes an empty title, logged
        // as {}. Once the block ends the argument is restored, so the next run finds no file name
        // and does nothing.
        Local<String> file(WriteDocumentCommand::FileName, String("/out/y.doc"));
        execute(document, "WriteDocumentCommand");
        EXPECT_EQ(calls(), "{write /out/y.doc " + id + " {}}");
    }
    execute(document, "WriteDocumentCommand");  // no file name: nothing
    EXPECT_EQ(calls(), "");
    // A procedure that raises an error is treated differently from one that answers false: the
    // error is thrown to the caller, with a line end added to its text, and is not turned into the
    // "Cannot write to" message.
    run("proc ::Document::writeDocumentFile {args} {error {disk on fire}}");
    try {
        WriteDocumentCommand::writeDocumentFile(document, "/out/z.doc", "");
        ADD_FAILURE() << "no exception";
    } catch (_jyx_telva_utl::Exception* e) {
        EXPECT_STREQ(e->toString(), "disk on fire\n");
    }
}

// Stricter than the answer of a write, which also accepts the boolean word "yes": here the answer
// must be an integer, so "abc", an empty text and 1.5 fail. A script error gives false as well and
// does not leave loadFromFile as an exception.
TEST_F(StandardCommandsTest, LoadingSucceedsOnlyOnAnIntegerAnswerOtherThanZero) {
    Document* document = dialog();
    EXPECT_FALSE(StandardInterfaces::loadFromFile(document));  // empty file: nothing evaluated
    EXPECT_FALSE(StandardInterfaces::loadFromFile(nullptr));
    EXPECT_EQ(calls(), "");
    set(document, "DocumentFile", "/data/doc");
    const struct {
        const char* body;
        bool loaded;
    } cases[] = {
        {"return 1", true},   {"return 7", true},      {"return 0", false},   {"return abc", false},
        {"return {}", false}, {"error broken", false}, {"return 1.5", false},
    };
    for (const auto& c : cases) {
        // The procedure is defined anew for each case. It no longer logs its words, so this loop
        // checks the returned value alone.
        run(("proc ::Document::readDocumentFile {args} {" + std::string(c.body) + "}").c_str());
        EXPECT_EQ(StandardInterfaces::loadFromFile(document), c.loaded) << c.body;
    }
}

TEST_F(StandardCommandsTest, RaiseHideAndDestroyNeedAWidgetName) {
    Document* document = dialog();
    execute(document, "RaiseCommand");
    execute(document, "HideWindowCommand");
    execute(document, "DestroyCommand");
    EXPECT_EQ(calls(), "{raiseWindow .dialog} {hideWindow .dialog} {silentDestroyWidget .dialog}");
    set(document, "WidgetName", "");
    execute(document, "RaiseCommand");
    execute(document, "HideWindowCommand");
    execute(document, "DestroyCommand");
    // Called directly because there is no document to look the command up in; a null document must
    // be ignored just like an empty widget name.
    RaiseCommand::singleton()->run(nullptr);
    EXPECT_EQ(calls(), "");
}

// One dialog goes through four outcomes of Apply, and the order matters: a message left by one
// step is still in "ErrorMessage" when the next OK starts, so OK has to clear it before it runs
// Apply.
TEST_F(StandardCommandsTest, OkFollowsApply) {
    auto* apply = hold(new TestApply);
    Document* document = dialog(apply);
    // Apply succeeds: the dialog closes.
    execute(document, "OKCommand");
    EXPECT_EQ(calls(), "{silentDestroyWidget .dialog}");
    // Apply leaves a message: shown, the dialog stays, the message as Apply
    // wrote it.
    apply->work = [](Document* d) {
        StandardInterfaces::setStringToModel(d, StandardInterfaces::ErrorMessage, "Bad zoom");
    };
    execute(document, "OKCommand");
    EXPECT_EQ(calls(), "{errorMessage {Bad zoom}}");
    // Showing the message does not consume it: the variable keeps the text after the box.
    EXPECT_EQ(get(document, "ErrorMessage"), "Bad zoom");
    // "not confirmed" shows no message box.
    apply->work = [](Document* d) {
        StandardInterfaces::setStringToModel(d, StandardInterfaces::ErrorMessage, "not confirmed");
    };
    execute(document, "OKCommand");
    EXPECT_EQ(calls(), "");
    // An exception of Apply goes into the empty "ErrorMessage"; the dialog
    // stays.
    apply->work = [](Document*) {
        // throwApplyError evaluates the command it is given, here one that appends the word asked
        // to ::calls, and then ends Apply with an exception.
        ApplyCommand::throwApplyError(TclObject() << "lappend"
                                                  << "::calls"
                                                  << "asked");
    };
    execute(document, "OKCommand");
    // Just the word from the evaluated command and no errorMessage call: the "not confirmed" of
    // the exception opens no message box either.
    EXPECT_EQ(calls(), "asked");
    // The line end comes from the exception's text. It also proves that the value was written by
    // this run, since the step before left "not confirmed" without one.
    EXPECT_EQ(get(document, "ErrorMessage"), "not confirmed\n");
}

TEST_F(StandardCommandsTest, OkIsEnabledExactlyWhenApplyIs) {
    // A document without an Apply command leaves OK enabled, and OK then simply closes the dialog.
    Document* withoutApply = dialog();
    OKCommand* ok = OKCommand::singleton();
    EXPECT_TRUE(ok->isAlwaysEnabled(withoutApply));
    EXPECT_TRUE(ok->isExecutionEnabled(withoutApply));
    execute(withoutApply, "OKCommand");
    EXPECT_EQ(calls(), "{silentDestroyWidget .dialog}");

    // With isAlwaysEnabled false the decision falls to isEnabled, which the test switches through
    // the enabled field. OK has to give the same answers as this command.
    class DisabledApply : public TestApply {
      public:
        bool isAlwaysEnabled(Document*) override { return false; }
        bool isEnabled(Document*) override { return enabled; }
        bool enabled = false;
    };
    auto* apply = hold(new DisabledApply);
    Document* document = dialog(apply);
    EXPECT_FALSE(ok->isAlwaysEnabled(document));
    EXPECT_FALSE(ok->isExecutionEnabled(document));
    execute(document, "OKCommand");  // skipped
    EXPECT_EQ(calls(), "");
    // OK asks Apply afresh at each call, so the switch takes effect without rebuilding the dialog.
    apply->enabled = true;
    EXPECT_TRUE(ok->isExecutionEnabled(document));
}

TEST_F(StandardCommandsTest, HelpTakesTheArgumentTheNumberOrTheDocumentsTopic) {
    // A help program on PATH that writes its words into a file.
    testsupport::TempDir work;
    std::string directory = work.path();
    std::string logFile = directory + "/words";
    {
        // The inner block closes the stream, so the script is complete on disk before it is made
        // executable and run. It appends its words to the log file and prints OK as its answer.
        std::ofstream program(directory + "/jyx_online_help.exe");
        program << "#!/bin/sh\necho \"$@\" >> '" << logFile << "'\necho OK\n";
    }
    run(("file attributes " + directory + "/jyx_online_help.exe -permissions 0755").c_str());
    // The test's directory comes first, so its program is found before another one of the same
    // name.
    std::string path = directory + ":" + (getenv("PATH") != nullptr ? getenv("PATH") : "");
    std::string oldPath = getenv("PATH") != nullptr ? getenv("PATH") : "";
    // Changes the environment of the whole process, which is why the old value was saved above and
    // is set again after the last help call.
    setenv("PATH", path.c_str(), 1);

    Document* document = dialog();
    // With no argument set, the topic comes from the document's "HelpTopic", DIALOG_TOPIC.
    execute(document, "HelpCommand");
    {
        // An empty TopicArg counts as not given, so the number 42 is used, ahead of the document's
        // own topic.
        Local<int> number(HelpCommand::TopicIDArg, 42);
        Local<String> empty(HelpCommand::TopicArg, String(""));
        execute(document, "HelpCommand");
        // Set on top of the empty value while the number is still 42, so this run shows that a
        // named topic wins over a number. The locals are undone in reverse order, which brings
        // TopicArg back to the empty text first and then to its first value.
        Local<String> topic(HelpCommand::TopicArg, String("NAMED_TOPIC"));
        execute(document, "HelpCommand");
    }
    setenv("PATH", oldPath.c_str(), 1);
    std::ifstream words(logFile);
    std::string all((std::istreambuf_iterator<char>(words)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all,
              "Telva_Users_Guide DIALOG_TOPIC normal\n"
              "Telva_Users_Guide 42 normal\n"
              "Telva_Users_Guide NAMED_TOPIC normal\n");
}

TEST_F(StandardCommandsTest, TheModelHelpersGiveTheirFallbacks) {
    typedef StandardInterfaces S;
    Document* document = dialog();
    // Null document, missing model, model of another class.
    for (Document* d : {static_cast<Document*>(nullptr), document}) {
        // A missing string model gives a null text, not an empty one, so a caller can tell the two
        // apart.
        EXPECT_EQ(S::getStringFromModel(d, S::Title).c_str(), nullptr);
        EXPECT_EQ(S::getIntegerFromModel(d, S::XCoord), 0);
        EXPECT_EQ(S::getLongLongFromModel(d, S::WindowWidth), 0);
        // The model exists but is of another class; the getter gives its fallback and does not try
        // to convert the text.
        EXPECT_FALSE(S::getBooleanFromModel(d, S::DocumentFile));  // a string model
        EXPECT_EQ(tcl_test::text(S::getListFromModel(d, S::WindowList)), "");
        EXPECT_EQ(S::getListFromModel(d, S::WindowList).getElementCount(), 0);
        EXPECT_TRUE(S::getValueFromModel(d, S::WindowList).isNull());
        EXPECT_EQ(S::getSubdocument(d, S::DataList), nullptr);
        // A setter reports a missing or unsuitable model by returning false; it neither creates a
        // model nor throws.
        EXPECT_FALSE(S::setStringToModel(d, S::Title, "x"));
        EXPECT_FALSE(S::setIntegerToModel(d, S::WidgetName, 1));  // a string model
        EXPECT_FALSE(S::setLongLongToModel(d, S::WindowHeight, 1));
        EXPECT_FALSE(S::setBooleanToModel(d, S::ErrorMessage, true));  // a string model
        EXPECT_FALSE(S::setListToModel(d, S::WindowList, TclObject("a")));
        EXPECT_FALSE(S::setValueToModel(d, S::WindowList, TclObject("a")));
    }
    // The helpers on models that are there.
    EXPECT_EQ(std::string(S::getStringFromModel(document, S::WidgetName)), ".dialog");
    // Null is accepted by the setter and stored as an empty text, so the variable stays set.
    EXPECT_TRUE(S::setStringToModel(document, S::WidgetName, nullptr));
    EXPECT_EQ(get(document, "WidgetName"), "");
    EXPECT_TRUE(S::setIntegerToModel(document, S::SubDocumentForSaveID, 9));
    EXPECT_EQ(S::getIntegerFromModel(document, S::SubDocumentForSaveID), 9);
    // The identifier belongs to a string variable, so the integer model class has to be named. The
    // model that is found does not match it, and the setter returns false.
    EXPECT_FALSE(S::setIntegerToModel<IntegerVariableModel>(document, S::SubDocumentForSaveTag, 1));
    EXPECT_EQ(tcl_test::text(S::getListFromModel(document, S::ReadDocumentDialogTypes)),
              "{Documents .doc}");
    // DialogBuilder creates no such variable itself; the build provides it and has left it true by
    // now.
    EXPECT_TRUE(S::getBooleanFromModel(document, S::DocumentBuilt));
    Document* held = makeDocument(typeB(), "Held");
    static ModelID<DocumentHolder> holderId;
    // getSubdocument looks through the holder and returns the document inside it, the same pointer
    // that was put in.
    document->addModel(holderId, new DocumentHolder(held));
    EXPECT_EQ(S::getSubdocument(document, holderId), held);
}

}  // namespace
