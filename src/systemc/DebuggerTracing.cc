// The design namespace of a run inside the debugger (systemc/DebuggerTracing.h).
#include "systemc/DebuggerTracing.h"

#include <map>
#include <tuple>

#include "access/WatchEvaluator.h"
#include "afs/Handle.h"
#include "debuggee/SystemCLayout.h"
#include "design/DesignMemory.h"
#include "lambda/Lambda.h"
#include "lambda/LambdaKinds.h"
#include "object/Finalizer.h"
#include "types/LambdaAndType.h"
#include "types/TypesData.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_object::ObjRef;
using _jyx_telva_utl::Exception;

// Created on first use and never deleted, so no destructor releases the namespace during process
// exit.
DebuggerTracing& DebuggerTracing::process() {
    static DebuggerTracing* tracing = new DebuggerTracing;
    return *tracing;
}

// Builds the new namespace completely in locals and replaces the members only at the end. An
// exception on the way, such as a file that cannot be read, therefore leaves the old namespace and
// its marks in force.
void DebuggerTracing::open(const char* design, const char* types) {
    ObjRef<design::DesignMemory> memory(design::DesignMemory::read(design));
    ObjRef<types::TypesData> typesData(types::TypesData::read(types));
    memory->setTypesData(typesData);
    ObjRef<Introspection> opened(Introspection::createIntrospection(memory));
    // A socket bound to a TLM tracer, and the tracer itself, are traced as
    // the tracer's pair: the pairs must be known here as in the session.
    opened->registerSocketPairs();
    ObjRef<MarkingTraceManager> marking(new MarkingTraceManager);
    // The marks of the namespace before, in the new one (a restarted run
    // keeps what was traced), each handle with the range it had.
    if (introspection != nullptr) {
        // Handles belong to one namespace, so each old one is looked up again by its descriptor in
        // the new one. A descriptor that no longer resolves is skipped and its mark is lost.
        for (const Handle* old : introspection->getTracedHandles().snapshot()) {
            const Handle* handle = opened->getHandle(nullptr, old->getDescriptor());
            if (handle == nullptr) continue;
            // Holds the fresh handle while its range is set and until the manager has marked it.
            _jyx_telva_object::ConstObjRef<Handle> held(handle);
            const String range = old->getRangeString();
            if (!range.isEmpty()) handle->setRange(range);
            marking->trace(handle);
        }
        // The traced bindings are a separate set and are carried over from the old namespace, so
        // this must come before `introspection` is replaced.
        opened->retraceBindingsMethods(marking, introspection);
    }
    // The two members change together: the manager's marks concern handles of this namespace, and
    // the requests use both after checking only `introspection`.
    introspection = opened;
    manager = marking;
}

TclObject DebuggerTracing::layout() const {
    needOpen();
    TclObject list;
    list.makeEmptyList();
    const debuggee::SystemCLayout values = debuggee::readSystemCLayout(
        design::DesignMemory::getTypesData(introspection->getDesignMemory()));
    // Names and values alternate in one flat list, not in nested pairs.
    for (const auto& value : debuggee::layoutValues(values))
        list << value.first.c_str() << static_cast<int>(value.second);
    return list;
}

// Afterwards requests throw through needOpen(), while marks() answers an empty table.
void DebuggerTracing::close() {
    introspection = nullptr;
    manager = nullptr;
}

// Has to run before `introspection` or `manager` is used, since both are null while nothing is
// open.
void DebuggerTracing::needOpen() const {
    if (introspection == nullptr) Exception::throwException("No design is open for tracing");
}

// Never returns null: an unknown descriptor throws before the caller has changed any mark. The
// result is a bare pointer, so callers put it into a reference at once.
const Handle* DebuggerTracing::resolve(const TclObject& descriptor) const {
    needOpen();
    const Handle* handle = introspection->getHandle(nullptr, descriptor);
    if (handle == nullptr) {
        _jyx_telva_utl::StringBuffer message;
        message << "Unknown descriptor: " << descriptor.getString();
        Exception::throwException(String(message));
    }
    return handle;
}

void DebuggerTracing::trace(const TclObject& descriptor, const String& range) {
    _jyx_telva_object::ConstObjRef<Handle> handle(resolve(descriptor));
    // An empty range leaves the handle's existing range alone; it does not clear it. The range is
    // set first so that the handle already has it when it is marked.
    if (!range.isEmpty()) handle->setRange(range);
    manager->trace(handle);
}

void DebuggerTracing::untrace(const TclObject& descriptor) {
    _jyx_telva_object::ConstObjRef<Handle> handle(resolve(descriptor));
    manager->untrace(handle);
}

void DebuggerTracing::traceBindings(const TclObject& descriptor) {
    _jyx_telva_object::ConstObjRef<Handle> handle(resolve(descriptor));
    manager->traceBindingsMethods(handle);
}

void DebuggerTracing::untraceBindings(const TclObject& descriptor) {
    _jyx_telva_object::ConstObjRef<Handle> handle(resolve(descriptor));
    manager->untraceBindingsMethods(handle);
}

// There is no descriptor to resolve here, so the open namespace must be checked explicitly.
void DebuggerTracing::untraceAll() {
    needOpen();
    manager->untraceAllHandles(introspection);
}

void DebuggerTracing::untraceAllBindings() {
    needOpen();
    manager->untraceAllBindingsMethods(introspection);
}

namespace {

// The handle's object in the program: false when it has none (no access
// path, an address of 0, or one the debugger cannot compute). The flags
// say what the entry is beyond the requests: kSignalValue for a signal's
// current value.
bool programObject(const Handle* handle, DebuggerTracing::Mark& mark) {
    const types::LambdaAndType* path = handle->getAccessPath();
    if (path == nullptr || path->getLambda() == nullptr) return false;
    // A signal is known to the recorder by where its current value lies,
    // also while the program stopped in its update reads the new one.
    const lambda::Lambda* where = path->getLambda();
    // Cleared first because the caller's Mark is uninitialized. The other fields are filled only
    // on success, so they must not be read after a false result.
    mark.flags = 0;
    // The address is taken from the lambda of the signal's current value, while the size below
    // still comes from the type of the whole path.
    if (auto* signal = dynamic_cast<const lambda::SignalValueLambda*>(where)) {
        where = signal->getCurrentLambda();
        mark.flags = DebuggerTracing::kSignalValue;
    }
    uint32_t address = 0;
    try {
        // Evaluated through the debugger at the time of the call, so the table reflects the
        // program as it is stopped now. A missing lambda is treated like address 0.
        address = where != nullptr ? where->computeInGDB() : 0;
    } catch (Exception*) {
        // One address that cannot be computed drops only its own handle and does not fail the
        // whole table.
        return false;
    }
    if (address == 0) return false;
    mark.address = address;
    mark.size = path->getTypePointer().getTypeSize();
    mark.code = uint32_t(handle->getAccessType());
    return true;
}

}  // namespace

// Recomputes the table from the two sets on each call, so nothing has to be kept in step with the
// marks. Handles without an object in the program stay marked in the namespace but are absent
// here.
std::vector<DebuggerTracing::Mark> DebuggerTracing::marks() const {
    std::vector<Mark> table;
    if (introspection == nullptr) return table;
    // The key order of address, code, size gives the table its sort order and merges handles that
    // share all three.
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, uint32_t> flags;
    auto add = [&](const Introspection::HandlesSet& set, uint32_t flag) {
        // Walks a snapshot, so the loop does not depend on the live set while addresses are
        // evaluated. A new map entry starts at 0 and collects flags: a signal value that is traced
        // (1|4) and also has its bound methods traced (2|4) ends as 7.
        for (const Handle* handle : set.snapshot()) {
            Mark mark;
            if (programObject(handle, mark))
                flags[{mark.address, mark.code, mark.size}] |= flag | mark.flags;
        }
    };
    add(introspection->getTracedHandles(), kTraced);
    add(introspection->getTracedBindingsMethods(), kBoundMethodsTraced);
    table.reserve(flags.size());
    // The key holds the code before the size but Mark declares the size first, hence the crossed
    // indexes 2 and 1.
    for (const auto& entry : flags)
        table.push_back({std::get<0>(entry.first), std::get<2>(entry.first),
                         std::get<1>(entry.first), entry.second});
    return table;
}

// Makes one inner list of four numbers per mark and keeps the order given. The values are passed
// as unsigned, so an address such as 0x80000000 is not handed over as a negative int.
TclObject DebuggerTracing::toList(const std::vector<Mark>& marks) {
    TclObject list;
    list.makeEmptyList();
    for (const Mark& mark : marks) {
        TclObject entry;
        entry.makeEmptyList();
        entry << static_cast<unsigned long>(mark.address) << static_cast<unsigned long>(mark.size)
              << static_cast<unsigned long>(mark.code) << static_cast<unsigned long>(mark.flags);
        list << entry;
    }
    return list;
}

namespace {

enum class Request {
    Trace,
    Untrace,
    TraceBindings,
    UntraceBindings,
    UntraceAll,
    UntraceAllBindings,
    Marks,
    Open,
    Close,
    IsOpen,
    Layout
};

// One row describes one Tcl command. The row's address is the command's client data, so the rows
// must live as long as the commands do, which the static table ensures.
struct RequestRow {
    const char* name;
    const char* usage;
    Request request;
    int words;  // arguments after the command's name
};

// clang-format off
const RequestRow kRequests[] = {
    {"::v2::intro::trace",                  "descriptor range", Request::Trace,               2},
    {"::v2::intro::untrace",                "descriptor",       Request::Untrace,             1},
    {"::v2::intro::trace_bindings",         "descriptor",       Request::TraceBindings,       1},
    {"::v2::intro::untrace_bindings",       "descriptor",       Request::UntraceBindings,     1},
    {"::v2::intro::untrace_all",            "",                 Request::UntraceAll,          0},
    {"::v2::intro::untrace_all_bindings",   "",                 Request::UntraceAllBindings,  0},
    {"::v2::intro::marks",                  "",                 Request::Marks,               0},
    {"::v2::intro::open",                   "design types",     Request::Open,                2},
    {"::v2::intro::close",                  "",                 Request::Close,               0},
    {"::v2::intro::is_open",                "",                 Request::IsOpen,              0},
    {"::v2::intro::layout",                 "",                 Request::Layout,              0},
};
// clang-format on

int requestCommand(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    const RequestRow& row = *static_cast<const RequestRow*>(data);
    // `objc` also counts the command's name: trace has 2 words and needs an `objc` of 3. Passing
    // this check is what makes objv[1] and objv[2] valid in the cases below.
    if (objc != row.words + 1) {
        Tcl_WrongNumArgs(interp, 1, objv, row.usage);
        return TCL_ERROR;
    }
    DebuggerTracing& tracing = DebuggerTracing::process();
    TclObject result;
    try {
        switch (row.request) {
            case Request::Trace:
                tracing.trace(TclObject(objv[1]), String(Tcl_GetString(objv[2])));
                break;
            case Request::Untrace:
                tracing.untrace(TclObject(objv[1]));
                break;
            case Request::TraceBindings:
                tracing.traceBindings(TclObject(objv[1]));
                break;
            case Request::UntraceBindings:
                tracing.untraceBindings(TclObject(objv[1]));
                break;
            case Request::UntraceAll:
                tracing.untraceAll();
                break;
            case Request::UntraceAllBindings:
                tracing.untraceAllBindings();
                break;
            // Nothing to do here, because the table is built after the switch.
            case Request::Marks:
                break;
            case Request::Open:
                tracing.open(Tcl_GetString(objv[1]), Tcl_GetString(objv[2]));
                break;
            case Request::Close:
                tracing.close();
                break;
            case Request::IsOpen:
                result = TclObject(tracing.isOpen() ? 1 : 0);
                break;
            case Request::Layout:
                result = tracing.layout();
                break;
        }
        // All tracing requests and the plain marks request answer the table as it stands after the
        // change. It is built inside the try, so an exception during evaluation also becomes a Tcl
        // error; the request's change to the marks is not undone then.
        if (row.request != Request::Open && row.request != Request::Close &&
            row.request != Request::IsOpen && row.request != Request::Layout)
            result = DebuggerTracing::toList(tracing.marks());
    } catch (Exception* e) {
        _jyx_telva_object::Finalizer::run();
        Tcl_SetObjResult(interp, Tcl_NewStringObj(e->toOneLine().c_str(), -1));
        return TCL_ERROR;
    }
    // Comes after the request has returned and dropped its own references, so that handles nobody
    // else holds can be finalized. The answer is already in `result` by now.
    _jyx_telva_object::Finalizer::run();
    // The filters the namespace evaluated left their results behind.
    Tcl_ResetResult(interp);
    // Open and close assign no result, so for them the interpreter's result stays empty after the
    // reset.
    if (result.getTclObj() != nullptr) Tcl_SetObjResult(interp, result.getTclObj());
    return TCL_OK;
}

// The module's V2watch makes this package a static one (load {} V2intro).
const bool kModulePackage = (access::watch::addModulePackage("V2intro", V2intro_Init), true);

}  // namespace

}  // namespace systemc
}  // namespace _jyx_telva_v2

extern "C" int V2intro_Init(Tcl_Interp* interp) {
    using namespace _jyx_telva_v2::systemc;
    // Must come before any other Tcl call, since an extension built for stubs reaches Tcl through
    // the table set up here.
    if (Tcl_InitStubs(interp, "8.6", 0) == nullptr) return TCL_ERROR;
    // An interpreter that is already current is kept, so loading the package into a second one
    // does not redirect existing users.
    if (TclObject::getInterpreter() == nullptr) TclObject::initInterpreter(interp);
    // All commands share one handler and differ only in the row they receive. No delete callback
    // is given because the rows are static and nothing has to be freed.
    for (const RequestRow& row : kRequests)
        Tcl_CreateObjCommand(interp, row.name, requestCommand, const_cast<RequestRow*>(&row),
                             nullptr);
    _jyx_telva_v2::access::watch::installDebuggerHooks();
    return Tcl_PkgProvide(interp, "V2intro", "1.0");
}
