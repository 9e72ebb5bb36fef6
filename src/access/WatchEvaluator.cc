/*
 * Turns a Tcl list of serialised watches into a list of texts, with a failure shown as text in its
 * own place so that positions still match. A batch enters through watchCommand, which parses the
 * request, lets evaluateWatches rebuild and read entry after entry, finalizes the released objects
 * and passes the answer to a Tcl callback. Type keys are looked up in one process-wide cache, so
 * the type names command has to supply them before a batch uses them. Memory reads go through
 * hooks that V2watch_Init installs along with the commands.
 */
#include "access/WatchEvaluator.h"

#include <cstring>
#include <exception>
#include <string>

#include "access/Light.h"
#include "access/Watch.h"
#include "access/WatchFactory.h"
#include "access/WatchMessages.h"
#include "lambda/Lambda.h"
#include "object/Finalizer.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace access {
namespace watch {

using _jyx_telva_tcl::utl::Deserializer;
using _jyx_telva_tcl::utl::InStringsCache;
using _jyx_telva_tcl::utl::Serializable;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::CExceptionHandler;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;

// ------------------------------------------------------------ type keys

int TypeKeyCache::cacheOutString(const String& text) const {
    auto found = codes.find(text);
    if (found != codes.end()) return found->second;
    names.push_back(text);
    // The size after the push is the number, which keeps names[code - 1] true and makes 1 the
    // first number. After define() has left gaps, a new name still goes behind the highest slot:
    // with only 5 defined, the next name gets 6.
    int code = int(names.size());
    codes[text] = code;
    return code;
}

String TypeKeyCache::getInString(int code) const {
    // An unknown number yields a null String, as does a gap left by define(); evaluateWatches
    // reports both as an unknown type.
    if (code < 1 || size_t(code) > names.size()) return String();
    return names[size_t(code) - 1];
}

void TypeKeyCache::define(int code, const String& text) {
    // The upper bound limits the resize below, which allocates a slot for each number up to the
    // code. Numbers outside the range are dropped without an error, so typeNamesCommand checks
    // them first.
    if (code < 1 || code > 1000000) return;
    if (names.size() < size_t(code)) names.resize(size_t(code));
    names[size_t(code) - 1] = text;
    codes[text] = code;
}

TclObject TypeKeyCache::definitions() const {
    TclObject list;
    list.makeEmptyList();
    for (size_t i = 0; i < names.size(); ++i) {
        // Slots that define() skipped hold null and are left out: names under 1 and 3 alone give
        // {1 NAME 3 NAME}.
        if (!names[i].isNull()) list << int(i + 1) << names[i];
    }
    return list;
}

TypeKeyCache& receivedTypeKeys() {
    // Allocated once and not deleted, so no destructor runs at process exit while something may
    // still use the cache.
    static TypeKeyCache* cache = new TypeKeyCache;
    return *cache;
}

// ------------------------------------------------------------ hooks

namespace {

void readThroughDebugger(uint32_t address, uint32_t size, void* destination) {
    lambda::impl::readMemoryInGDB(address, size, destination);
}

String readTextThroughDebugger(uint32_t address, uint32_t limit) {
    enum { chunk = 64 };
    std::string text;
    bool byBytes = false;
    while (text.size() < limit) {
        // The limit caps the last request: with a limit of 100, the reads ask for 64 and then 36
        // bytes.
        uint32_t want = byBytes ? 1 : uint32_t(std::min<size_t>(chunk, limit - text.size()));
        char bytes[chunk];
        uint32_t at = address + uint32_t(text.size());
        if (byBytes) {
            // A failed chunk has appended nothing, so the retry starts at the same address, and
            // reading stays byte by byte from there on. This finds a NUL that lies just before
            // unreadable memory. A failing single byte is not caught here and its exception
            // reaches the caller.
            lambda::impl::readMemoryInGDB(at, 1, bytes);
        } else {
            try {
                lambda::impl::readMemoryInGDB(at, want, bytes);
            } catch (Exception*) {
                byBytes = true;  // the chunk crosses the end of what can be read
                continue;
            }
        }
        // Only the bytes just read are searched, since the rest of the buffer is not set by this
        // read.
        const char* end = static_cast<const char*>(std::memchr(bytes, 0, want));
        if (end != nullptr) {
            text.append(bytes, size_t(end - bytes));
            break;
        }
        text.append(bytes, want);
    }
    // Reaching the limit without a NUL is no error: the text is then exactly the bytes read so
    // far.
    return String(text.c_str(), unsigned(text.size()));
}

// The message of the thread's current exception, as one line.
std::string messageOf(const Exception* e) {
    std::string text;
    if (e != nullptr) {
        for (const String& line : *e) {
            if (!text.empty()) text += "; ";
            text += line.isNull() ? "" : line.c_str();
            while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        }
    }
    // An exception without any text gets the bad-address wording, so the angle brackets are not
    // left empty.
    return text.empty() ? "Unhandled C Exception" : text;
}

TclObject angled(const std::string& message) { return TclObject(("<" + message + ">").c_str()); }

// The text of one serialised watch.
TclObject textOf(Deserializer& in, const TclObject& entry,
                 std::vector<_jyx_telva_object::ObjRef<Watch>>& held) {
    Serializable* object;
    try {
        object = in.restore(entry);
    } catch (Exception* e) {
        return angled(messageOf(e));
    }
    // Addresses are serialisable too, so a restored object need not be a watch; a null object also
    // fails the cast.
    Watch* watch = dynamic_cast<Watch*>(object);
    if (watch == nullptr) {
        return angled("Malformed watch");
    }
    // A new watch has no owner, so this reference is taken before it is read and kept until the
    // batch ends.
    held.push_back(_jyx_telva_object::ObjRef<Watch>(watch));
    try {
        String text = watch->getStringValue();
        return TclObject(text.isNull() ? "" : text.c_str());
    } catch (Exception* e) {
        return angled(messageOf(e));
    } catch (const std::exception& e) {
        return angled(e.what());
    }
}

bool isKnownType(const String& name);

}  // namespace

void installDebuggerHooks() {
    Access::readMemory = readThroughDebugger;
    Access::readStringWithLimit = readTextThroughDebugger;
}

TclObject evaluateWatches(const TclObject& watches, const InStringsCache& cache) {
    registerWatchTemplates();
    // The program stays stopped for the whole batch: its memory is read
    // through the debugger once per block, not once per watch.
    lambda::impl::DebuggerReadBatch reads;
    // The watch reads report bad addresses by exception here: no guard of
    // a caller may catch them by a jump.
    bool savedMode = CExceptionHandler::handling_bad_pointer;
    CExceptionHandler::handling_bad_pointer = false;
    TclObject texts;
    texts.makeEmptyList();
    {
        // This scope drops the references and the deserializer before the function returns, so
        // that the finalizer run in watchCommand finds the objects released.
        std::vector<_jyx_telva_object::ObjRef<Watch>> held;
        Deserializer in(cache);
        int count = watches.getElementCount();
        for (int i = 0; i < count; ++i) {
            TclObject entry = watches.getElement(i);
            const int n = entry.getElementCount();
            if (n == 0 || entry.getElement(0).getInteger(0) == 0) {
                texts << angled("Malformed watch");  // null, or no object number
                continue;
            }
            if (n >= 2) {
                // Numbers start at 1, so 0 can stand for a word that gives no usable key. The type
                // is checked before restoring, which gives an unregistered key its own message
                // instead of the malformed one.
                const int code = entry.getElement(1).getInteger(0);
                const String name = code == 0 ? String() : cache.getInString(code);
                if (name.isEmpty() || !isKnownType(name)) {
                    texts << angled("Unknown watch type");
                    continue;
                }
            }
            // A reference (the number alone) is the watch rebuilt under that
            // number in this batch, or malformed.
            texts << textOf(in, entry, held);
        }
    }
    CExceptionHandler::handling_bad_pointer = savedMode;
    return texts;
}

namespace {

// The name is a mangled one, in which "6access5watch" spells access::watch with length prefixes.
// It is searched for anywhere because a prefix such as "N13" comes first. The caller has already
// ruled out an empty name.
bool isKnownType(const String& name) {
    // A watch class's name: the templates of the address expressions are
    // registered too, and an expression is no watch.
    return std::strstr(name.c_str(), "_jyx_telva_v26access5watch") != nullptr;
}

// ------------------------------------------------------------ commands

int watchCommand(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    // There is no upper bound, because the watches may also come as separate arguments after the
    // batch.
    if (objc < 4) {
        Tcl_WrongNumArgs(interp, 1, objv, "flag batch watches");
        return TCL_ERROR;
    }
    bool cleared;
    Tcl_WideInt batch;
    TclObject watches;
    if (!readWatchRequest(interp, objc, objv, &cleared, &batch, &watches)) return TCL_ERROR;
    TclObject texts = evaluateWatches(watches, receivedTypeKeys());
    // Runs after evaluateWatches has let go of its objects and before the callback, whose script
    // may enter these commands again.
    _jyx_telva_object::Finalizer::run();
    TclObject callback = watchAnswerCall(TclObject(objv[2]), texts);
    Tcl_Obj* script = callback.getTclObj();
    // The evaluation can take and drop references of its own, so one is held here to keep the
    // script alive throughout.
    Tcl_IncrRefCount(script);
    int status = Tcl_EvalObjEx(interp, script, TCL_EVAL_GLOBAL);
    Tcl_DecrRefCount(script);
    if (status != TCL_OK) return status;
    // Set after the callback, because evaluating a script replaces the interpreter's result. If
    // the callback fails, its error is returned instead of the texts.
    Tcl_SetObjResult(interp, texts.getTclObj());
    return TCL_OK;
}

int typeNamesCommand(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc % 2 != 1) {
        Tcl_WrongNumArgs(interp, 1, objv, "?code name ...?");
        return TCL_ERROR;
    }
    // Every key is checked before any is stored, so "3 A 0 B" registers neither name. The second
    // loop can therefore ignore the conversion status.
    for (int i = 1; i < objc; i += 2) {
        int code;
        if (Tcl_GetIntFromObj(interp, objv[i], &code) != TCL_OK) return TCL_ERROR;
        if (code < 1 || code > 1000000) {
            Tcl_SetObjResult(interp, Tcl_ObjPrintf("bad type key %d", code));
            return TCL_ERROR;
        }
    }
    for (int i = 1; i < objc; i += 2) {
        int code;
        Tcl_GetIntFromObj(interp, objv[i], &code);
        receivedTypeKeys().define(code, String(Tcl_GetString(objv[i + 1])));
    }
    return TCL_OK;
}

int layoutCommand(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc == 1) {
        Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
        for (const char* const* name = light::SystemCFriend::names(); *name != nullptr; ++name) {
            int32_t value = 0;
            light::SystemCFriend::get(*name, &value);
            Tcl_ListObjAppendElement(interp, list, Tcl_NewStringObj(*name, -1));
            Tcl_ListObjAppendElement(interp, list, Tcl_NewIntObj(value));
        }
        Tcl_SetObjResult(interp, list);
        return TCL_OK;
    }
    if (objc % 2 != 1) {
        Tcl_WrongNumArgs(interp, 1, objv, "?name value ...?");
        return TCL_ERROR;
    }
    // The first pass only proves that each name exists and each value is an integer; `old` is
    // otherwise unused. Values are set in the second pass, so an error leaves the layout
    // unchanged.
    for (int i = 1; i < objc; i += 2) {
        int32_t old;
        int value;
        if (!light::SystemCFriend::get(Tcl_GetString(objv[i]), &old)) {
            Tcl_SetObjResult(interp,
                             Tcl_ObjPrintf("unknown layout value \"%s\"", Tcl_GetString(objv[i])));
            return TCL_ERROR;
        }
        if (Tcl_GetIntFromObj(interp, objv[i + 1], &value) != TCL_OK) return TCL_ERROR;
    }
    for (int i = 1; i < objc; i += 2) {
        int value;
        Tcl_GetIntFromObj(interp, objv[i + 1], &value);
        light::SystemCFriend::set(Tcl_GetString(objv[i]), value);
    }
    return TCL_OK;
}

}  // namespace

}  // namespace watch
}  // namespace access
}  // namespace _jyx_telva_v2

namespace _jyx_telva_v2 {
namespace access {
namespace watch {

namespace {
struct ModulePackage {
    const char* name;
    Tcl_PackageInitProc* init;
};
std::vector<ModulePackage>& modulePackages() {
    // Created on first use, so other units can register from their static initialisers in whatever
    // order those run.
    static std::vector<ModulePackage>* packages = new std::vector<ModulePackage>;
    return *packages;
}
}  // namespace

void addModulePackage(const char* name, Tcl_PackageInitProc* init) {
    modulePackages().push_back({name, init});
}

}  // namespace watch
}  // namespace access
}  // namespace _jyx_telva_v2

extern "C" int V2watch_Init(Tcl_Interp* interp) {
    using namespace _jyx_telva_v2::access::watch;
    // In a stubs build the other Tcl calls go through the table filled here, so this has to come
    // first.
    if (Tcl_InitStubs(interp, "8.6", 0) == nullptr) return TCL_ERROR;
    // A second interpreter that loads the package gets the commands, but the current interpreter
    // stays as it was.
    if (TclObject::getInterpreter() == nullptr) TclObject::initInterpreter(interp);
    Tcl_CreateObjCommand(interp, "::v2::watch", watchCommand, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "::v2::watch_type_names", typeNamesCommand, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "::v2::watch_layout", layoutCommand, nullptr, nullptr);
    installDebuggerHooks();
    registerWatchTemplates();
    // Once per process: Tcl keeps every registration.
    static bool staticPackages = false;
    // Only packages registered before the first call are passed on; one added later would not be
    // picked up by another V2watch_Init.
    if (!staticPackages) {
        staticPackages = true;
        for (const ModulePackage& package : modulePackages())
            Tcl_StaticPackage(nullptr, package.name, package.init, nullptr);
    }
    return Tcl_PkgProvide(interp, "V2watch", "1.0");
}
