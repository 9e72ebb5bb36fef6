// `v2_design shell`: requests over the design namespace of one design
// database (tools/v2-design/DesignTool.h).
#include <string>

#include "afs/AFSSession.h"
#include "afs/AFSTclCommand.h"
#include "afs/HandleAFSKinds.h"
#include "object/Finalizer.h"
#include "systemc/Introspection.h"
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

}  // namespace

bool runShellRequest(const systemc::Introspection& introspection, const std::string& line,
                     OutputStream& out) {
    std::string word, rest;
    splitRequest(line, word, rest);
    if (word.empty()) return true;
    bool ok = true;
    if (word == "list") {
        // The words are read as a Tcl list: nothing in them is evaluated.
        TclObject words(rest.c_str());
        int length = 0;
        if (Tcl_ListObjLength(nullptr, words.getTclObj(), &length) != TCL_OK) {
            out << "error: the words of list are not a list\n";
            return false;
        }
        try {
            _jyx_telva_object::ConstObjRef<afs::AFSSession> session(
                introspection.getDefaultAFSSession());
            ListCommand command(session, &out);
            command.doit(words);
        } catch (_jyx_telva_utl::Exception* e) {
            out << "error: " << e->toOneLine() << "\n";
            ok = false;
        }
    } else if (word == "describe") {
        describe(introspection.getHandleByVisibleName(String(rest.c_str())), out);
    } else if (word == "resolve") {
        const systemc::Handle* handle = introspection.getHandle(nullptr, TclObject(rest.c_str()));
        if (handle == nullptr)
            out << "none\n";
        else
            out << handle->getHandleAFSPathString() << "\n";
    } else if (runValueRequest(introspection, word, rest, out, ok)) {
        // acquire, watch (ShellValues.cc)
    } else {
        out << "error: unknown request \"" << word.c_str()
            << "\" (list, describe PATH, resolve DESCRIPTOR)\n";
        ok = false;
    }
    // Children lists nobody holds any more go now, not at exit.
    _jyx_telva_object::Finalizer::run();
    return ok;
}

}  // namespace design_tool
}  // namespace _jyx_telva_v2
