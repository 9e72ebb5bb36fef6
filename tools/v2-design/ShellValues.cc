// The requests of `v2_design shell` that read values
// (tools/v2-design/DesignTool.h): `acquire` (the acquisition value's word
// list) and `watch` (the watch's text as the debugger side gives it over
// the memory image).
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_set>

#include "access/Watch.h"
#include "access/WatchEvaluator.h"
#include "access/WatchFactory.h"
#include "afs/Handle.h"
#include "afs/HandleAFSKinds.h"
#include "common/ProbeSetup.h"
#include "debuggee/MemoryImage.h"
#include "design/DesignMemory.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/PortHandle.h"
#include "systemc/acquire/AcquireManager.h"
#include "tcl/Serializer.h"
#include "tcl/TclObject.h"
#include "utl/OutputStream.h"
#include "v2-design/DesignTool.h"

namespace _jyx_telva_v2 {
namespace design_tool {

using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::OutputStream;
using _jyx_telva_utl::String;

namespace {

// Whether the evaluator reads an image (useImageForWatches was called).
bool haveImage = false;
// The namespace whose socket pairs are made on the first acquisition of a
// socket's stages (allowSocketPairs); null once they are made.
systemc::Introspection* pairsPending = nullptr;

// Declared ahead because acquire() calls it, while its body needs PairFinder, which is defined
// further down.
void makeSocketPairs(systemc::Introspection& introspection);

// The words of a request read as list data; false when they are no list.
bool listWords(const std::string& rest, TclObject& words, int& count) {
    // The text is parsed as a list and not evaluated, so brackets and dollar signs in it are plain
    // characters. With no interpreter passed, Tcl leaves no error message, and the callers write
    // their own. `count` is meaningful just when the result is true.
    words = TclObject(rest.c_str());
    return Tcl_ListObjLength(nullptr, words.getTclObj(), &count) == TCL_OK;
}

// A stage count: decimal digits only, at most kMaxStages.
const unsigned long kMaxStages = 100000;
// Signs, spaces and an empty word are refused. The limit of six characters comes before the
// conversion, so strtoul cannot overflow. `100000` is accepted, `100001` fails the range test, and
// `0000001` is refused for its length. `stages` may already be overwritten when the range test
// fails.
bool stageCount(const char* text, unsigned long& stages) {
    if (*text == '\0' || std::strlen(text) > 6) return false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
    }
    stages = std::strtoul(text, nullptr, 10);
    return stages <= kMaxStages;
}

// The socket pair acquired with `handle`: a TLM socket's first pair, or the
// handle traced in its place when that is a pair; null for none.
const systemc::Handle* socketPairOf(const systemc::Handle* handle) {
    // The two socket types are asked for their pair directly. Any other handle counts just when
    // the one traced in its place is itself a pair.
    if (const auto* s = dynamic_cast<const systemc::TLMInitiatorSocketHandle*>(handle))
        return s->getFirstSocketPairHandle();
    if (const auto* s = dynamic_cast<const systemc::TLMTargetSocketHandle*>(handle))
        return s->getFirstSocketPairHandle();
    const systemc::Handle* traced = handle->getReallyTraceableHandle();
    const uint64_t pairBit =
        systemc::HandleAFSKinds::getAFSKindKey(systemc::HandleAFSKinds::TLM_SOCKET_PAIR_AFS_KIND);
    // The key is tested as a set of bits, so a handle that carries other kind bits as well still
    // counts as a pair.
    return traced != nullptr && (traced->getHandleAFSKey() & pairBit) != 0 ? traced : nullptr;
}

// With PATH alone this prints the value of the node; with STAGES it prints the pipeline value of
// the socket pair that belongs to it. False is returned just after an error line: a path that
// names nothing, or a node without a value, prints `none` and counts as success.
bool acquire(const systemc::Introspection& introspection, const std::string& rest,
             OutputStream& out, ShellNodes& nodes) {
    TclObject words;
    int count = 0;
    if (!listWords(rest, words, count) || count < 1 || count > 2) {
        out << "error: acquire takes PATH [STAGES]\n";
        return false;
    }
    unsigned long stages = 0;
    // The count is tested first, so the second word is read just when there is one.
    if (count == 2 && !stageCount(words.getElement(1).getString(), stages)) {
        out << "error: STAGES is a number from 0 to " << (unsigned long long)kMaxStages << "\n";
        return false;
    }
    const systemc::Handle* handle =
        introspection.getHandleByVisibleName(String(words.getElement(0).getString()));
    // Shell.cc runs the finalizer after the request, which drops child lists that nobody holds;
    // keeping the node preserves those on its path. keep() ignores null, so a failed lookup leaves
    // the earlier node held.
    nodes.keep(handle);
    if (handle == nullptr) {
        out << "none\n";
        return true;
    }
    ObjRef<systemc::AcquireManager> manager(new systemc::AcquireManager);
    std::unique_ptr<csc::CscObjectValue> value;
    if (count == 1) {
        value.reset(manager->getCscObjectValue(handle));
    } else {
        // The pairs are made at the first request with stages and not before, so plain
        // acquisitions do not pay for them. The pointer is cleared before the call, so this
        // happens once per allowSocketPairs(). It also supplies the non-const access that the
        // `introspection` parameter lacks.
        if (pairsPending == &introspection) {
            systemc::Introspection* pending = pairsPending;
            pairsPending = nullptr;
            makeSocketPairs(*pending);
            // The namespace has just been changed, so the node is looked up again by its path and
            // the earlier pointer is not used further.
            handle = introspection.getHandleByVisibleName(String(words.getElement(0).getString()));
            nodes.keep(handle);
        }
        // If the second lookup finds nothing, the request ends with the same error as a node
        // without a pair.
        const systemc::Handle* pair = handle == nullptr ? nullptr : socketPairOf(handle);
        if (pair == nullptr) {
            out << "error: " << words.getElement(0).getString() << " has no socket pair\n";
            return false;
        }
        value.reset(manager->getPipelineCscObjectValue(handle, pair, stages, TclObject(), true));
    }
    if (value == nullptr) {
        out << "none\n";
    } else {
        out << value->serialize().getString() << "\n";
    }
    return true;
}

// Checks the words, then the image, then the path, so a missing image is reported even for a path
// that does not exist. An unknown path, or a node that gives no watch, prints `none` and returns
// true.
bool watch(const systemc::Introspection& introspection, const std::string& rest, OutputStream& out,
           ShellNodes& nodes) {
    TclObject words;
    int count = 0;
    // The count must be tested before the radix, because the second word exists just when there
    // are two.
    if (!listWords(rest, words, count) || count != 2 ||
        std::strlen(words.getElement(1).getString()) != 1) {
        out << "error: watch takes PATH RADIX (one letter)\n";
        return false;
    }
    if (!haveImage) {
        out << "error: watch needs the shell's --image FACTS\n";
        return false;
    }
    const systemc::Handle* handle =
        introspection.getHandleByVisibleName(String(words.getElement(0).getString()));
    nodes.keep(handle);
    // The watch is made on the handle that stands in for the node, which may be another one or
    // null. A null at either step leads to the `none` below.
    const systemc::Handle* watched =
        handle == nullptr ? nullptr : handle->getReallyWatchableHandle();
    ObjRef<access::watch::Watch> w(
        watched == nullptr ? nullptr : watched->createWatch(words.getElement(1).getString()[0]));
    if (w == nullptr) {
        out << "none\n";
        return true;
    }
    // As the debugger side answers a batch of one watch.
    access::watch::TypeKeyCache cache;
    // Serializer and evaluator are given the same cache, so it has to outlive both calls.
    _jyx_telva_tcl::utl::Serializer serializer(cache);
    serializer.serialize(w);
    const TclObject texts = access::watch::evaluateWatches(serializer.getResult(), cache);
    // One watch was serialized, so its text is element 0 of the answer.
    out << texts.getElement(0).getString() << "\n";
    return true;
}

// Collects every element of the module tree below one module, and the
// socket pairs of each.
class PairFinder : public design::ElementCollector {
  public:
    explicit PairFinder(systemc::Introspection& introspection) : introspection(introspection) {}
    bool collect(const design::DesignElementPointer& element) override {
        // An element met again is neither searched for pairs nor descended into, so reaching it by
        // two ways does not repeat its subtree.
        if (!seen.insert(element).second) return true;
        struct Pairs : design::ElementCollector {
            // A local struct cannot reach the members of the enclosing object, so it is handed its
            // own reference to the namespace.
            explicit Pairs(systemc::Introspection& i) : introspection(i) {}
            bool collect(const design::DesignElementPointer& pair) override {
                introspection.addSocketPair(pair);
                return true;
            }
            systemc::Introspection& introspection;
        } pairs(introspection);
        element.getTLMSocketPairs(pairs);
        // The finder passes itself as the collector, so each child comes back to collect() and the
        // tree is walked by recursion, one level per level of modules.
        element.getModuleChildren(*this);
        return true;
    }

  private:
    systemc::Introspection& introspection;
    std::unordered_set<design::DesignElementPointer, design::DesignElementPointer::Hasher,
                       design::DesignElementPointer::Hasher>
        seen;
};

// Adds the pairs found in the design memory to the namespace first and then has the root create
// its pair nodes. Without a design memory or a root it does nothing, and as acquire() has already
// cleared pairsPending, there is no second try.
void makeSocketPairs(systemc::Introspection& introspection) {
    design::DesignMemory* memory = introspection.getDesignMemory();
    const systemc::DesignRootHandle* root = introspection.getDesignRoot();
    if (memory == nullptr || root == nullptr) return;
    PairFinder finder(introspection);
    // Starting with the root itself, and not with its children, includes the pairs of the top
    // element.
    finder.collect(memory->getRoot());
    root->createSocketPairs();
}

}  // namespace

// Just remembers the address, so the namespace must live until the first acquisition with stages.
// A second call replaces a namespace that is still pending.
void allowSocketPairs(systemc::Introspection& introspection) { pairsPending = &introspection; }

// Must be called before watch requests can be answered. The flag is set last, so if either step
// throws, watch() goes on refusing.
void useImageForWatches(const debuggee::MemoryImage& image, types::TypesData* types) {
    access::watch::registerWatchTemplates();
    tools::defineImageDebugger(image, types);
    haveImage = true;
}

// The result tells whether the word belongs to this file, and `ok` whether the request succeeded.
// For other words `ok` is left alone, and the caller goes on to report an unknown request.
bool runValueRequest(const systemc::Introspection& introspection, const std::string& word,
                     const std::string& rest, OutputStream& out, bool& ok, ShellNodes& nodes) {
    if (word == "acquire") {
        ok = acquire(introspection, rest, out, nodes);
    } else if (word == "watch") {
        ok = watch(introspection, rest, out, nodes);
    } else {
        return false;
    }
    return true;
}

}  // namespace design_tool
}  // namespace _jyx_telva_v2
