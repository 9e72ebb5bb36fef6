// The design namespace: root, filters, lookups and registries
// (systemc/Introspection.h).
#include "systemc/Introspection.h"

#include <cstring>
#include <string>

#include "afs/AFSSession.h"
#include "afs/ChildFinder.h"
#include "afs/HandleAFSKinds.h"
#include "design/DesignMemory.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/code/AttributeHandle.h"

namespace _jyx_telva_v2 {
namespace systemc {

using design::DesignElementPointer;
using design::DesignMemory;

namespace {

// Texts that begin with this prefix stand for MB dynamic processes. What lies between the prefix
// and the first separator is dropped, so with '.' as separator "_mb_pool_processes_.top.p" leads
// to the registry key "top.p".
const char kMbPoolPrefix[] = "_mb_pool_processes_";
// sizeof counts the terminating zero, which must not take part in the comparison.
const size_t kMbPoolPrefixLength = sizeof kMbPoolPrefix - 1;

// A null text begins with nothing. A text shorter than the prefix compares unequal at its
// terminating zero, so no length test is needed.
bool startsWith(const String& text, const char* prefix, size_t length) {
    return !text.isNull() && std::strncmp(text.c_str(), prefix, length) == 0;
}

// The text after the first `separator` of `text`, or the null text when
// there is none.
String afterFirst(const String& text, char separator) {
    const char* at = text.isNull() ? nullptr : std::strchr(text.c_str(), separator);
    return at == nullptr ? String() : String(at + 1);
}

// Null for a null node, for a node without a handle and for a handle of another class, so callers
// can pass a lookup's result straight in.
const DesignNodeHandle* asDesignNode(const afs::AFSNode* node) {
    return node == nullptr ? nullptr : dynamic_cast<const DesignNodeHandle*>(node->getAFSHandle());
}

// The kinds whose handles only the children creator of a module makes
// (module and hierarchical channel keys): below any other handle there is
// none of them.
uint64_t moduleOnlyKinds() {
    // Computed on the first call and then kept.
    static const uint64_t key =
        HandleAFSKinds::getAFSKindKey(HandleAFSKinds::MODULE_AFS_KIND) |
        HandleAFSKinds::getAFSKindKey(HandleAFSKinds::HIERARCHICAL_CHANNEL_AFS_KIND);
    return key;
}

// Descends below modules (the root, hierarchical channels) and below nodes
// that are no handles; not below other handles.
class ModuleDescentFilter : public afs::AFSNodeCollector {
  public:
    // `next` is a plain pointer that this class never releases, so it must stay valid as long as
    // the filter is used.
    explicit ModuleDescentFilter(afs::AFSNodeCollector* next) : next(next) {}
    bool collect(const afs::AFSNode* node) override {
        const Handle* handle = node->getAFSHandle();
        // The design root and hierarchical channels pass this test because both derive from
        // ModuleHandle. Any other handle is refused without asking `next`.
        if (handle != nullptr && dynamic_cast<const ModuleHandle*>(handle) == nullptr) return false;
        return next->collect(node);
    }

  private:
    afs::AFSNodeCollector* next;
};

}  // namespace

// ---- HandlesSet ----------------------------------------------------------------------------

bool Introspection::HandlesSet::insert(const Handle* handle) {
    // Null is never a member. The entry holds a reference beside the raw key, so the key stays
    // valid while the handle is in the set; a second insert changes nothing and answers false.
    if (handle == nullptr) return false;
    return members.emplace(handle, HandleRef(handle)).second;
}

bool Introspection::HandlesSet::erase(const Handle* handle) { return members.erase(handle) != 0; }

void Introspection::HandlesSet::clear() { members.clear(); }

bool Introspection::HandlesSet::contains(const Handle* handle) const {
    return handle != nullptr && members.count(handle) != 0;
}

// A copy of the pointers, so the set may change while a caller goes through the list. The list
// holds no references: a handle erased meanwhile may be gone.
std::vector<const Handle*> Introspection::HandlesSet::snapshot() const {
    std::vector<const Handle*> list;
    list.reserve(members.size());
    for (const auto& member : members) list.push_back(member.first);
    return list;
}

// Null hashes like the empty text although StringEqual tells them apart. That costs a collision at
// most, since equal keys still hash equally.
size_t Introspection::StringHash::operator()(const String& s) const {
    return std::hash<std::string>()(s.isNull() ? std::string() : std::string(s.c_str()));
}

// Compares the characters, not the pointers; null equals only null, so it is a key distinct from
// the empty text.
bool Introspection::StringEqual::operator()(const String& a, const String& b) const {
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    return std::strcmp(a.c_str(), b.c_str()) == 0;
}

// ---- Construction and root --------------------------------------------------------------------

Introspection* Introspection::createIntrospection(DesignMemory* memory) {
    return new Introspection(memory);
}

Introspection::Introspection(DesignMemory* memory)
    : designMemory(memory), separator(memory == nullptr ? '.' : memory->getScPathSeparator()) {
    // A zero separator would make strchr in afterFirst find the terminator, and the text after it
    // would begin beyond the string.
    if (separator == '\0') separator = '.';
    AttributeHandle::installPathCreation();
}

Introspection::~Introspection() {
    // The order of release: state first, the tree, the memory last.
    frameNumbers.clear();
    tracedBindingsMethods.clear();
    tracedHandles.clear();
    untracedHandles.clear();
    tracedMethods.clear();
    untracedMethods.clear();
    attributes.clear();
    preservedProcesses.clear();
    preservedHandlesWithBreakpoint.clear();
    handlesWithSize.clear();
    handlesWithRange.clear();
    handleRangeAdviser = nullptr;
    tlmTracers.clear();
    mbDynamicProcesses.clear();
    socketPairs.clear();
    // The extra roots lock the design root as their parent while it holds them, so dropping the
    // reference alone would leave them keeping each other. The member is tested directly because
    // getDesignRoot would make a root just to destroy it.
    if (static_cast<const DesignRootHandle*>(designRoot) != nullptr)
        designRoot->releaseExtraRoots();
    designRoot = nullptr;
    // The design elements that the handles stand for belong to this memory, so it must outlast the
    // tree.
    designMemory = nullptr;
}

types::TypesData* Introspection::getTypesData() const {
    return DesignMemory::getTypesData(designMemory);
}

const DesignRootHandle* Introspection::getDesignRoot() const {
    // Made on the first request and kept until the destructor, so later calls return the same
    // handle. Without a design memory the root stands on an empty element pointer.
    if (static_cast<const DesignRootHandle*>(designRoot) == nullptr) {
        DesignElementPointer root =
            designMemory == nullptr ? DesignElementPointer() : designMemory->getRoot();
        designRoot = new DesignRootHandle(this, root);
    }
    return designRoot;
}

const afs::AFSNode* Introspection::getAFSRootNode() const { return getDesignRoot(); }

afs::AFSNodeCollector* Introspection::createAFSKindsFilter(const TclObject& kinds,
                                                           afs::AFSNodeCollector* next) const {
    uint64_t key = ChildFinder::computeORKey(kinds);
    // Null means that no kind is excluded and a filter would have nothing to do. Otherwise the
    // filter is a new object to which no pointer is kept here.
    if (key == HandleAFSKinds::kAllKinds) return nullptr;
    return new AFSKindFilter(next, key);
}

afs::AFSNodeCollector* Introspection::createAFSKindsDescentFilter(
    const TclObject& kinds, afs::AFSNodeCollector* next) const {
    uint64_t key = ChildFinder::computeORKey(kinds);
    // One requested kind outside the module-only set is enough to give no descent filter, because
    // such handles can lie below handles that are not modules. A request for modules and
    // processes, for example, carries the process bit and gets null.
    if ((key & ~moduleOnlyKinds()) != 0) return nullptr;
    return new ModuleDescentFilter(next);
}

afs::AFSNodeCollector* Introspection::createAFSNamesFilter(const TclObject& names,
                                                           afs::AFSNodeCollector* next) const {
    // No names means no restriction by name, answered with null as in the kinds filter.
    if (names.isNull() || names.getElementCount() == 0) return nullptr;
    TclObject copy;
    copy.makeEmptyList();
    int count = names.getElementCount();
    for (int i = 0; i < count; ++i) copy << names.getElement(i);
    return new AFSNameFilter(next, copy);
}

// ---- Lookups ------------------------------------------------------------------------------------

const DesignNodeHandle* Introspection::getDesignNodeBySystemCPath(const String& path) const {
    // Without this test the loop below would not run for an empty path and the root would be
    // returned.
    if (path.isNull() || path.isEmpty()) return nullptr;
    // Walked piece by piece from the root: each piece names a design node.
    const afs::AFSNode* node = getAFSRootNode();
    const char* text = path.c_str();
    // With '.' as separator, "top.sub.p" steps from the root to the design nodes "top", "sub" and
    // "p" in turn; the first piece that is not found ends the walk with null.
    while (node != nullptr && *text != '\0') {
        const char* end = std::strchr(text, separator);
        if (end == nullptr) end = text + std::strlen(text);
        // Empty pieces are skipped, so "top..sub" and "top.sub." reach the same node as "top.sub".
        if (end > text) {
            TclObject element;
            element << HandleAFSKinds::DESIGN_NODE_AFS_KIND << TclObject(text, int(end - text));
            node = node->getAFSChild(afs::AFSConcretePathElement(element));
        }
        // After the last piece the position stays on the terminator; one step further would leave
        // the text.
        text = *end == '\0' ? end : end + 1;
    }
    return asDesignNode(node);
}

namespace {

// The other spelling of a path whose last piece is an element: "X[N]" for
// "X.element[N]" and back; empty for any other path.
std::string otherElementSpelling(const std::string& path) {
    const size_t open = path.rfind('[');
    // Accepts only a final bracket pair with at least one digit and nothing but digits inside. For
    // "v[12]" the bracket is at 1 and the first non-digit after it at 4, the last position. The
    // npos test comes first because back() needs a non-empty path.
    if (open == std::string::npos || open == 0 || path.back() != ']' || path.size() - open < 3 ||
        path.find_first_not_of("0123456789", open + 1) != path.size() - 1)
        return "";
    static const std::string kElement = ".element";
    // "top.v.element[3]" has its bracket at 13 and ".element" is 8 long, so the first 5 characters
    // and the index give "top.v[3]". The strict comparison demands some text before ".element".
    if (open > kElement.size() &&
        path.compare(open - kElement.size(), kElement.size(), kElement) == 0)
        return path.substr(0, open - kElement.size()) + path.substr(open);
    // No name stands directly before the index in "a.[3]" or "a[1][2]", so ".element" cannot be
    // inserted there.
    if (path[open - 1] == '.' || path[open - 1] == ']') return "";
    return path.substr(0, open) + kElement + path.substr(open);
}

}  // namespace

// The name as given takes precedence; the other spelling is tried only when the first search finds
// nothing.
const Handle* Introspection::getHandleByVisibleName(const String& name) const {
    if (const Handle* found = findByVisibleName(name)) return found;
    const std::string other = otherElementSpelling(name.isNull() ? "" : name.c_str());
    return other.empty() ? nullptr : findByVisibleName(String(other.c_str()));
}

const Handle* Introspection::findByVisibleName(const String& name) const {
    // These processes are looked up in the registry, not in the tree. The answer is null when the
    // name has no separator, is not registered or is registered without a handle.
    if (startsWith(name, kMbPoolPrefix, kMbPoolPrefixLength)) {
        String rest = afterFirst(name, separator);
        return rest.isNull() ? nullptr : findMBDynamicProcessHandle(rest);
    }
    const afs::AFSSession* session = afs::getDefaultAFSSession(this);
    if (session == nullptr || name.isNull()) return nullptr;
    // A name that fails to parse and a node without a handle both become null, so that the next
    // reading can be tried.
    auto resolve = [&](const String& path) -> const Handle* {
        try {
            const afs::AFSNode* node = session->getAFSNode(path);
            return node == nullptr ? nullptr : node->getAFSHandle();
        } catch (_jyx_telva_utl::Exception*) {
            // A name that does not parse names nothing.
            return nullptr;
        }
    };
    if (const Handle* found = resolve(name)) return found;
    // Brackets taken as characters: hidden from the shorthand (as two
    // control characters no name holds) and put back into the parsed names.
    const char* text = name.c_str();
    // Without brackets the second reading would be the same as the first.
    if (std::strpbrk(text, "[]") == nullptr) return nullptr;
    const char kOpen = '\x01', kClose = '\x02';
    // Both characters are replaced in one pass over a copy. Calling it with each pair reversed
    // restores the text.
    auto swap = [](std::string value, char a, char b, char c, char d) {
        for (char& ch : value) ch = ch == a ? b : ch == c ? d : ch;
        return value;
    };
    try {
        const afs::AFSPath parsed =
            session->parseAFSPath(String(swap(text, '[', kOpen, ']', kClose).c_str()));
        TclObject path;
        path.makeEmptyList();
        // Each parsed element is rebuilt from its first two entries: the first unchanged, the
        // second with its brackets put back.
        for (int i = 0; i < parsed.getElementCount(); ++i) {
            const TclObject element = parsed.getElement(i);
            TclObject restored;
            restored << element.getElement(0)
                     << swap(element.getElement(1).getString(""), kOpen, '[', kClose, ']').c_str();
            path << restored;
        }
        // The finished path goes to the namespace directly; as text it would be parsed again and
        // its brackets read as shorthand.
        const afs::AFSNode* node = getAFSNode(afs::AFSConcretePath(path));
        return node == nullptr ? nullptr : node->getAFSHandle();
    } catch (_jyx_telva_utl::Exception*) {
        return nullptr;
    }
}

TclObject Introspection::getProcessDescriptorByVisibleName(const String& name) const {
    // Every failure below answers this empty list.
    TclObject none;
    none.makeEmptyList();
    const afs::AFSSession* session = afs::getDefaultAFSSession(this);
    if (session == nullptr || name.isNull()) return none;
    auto resolve = [&](const String& path) -> const afs::AFSNode* {
        try {
            return session->getAFSNode(path);
        } catch (_jyx_telva_utl::Exception*) {
            return nullptr;
        }
    };
    if (const DesignNodeHandle* node = asDesignNode(resolve(name))) return node->getDescriptor();
    // The pieces as Tcl's split makes them: doubled separators give empty
    // pieces.
    std::vector<std::string> pieces;
    {
        const char* text = name.c_str();
        const char* start = text;
        // The terminator is handled like a separator so that the last piece is stored too; "a..b"
        // gives "a", "" and "b".
        for (;; ++text) {
            if (*text == separator || *text == '\0') {
                pieces.emplace_back(start, text - start);
                if (*text == '\0') break;
                start = text + 1;
            }
        }
    }
    const size_t n = pieces.size();
    if (n < 2) return none;
    // `candidate` is kept equal to the first k pieces joined by the separator, starting with all
    // but the last.
    size_t k = n - 1;
    std::string candidate;
    for (size_t i = 0; i < k; ++i) {
        if (i > 0) candidate += separator;
        candidate += pieces[i];
    }
    // Tries the longest prefix first. For "top.m.p.q" where "top.m" is the longest one found,
    // "top.m.p" fails at k = 3, then "top.m" matches at k = 2 and its descriptor gets {a p} and {a
    // q} appended.
    for (;;) {
        const afs::AFSNode* found = resolve(String(candidate.c_str()));
        if (const DesignNodeHandle* node = asDesignNode(found)) {
            const DesignElementPointer& element = node->getDesignElement();
            // The first design node found decides: when it is neither a process nor a module, no
            // shorter prefix is tried.
            if (!element.isProcess() &&
                element.getDesignElementKind() != design::DesignElementKinds::Module)
                return none;
            TclObject descriptor = node->getDescriptor();
            // The remaining pieces are appended as they are, although no node was found for them.
            for (size_t i = k; i < n; ++i) {
                TclObject piece;
                piece << "a" << pieces[i].c_str();
                descriptor << piece;
            }
            return descriptor;
        }
        if (--k == 0) return none;
        // Pieces contain no separator, so cutting at the last one removes exactly one piece, also
        // an empty one.
        size_t cut = candidate.rfind(separator);
        if (cut == std::string::npos) return none;
        candidate.resize(cut);
    }
}

String Introspection::getProcessHierarchicalPathByActual(const String& actual) const {
    if (designMemory == nullptr || actual.isNull()) return actual;
    String path = designMemory->getRoot().getProcessHierarchicalPathByActual(actual.c_str());
    // A name without a hierarchical path is returned unchanged and without the prefix.
    if (path.isNull() || path.isEmpty()) return actual;
    // The prefix is joined with the design's own separator, so that the
    // result maps back (getProcessActualNameByHierarchicalPath strips up to
    // the first separator) whatever the separator is.
    std::string text(kMbPoolPrefix);
    text += separator;
    text += path.c_str();
    return String(text.c_str());
}

String Introspection::getProcessActualNameByHierarchicalPath(const String& path) const {
    if (designMemory == nullptr || path.isNull()) return path;
    String key = path;
    // The path is accepted with or without the prefix; a prefixed one without any separator has no
    // key and comes back unchanged.
    if (startsWith(path, kMbPoolPrefix, kMbPoolPrefixLength)) {
        key = afterFirst(path, separator);
        if (key.isNull()) return path;
    }
    String actual = designMemory->getRoot().getProcessNameByHierarchicalPath(key.c_str());
    // An unknown path is returned as it came, so a caller sees a failed lookup only by comparing
    // the result with its argument.
    return actual.isNull() || actual.isEmpty() ? path : actual;
}

// ---- Registries
// ----------------------------------------------------------------------------------

void Introspection::addMBDynamicProcessHandle(const Handle* handle, const String& name) const {
    mbDynamicProcesses[name] = handle;
}

// Registers the name before there is a handle; addMBDynamicProcessHandle fills it in later. For a
// name already registered this resets the handle to null.
void Introspection::addMBDynamicProcess(const String& name) { mbDynamicProcesses[name] = nullptr; }

const Handle* Introspection::findMBDynamicProcessHandle(const String& name) const {
    auto found = mbDynamicProcesses.find(name);
    // Null both for an unknown name and for one that has no handle yet.
    return found == mbDynamicProcesses.end() ? nullptr : static_cast<const Handle*>(found->second);
}

// Registers the element only; addSocketPairHandle sets its handle.
void Introspection::addSocketPair(const DesignElementPointer& pair) { socketPairs[pair] = nullptr; }

void Introspection::addSocketPairHandle(const Handle* handle,
                                        const DesignElementPointer& pair) const {
    socketPairs[pair] = handle;
}

const Handle* Introspection::findSocketPairHandle(const DesignElementPointer& pair) const {
    auto found = socketPairs.find(pair);
    return found == socketPairs.end() ? nullptr : static_cast<const Handle*>(found->second);
}

// Lists every registered element, with or without a handle, as a copy that later registrations do
// not affect.
std::vector<DesignElementPointer> Introspection::getSocketPairElements() const {
    std::vector<DesignElementPointer> elements;
    elements.reserve(socketPairs.size());
    for (const auto& entry : socketPairs) elements.push_back(entry.first);
    return elements;
}

void Introspection::registerSocketPairs() {
    const DesignRootHandle* root = getDesignRoot();
    if (root == nullptr) return;
    struct Pairs : design::ElementCollector {
        explicit Pairs(Introspection* introspection) : introspection(introspection) {}
        bool collect(const DesignElementPointer& pair) override {
            introspection->addSocketPair(pair);
            return true;
        }
        Introspection* introspection;
    };
    // Sockets contribute the pairs their element reports; a TLM tracer is registered by its
    // interface address and also as a pair of its own.
    struct Collector : DesignNodeOutIterator {
        explicit Collector(Introspection* introspection) : introspection(introspection) {}
        void push(const DesignNodeHandle* node) override {
            const DesignElementPointer& element = node->getDesignElement();
            const uint32_t kind = element.getDesignElementKind();
            if (kind == design::DesignElementKinds::TLMInitiatorSocket ||
                kind == design::DesignElementKinds::TLMTargetSocket) {
                Pairs pairs(introspection);
                element.getTLMSocketPairs(pairs);
            } else if (auto* module = dynamic_cast<const ModuleHandle*>(node)) {
                if (const ModuleHandle* tracer = module->representAsTelvaTlmTracer()) {
                    introspection->addTelvaTlmTracerByScInterface(tracer);
                    // The tracer's own element is the key, since a tracer's traceable handle is
                    // the socket pair registered for its element.
                    introspection->addSocketPair(tracer->getDesignElement());
                }
            }
        }
        Introspection* introspection;
    } collector(this);
    // The walk makes children on demand and so reaches every design node. It must come before
    // createSocketPairs, which works on the elements registered here.
    root->traverseHierarchy(collector);
    root->createSocketPairs();
}

void Introspection::addTelvaTlmTracerByScInterface(const ModuleHandle* module) {
    if (module == nullptr) return;
    uint32_t address = module->getDesignElement()
                           .getHierarchicalChannelPointer()
                           .getDesignElementInterfacePointer();
    // Address 0 means there is no interface to look up by; such tracers would otherwise all share
    // one entry.
    if (address == 0) return;
    tlmTracers[address] = module;
}

const ModuleHandle* Introspection::getTelvaTlmTracerByScInterface(uint32_t address) const {
    auto found = tlmTracers.find(address);
    return found == tlmTracers.end() ? nullptr : static_cast<const ModuleHandle*>(found->second);
}

void Introspection::setFrameNumber(const Handle* handle, int32_t n) const {
    if (handle == nullptr) return;
    // A negative number removes the entry, so no negative value is ever stored and the -1 of
    // getFrameNumber can only mean that there is none.
    if (n < 0) {
        frameNumbers.erase(handle);
        return;
    }
    auto& entry = frameNumbers[handle];
    entry.first = handle;
    entry.second = n;
}

void Introspection::clearFrameNumbers() const { frameNumbers.clear(); }

int32_t Introspection::getFrameNumber(const Handle* handle) const {
    auto found = frameNumbers.find(handle);
    return found == frameNumbers.end() ? -1 : found->second.second;
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
