// A tclsh with a test namespace and the namespace command base linked in,
// for the Tcl-level tests of tests/afs/afs.test.
//
//   v2_afs_entry [script [argument ...]]
//
// The test namespace: top with cpu (ports a, b and field r), mem (field x)
// and big (ports p0 .. p149). Test commands:
//   test::afs::run WORD ...   runs a trace-like command (afs::AFSTclCommand)
//                             on the words; the dictionary {problem P
//                             applied A output O}: P the problem's message
//                             ("" on success), A the paths of the nodes acted
//                             on ("" for the root), O the text the command
//                             wrote.
//   test::afs::parse PATH     the parsed path, a list of {kind name}
//   test::afs::split TEXT RE  the pieces of TEXT between the matches of RE,
//                             as the path parser splits
#include <tcl.h>

#include "afs/AFSSession.h"
#include "afs/TestTree.h"
#include "utl/Exception.h"

namespace {

using namespace afs_test;

// The namespace of every test command; made once and kept.
const TestNamespace* testNamespace() {
    static ObjRef<TestNamespace>* held = [] {
        NodeShape cpu{
            "module",
            "cpu",
            {NodeShape{"port", "a", {}}, NodeShape{"port", "b", {}}, NodeShape{"field", "r", {}}}};
        NodeShape mem{"module", "mem", {NodeShape{"field", "x", {}}}};
        return new ObjRef<TestNamespace>(
            new TestNamespace(NodeShape{"root", "top", {cpu, mem, moduleWithPorts("big", 150)}}));
    }();
    return *held;
}

TclObject runCommand(const TclObject& words) {
    _jyx_telva_utl::StringBuffer out;
    TclObject applied;
    applied.makeEmptyList();
    TclObject problem("");
    {
        ConstObjRef<afs::AFSSession> parser(afs::getDefaultAFSSession(testNamespace()));
        RecordingCommand command(parser, &out);
        try {
            command.doit(words);
        } catch (_jyx_telva_utl::Exception* e) {
            problem = TclObject(e->toOneLine());
        }
        for (const std::string& path : command.applied) applied << path.c_str();
    }
    TclObject result;
    result << "problem" << problem << "applied" << applied << "output" << out.makeString();
    return result;
}

TclObject parsePath(const TclObject& words) {
    ConstObjRef<afs::AFSSession> parser(afs::getDefaultAFSSession(testNamespace()));
    return parser->parseAFSPath(String(words.getElement(0).getString()));
}

TclObject splitText(const TclObject& words) {
    return afs::splitAtRegularExpression(words.getElement(0), words.getElement(1));
}

int appInit(Tcl_Interp* interp) {
    if (Tcl_InitStubs(interp, "8.6", 0) == nullptr) return TCL_ERROR;
    if (Tcl_Init(interp) != TCL_OK) return TCL_ERROR;
    TclObject::initInterpreter(interp);
    TclObject::createCommand("test::afs::run", runCommand);
    TclObject::createCommand("test::afs::parse", parsePath);
    TclObject::createCommand("test::afs::split", splitText);
    return TCL_OK;
}

}  // namespace

int main(int argc, char** argv) {
    Tcl_FindExecutable(argv[0]);
    // Parenthesised: the real entry points, not the empty stubs table's.
    (Tcl_MainEx)(argc, argv, appInit, (Tcl_CreateInterp)());
    return 0;
}
