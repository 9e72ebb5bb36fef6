// `v2_design shell`: requests over the design namespace of one design
// database (tools/v2-design/DesignTool.h).
#include <memory>
#include <string>

#include "afs/AFSSession.h"
#include "afs/AFSTclCommand.h"
#include "afs/HandleAFSKinds.h"
#include "object/Finalizer.h"
#include "systemc/Introspection.h"
#include "systemc/MarkingTraceManager.h"
#include "systemc/TraceCommands.h"
#include "tcl/TclObject.h"
#include "utl/Exception.h"
#include "utl/OutputStream.h"
#include "utl/StringBuffer.h"
#include "v2-design/DesignTool.h"

namespace _jyx_telva_v2 {
namespace design_tool {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::OutputStream;
using _jyx_telva_utl::String;

namespace {

// The `list` request: the namespace command base acting by printing each
// selected node's namespace path string.
class ListCommand : public afs::AFSTclCommand {
  public:
    ListCommand(const afs::AFSSession* parser, OutputStream* out) : AFSTclCommand(parser, out) {}
    bool apply(const afs::AFSNode* node) override {
        const systemc::Handle* handle = node->getAFSHandle();
        if (handle == nullptr) return true;
        *out << handle->getHandleAFSPathString() << "\n";
        ++count;
        return true;
    }
    bool isNodeTraversable(const afs::AFSNode*) override { return true; }
    String getActionName() const override { return String("list"); }
};

// The text of a possibly null String.
const char* textOf(const String& text) { return text.isNull() ? "" : text.c_str(); }

void describe(const systemc::Handle* handle, OutputStream& out) {
    if (handle == nullptr) {
        out << "none\n";
        return;
    }
    char key[32];
    std::snprintf(key, sizeof key, "0x%llx", (unsigned long long)handle->getHandleAFSKey());
    out << "descriptor " << handle->getDescriptor().getString() << "\n"
        << "visible " << textOf(handle->getVisibleName()) << "\n"
        << "systemc " << textOf(handle->getSystemCPath()) << "\n"
        << "kind " << textOf(handle->getHandleAFSKind()) << "\n"
        << "key " << key << "\n";
}

// The request word and the rest of the line.
void splitRequest(const std::string& line, std::string& word, std::string& rest) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) {
        word.clear();
        rest.clear();
        return;
    }
    size_t end = line.find_first_of(" \t", start);
    word = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t restStart =
        end == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", end);
    rest = restStart == std::string::npos ? std::string() : line.substr(restStart);
}

// Runs the namespace command `make` gives for the session's parser on the
// request's words, read as a Tcl list (nothing in them is evaluated);
// false, with one "error: ..." line after what the command wrote, when the
// words are no list or the command fails.
template <class Make>
bool runCommand(const systemc::Introspection& introspection, const std::string& request,
                const std::string& rest, OutputStream& out, Make make) {
    TclObject words(rest.c_str());
    int length = 0;
    if (Tcl_ListObjLength(nullptr, words.getTclObj(), &length) != TCL_OK) {
        out << "error: the words of " << request.c_str() << " are not a list\n";
        return false;
    }
    try {
        _jyx_telva_object::ConstObjRef<afs::AFSSession> session(
            afs::getDefaultAFSSession(&introspection));
        std::unique_ptr<afs::AFSTclCommand> command(make(session.operator->()));
        command->doit(words);
    } catch (_jyx_telva_utl::Exception* e) {
        out << "error: " << e->toOneLine() << "\n";
        return false;
    }
    return true;
}

// ---- The trace family ------------------------------------------------------------------

bool isTraceRequest(const std::string& word) {
    return word == "find" || word == "trace" || word == "untrace" || word == "trace_transactions" ||
           word == "untrace_transactions";
}

// Runs one command of the trace family over a marking trace manager (the
// marks live in the namespace, so they last from request to request) and
// writes what the command writes.
bool runTraceRequest(const systemc::Introspection& introspection, const std::string& word,
                     const std::string& rest, OutputStream& out) {
    _jyx_telva_object::ObjRef<systemc::MarkingTraceManager> manager(
        new systemc::MarkingTraceManager);
    return runCommand(introspection, word, rest, out,
                      [&](const afs::AFSSession* session) -> afs::AFSTclCommand* {
                          if (word == "find")
                              return new systemc::FindForTraceTclCommand(session, &out, manager);
                          if (word == "trace")
                              return new systemc::TraceTclCommand(session, &out, manager);
                          if (word == "untrace")
                              return new systemc::UntraceTclCommand(session, &out, manager);
                          if (word == "trace_transactions")
                              return new systemc::TraceMethodsTclCommand(session, &out, manager);
                          return new systemc::UntraceMethodsTclCommand(session, &out, manager);
                      });
}

}  // namespace

ShellNodes::ShellNodes() {}
ShellNodes::~ShellNodes() {}

void ShellNodes::keep(const systemc::Handle* handle) {
    if (handle != nullptr) held = handle;
}

const systemc::Handle* ShellNodes::get() const { return held; }

bool runShellRequest(const systemc::Introspection& introspection, const std::string& line,
                     OutputStream& out, ShellNodes& nodes) {
    std::string word, rest;
    splitRequest(line, word, rest);
    if (word.empty()) return true;
    bool ok = true;
    if (word == "list") {
        ok = runCommand(introspection, word, rest, out, [&](const afs::AFSSession* session) {
            return new ListCommand(session, &out);
        });
    } else if (isTraceRequest(word)) {
        ok = runTraceRequest(introspection, word, rest, out);
    } else if (word == "describe") {
        const systemc::Handle* handle = introspection.getHandleByVisibleName(String(rest.c_str()));
        nodes.keep(handle);
        describe(handle, out);
    } else if (word == "resolve") {
        const systemc::Handle* handle = introspection.getHandle(nullptr, TclObject(rest.c_str()));
        nodes.keep(handle);
        if (handle == nullptr)
            out << "none\n";
        else
            out << handle->getHandleAFSPathString() << "\n";
    } else if (runValueRequest(introspection, word, rest, out, ok, nodes)) {
        // acquire, watch (ShellValues.cc)
    } else {
        out << "error: unknown request \"" << word.c_str()
            << "\" (list, describe PATH, resolve DESCRIPTOR, find, trace, untrace, "
               "trace_transactions, untrace_transactions, acquire PATH [STAGES], watch PATH "
               "RADIX)\n";
        ok = false;
    }
    // Children lists nobody holds any more (none on the path of the node
    // `nodes` holds) go now, not at exit.
    _jyx_telva_object::Finalizer::run();
    return ok;
}

}  // namespace design_tool
}  // namespace _jyx_telva_v2
