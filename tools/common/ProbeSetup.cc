#include "common/ProbeSetup.h"

#include <tcl.h>

#include "access/Light.h"
#include "access/WatchEvaluator.h"
#include "common/ToolMain.h"
#include "debuggee/MemoryImage.h"
#include "debuggee/SystemCLayout.h"
#include "object/Finalizer.h"
#include "tcl/TclObject.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace tools {

using _jyx_telva_utl::Exception;

ProbeFiles takeProbeFiles(std::vector<std::string>& arguments) {
    ProbeFiles files;
    files.facts = debuggee::takeImageOption(arguments);
    if (files.facts.empty()) Exception::throwException("no --image FACTS given");
    for (size_t i = 0; i < arguments.size();) {
        if (arguments[i] != "--types") {
            ++i;
            continue;
        }
        if (!files.types.empty() || i + 1 == arguments.size() || arguments[i + 1].empty())
            Exception::throwException("want --types DB and --image FACTS");
        files.types = arguments[i + 1];
        arguments.erase(arguments.begin() + long(i), arguments.begin() + long(i) + 2);
    }
    if (files.types.empty()) Exception::throwException("want --types DB and --image FACTS");
    return files;
}

void setSystemCLayout(types::TypesData* types) {
    access::light::SystemCFriend::reset();
    for (const auto& value : debuggee::layoutValues(debuggee::readSystemCLayout(types)))
        access::light::SystemCFriend::set(value.first.c_str(), value.second);
}

namespace {

// "::v2::compute_dwarf_expr_lambda INITIAL BYTES", the debugger command of
// member paths (ac_int's and ac_fixed's v), for the expressions the probe's
// own paths have: DW_OP_plus_uconst only (a member's offset). Any other
// operation is an error: nothing here reads memory for an expression.
int computeMemberOffset(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    long long initial = 0;
    if (objc != 3 || Tcl_GetWideIntFromObj(interp, objv[1], &initial) != TCL_OK) {
        Tcl_SetResult(interp, const_cast<char*>("want INITIAL BYTES"), TCL_STATIC);
        return TCL_ERROR;
    }
    int length = 0;
    const unsigned char* bytes = Tcl_GetByteArrayFromObj(objv[2], &length);
    uint64_t address = uint64_t(initial) & 0xffffffffu;
    for (int i = 0; i < length;) {
        if (bytes[i++] != 0x23) {  // DW_OP_plus_uconst
            Tcl_SetResult(interp, const_cast<char*>("the probe computes member offsets only"),
                          TCL_STATIC);
            return TCL_ERROR;
        }
        uint64_t offset = 0;
        int shift = 0;
        bool more = true;
        while (more) {
            if (i == length || shift > 28) {
                Tcl_SetResult(interp, const_cast<char*>("a malformed member offset"), TCL_STATIC);
                return TCL_ERROR;
            }
            offset |= uint64_t(bytes[i] & 0x7f) << shift;
            more = (bytes[i++] & 0x80) != 0;
            shift += 7;
        }
        address = (address + offset) & 0xffffffffu;
    }
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj((Tcl_WideInt)address));
    return TCL_OK;
}

}  // namespace

void defineImageDebugger(const debuggee::MemoryImage& image, types::TypesData* types) {
    Tcl_Interp* interp = _jyx_telva_tcl::utl::TclObject::getInterpreter();
    image.defineReadCommand(interp);
    Tcl_Eval(interp, "namespace eval ::v2 {}");
    // The pointer reads of dereferencing expressions (a payload's data
    // field): the word at the address, through the image.
    Tcl_Eval(interp,
             "proc gdb_eval_silent {text format} {\n"
             "    if {![regexp {^\\*\\((long|int)\\*\\)\\(([0-9]+)\\)$} $text - type address]} {\n"
             "        error \"No symbol table is loaded for \\\"$text\\\"\"\n"
             "    }\n"
             "    binary scan [gdb_read_mem $address 4] i value\n"
             "    return $value\n"
             "}");
    Tcl_CreateObjCommand(interp, "::v2::compute_dwarf_expr_lambda", computeMemberOffset, nullptr,
                         nullptr);
    // An image is a stop in no signal's update, and has no printer of whole
    // values (a structure, an array or a container as gdb prints them).
    Tcl_Eval(interp, "proc ::v2::updating_signal {} {return 0}");
    Tcl_Eval(interp,
             "proc gdb_print_value {text args} {\n"
             "    error \"a memory image has no printer of whole values\"\n"
             "}");
    access::watch::installDebuggerHooks();
    if (types != nullptr) {
        setSystemCLayout(types);
    } else {
        access::light::SystemCFriend::reset();
    }
}

namespace {

int (*probeBody)(std::vector<std::string>) = nullptr;

int runProbeBody(int argc, char** argv) {
    const int status = probeBody(std::vector<std::string>(argv + 1, argv + argc));
    _jyx_telva_object::Finalizer::run();
    return status;
}

}  // namespace

int runProbe(const char* tool, int argc, char** argv, int (*body)(std::vector<std::string>)) {
    probeBody = body;
    return runTool(tool, argc, argv, runProbeBody, Needs::Tcl);
}

}  // namespace tools
}  // namespace _jyx_telva_v2
