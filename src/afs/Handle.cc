// Names, descriptors and paths of handles (afs/Handle.h).
#include "afs/Handle.h"

#include <vector>

#include "afs/SpecialTypes.h"
#include "lambda/LambdaKinds.h"
#include "types/LambdaAndType.h"
#include "types/TypePointer.h"
#include "utl/StringBuffer.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_utl::OutputStream;
using _jyx_telva_utl::StringBuffer;

namespace {

// The TLM kind a new handle takes: its parent's, 4 without a parent.
int32_t tlmKindUnder(const Handle* parent) {
    return parent == nullptr ? 4 : int32_t(parent->getTlmKind());
}

}  // namespace

// ---- Construction -----------------------------------------------------------------

Handle::Handle(const Handle* parent) : Handle(parent, nullptr, true) {}

Handle::Handle(const Handle* parent, const types::LambdaAndType* path)
    : Handle(parent, path, false) {}

// The TLM kind comes from the parent argument because TraceableWatchable is built before AFSNode,
// when getParentHandle() has no node link to read yet. Accessible is a virtual base and Handle is
// abstract, so the most derived class supplies its path and the initializer here takes no effect.
// That is why a constructor without a path of its own has to read it back with getAccessPath().
Handle::Handle(const Handle* parent, const types::LambdaAndType* path, bool declaredByAccessible)
    : Accessible(path),
      TraceableWatchable(path, tlmKindUnder(parent)),
      AFSNode(parent),
      declaredLambdaAndType(declaredByAccessible ? getAccessPath() : path),
      accessCreator(),
      flags(),
      creatingChild(false),
      range() {
    // Set before computeLambdaAndType, which may lower the origin to 0; in the opposite order this
    // line would overwrite that result.
    flags.traceOrigin = 1;
    computeLambdaAndType();
}

Handle::~Handle() {
    // The references go in reverse order of declaration, while the node links and the accessible
    // base still exist.
    range = nullptr;
    accessCreator = nullptr;
    declaredLambdaAndType = nullptr;
}

void Handle::computeLambdaAndType() {
    const types::LambdaAndType* declared = declaredLambdaAndType;
    // Without a declared path there is no type to examine: the access path stays as the base was
    // given it and the trace origin stays 1.
    if (declared == nullptr) return;
    // Tested on the declared lambda, before any redirection below replaces the path being read. A
    // null lambda makes the cast null, so it counts as not fixed.
    bool fixed = dynamic_cast<const lambda::FixedPointerLambda*>(declared->getLambda()) != nullptr;
    const types::TypePointer& type = declared->getTypePointer();
    type.update();
    String templateName = type.isNull() ? String() : type.getTypeTemplateName();
    SpecialTracing::TemplateStatus status = SpecialTracing::getTemplateStatus(templateName);
    if (status == SpecialTracing::kSignalLike) {
        // The current value, or the new one while the program stopped in
        // this signal's update (lambda::SignalValueLambda).
        const types::LambdaAndType* current = declared->accessField("m_cur_val");
        const types::LambdaAndType* next = declared->accessField("m_new_val");
        // The combined lambda needs both members and the lambda of the declared object. If only
        // "m_new_val" is missing, the plain path to "m_cur_val" is used; the second argument is
        // that same path, read before current is reassigned.
        if (current != nullptr && next != nullptr && declared->getLambda() != nullptr)
            current = new types::LambdaAndType(
                new lambda::SignalValueLambda(declared->getLambda(), current->getLambda(),
                                              next->getLambda()),
                *current);
        // Only the accessible base's path changes. declaredLambdaAndType keeps naming the whole
        // object, so the two differ from here on. When "m_cur_val" is missing, null is passed.
        redirectAccessPath(current);
    }
    // Both conditions are needed. A signal-like object reached through some other lambda is still
    // redirected above, but keeps trace origin 1 and is not special-traced.
    if (status != SpecialTracing::kNotSpecial && fixed) {
        flags.traceOrigin = 0;
        flags.specialTraced = 1;
    }
}

// The qualified name matters: an unqualified call would dispatch back to this override and never
// end.
void Handle::lockObject() const { CacheableObject::lockObject(); }

void Handle::unlockObject() const { CacheableObject::unlockObject(); }

// ---- Base behaviour of the table ------------------------------------------------------

bool Handle::mustBeTracedWithParent() const { return true; }

const StlElementHandle* Handle::getStlElement(const String&) const { return nullptr; }

void Handle::createDesignNodeChildren() const {}

void Handle::createGlobalVariableChildren() const {}

const afs::AFSNode* Handle::createAFSChild(const String&) const { return nullptr; }

const Handle* Handle::getTraceableHandle() const { return this; }

// Goes through the virtual getTraceableHandle, so a class that overrides only that one redirects
// its watches along with its traces.
const Handle* Handle::getWatchableHandle() const { return getTraceableHandle(); }

bool Handle::mustBeTracedWithoutCodeHandleChildren() const { return false; }

const StlRootHandleBase* Handle::getStlRoot() const { return nullptr; }

bool Handle::isStlRoot() const { return false; }

int32_t Handle::getLastIndexInRange() const { return -1; }

int Handle::getIODirection() const { return 3; }

// ---- Context ------------------------------------------------------------------------

HandleContext::~HandleContext() noexcept(false) {}

const HandleContext* Handle::getHandleContext() const {
    // A null namespace and one of another class both give null here, so the queries below need a
    // single test before falling back to their defaults.
    return dynamic_cast<const HandleContext*>(getAFS());
}

char Handle::getScPathSeparator() const {
    const HandleContext* context = getHandleContext();
    return context == nullptr ? '.' : context->getScPathSeparator();
}

types::TypesData* Handle::getTypesData() const {
    const HandleContext* context = getHandleContext();
    return context == nullptr ? nullptr : context->getTypesData();
}

bool Handle::isTraced() const {
    const HandleContext* context = getHandleContext();
    return context != nullptr && context->isHandleTraced(this);
}

bool Handle::areBindingsMethodsTraced() const {
    const HandleContext* context = getHandleContext();
    return context != nullptr && context->areBindingsMethodsTraced(this);
}

// ---- Names, descriptors and paths ---------------------------------------------------

const Handle* Handle::getParentHandle() const {
    const afs::AFSNode* parent = getAFSParent();
    return parent == nullptr ? nullptr : parent->getAFSHandle();
}

namespace {

// Whether `handle` lies below the top-most handle of its chain: its parent
// is a handle.
bool belowTop(const Handle* handle) {
    return handle != nullptr && handle->getParentHandle() != nullptr;
}

// The handles from the top-most one of `handle`'s chain down to `handle`,
// those whose parent is no handle left out when `belowTopOnly` (the
// paths' and visible names' walks). A loop, not a recursion: a design may be
// deeper than the stack holds calls.
std::vector<const Handle*> chainTo(const Handle* handle, bool belowTopOnly) {
    std::vector<const Handle*> chain;
    for (const Handle* at = handle; at != nullptr; at = at->getParentHandle()) {
        // Asked for regs in Design, cpu, regs: regs is taken, cpu is taken because its parent is a
        // handle, and Design ends the loop. The test against handle keeps a top-most handle in its
        // own chain, so the result is empty only for a null handle.
        if (belowTopOnly && at != handle && !belowTop(at)) break;
        chain.push_back(at);
    }
    // The loop gathers from the bottom up; the reverse iterators put the outermost handle first.
    return std::vector<const Handle*>(chain.rbegin(), chain.rend());
}

}  // namespace

String Handle::getHandleAFSCanonicalName() const { return getSimpleVisibleName(); }

// Separate from the canonical name although both default to the visible name: a class can change
// its name in SystemC paths without changing its namespace descriptor.
String Handle::getSimpleSystemCName() const { return getSimpleVisibleName(); }

TclObject Handle::getHandleDescriptor() const {
    String name = getHandleSerializationName();
    TclObject element;
    // A null name is still appended, as empty text, so the element keeps two parts and readers can
    // rely on the position.
    element << getHandleSerializationCode() << (name.isNull() ? "" : name.c_str());
    return element;
}

TclObject Handle::getStandAloneHandleDescriptor(uint32_t address,
                                                const String& typePhysicalName) const {
    // Calls the base version explicitly, so an override of getHandleDescriptor can use this helper
    // without calling itself.
    TclObject element = Handle::getHandleDescriptor();
    // The address is reinterpreted as signed: 0xFFFFFFF0 is written as -16. Whoever reads the
    // descriptor must convert it back to unsigned.
    element << int(int32_t(address)) << typePhysicalName;
    return element;
}

TclObject& Handle::pushDescriptorElements(TclObject& list) const {
    // Unlike the other walks this one includes the top-most handle. Elements are added after
    // whatever the list already holds.
    for (const Handle* handle : chainTo(this, false)) list << handle->getHandleDescriptor();
    return list;
}

TclObject& Handle::pushVisibleNameDescriptorElements(TclObject& list) const {
    for (const Handle* handle : chainTo(this, true)) list << handle->getSimpleVisibleName();
    return list;
}

TclObject Handle::getHandleAFSDescriptor() const {
    TclObject descriptor;
    descriptor << getHandleAFSKind() << getHandleAFSCanonicalName();
    return descriptor;
}

TclObject Handle::getHandleAFSPath() const {
    TclObject path;
    path.makeEmptyList();
    for (const Handle* handle : chainTo(this, true)) path << handle->getHandleAFSDescriptor();
    return path;
}

String Handle::getHandleAFSPathString() const {
    // Taken once from this handle and used for the whole text, whereas printSystemCPath asks each
    // handle on the chain.
    char separator = getScPathSeparator();
    TclObject path = getHandleAFSPath();
    StringBuffer text(80);
    int count = path.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject descriptor = path.getElement(i);
        if (i > 0) text << separator;
        const char* kind = descriptor.getElement(0).getString();
        const char* name = descriptor.getElement(1).getString();
        if (*kind != '\0') text << "(" << kind << ")";
        text << name;
    }
    return text;
}

void Handle::printSystemCPath(OutputStream& out) const {
    const std::vector<const Handle*> chain = chainTo(this, true);
    for (size_t i = 0; i < chain.size(); ++i) {
        // The separator goes before each name but the first, so a top-most handle prints just its
        // own name.
        if (i > 0) out << chain[i]->getScPathSeparator();
        out << chain[i]->getSimpleSystemCName();
    }
}

String Handle::getSystemCPath() const {
    StringBuffer text(80);
    printSystemCPath(text);
    return text;
}

}  // namespace systemc
}  // namespace _jyx_telva_v2

using _jyx_telva_utl::SystemIO;
using _jyx_telva_v2::systemc::Handle;

extern "C" void jyx_telva_print_handle_short(const Handle* handle) {
    // The names below come from virtual methods that Handle leaves pure, so the handle must be
    // fully constructed and not yet in its base destructor when this is called.
    if (handle == nullptr) return;
    SystemIO::err() << " SystemCPath: " << handle->getSystemCPath() << "\n";
}

extern "C" void jyx_telva_print_handle_full(const Handle* handle) {
    if (handle == nullptr) return;
    _jyx_telva_utl::OutputStream& err = SystemIO::err();
    err << "Handle: " << long(handle) << "\n";
    err << " Parent: " << long(handle->getParentHandle()) << "\n";
    err << " SystemCPath: " << handle->getSystemCPath() << "\n";
    err << " SimpleVisibleName: " << handle->getSimpleVisibleName() << "\n";
    err << " SimpleSystemCName: " << handle->getSimpleSystemCName() << "\n";
    err << " VisibleName: " << handle->getVisibleName() << "\n";
}
