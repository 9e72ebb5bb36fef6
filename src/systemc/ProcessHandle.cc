// Processes, MB dynamic processes and the run-time additions of processes
// (systemc/ProcessHandle.h); DesignNodeHandle::addDynamicProcess,
// addMBDynamicProcess and the design root's MB root live here too.
#include "systemc/ProcessHandle.h"

#include <set>
#include <string>
#include <vector>

#include "abi/ManglingParser.h"
#include "afs/ChildFinder.h"
#include "afs/HandleAFSKinds.h"
#include "design/DesignMemory.h"
#include "systemc/Introspection.h"
#include "systemc/code/FunctionCallHandle.h"
#include "systemc/code/FunctionHandles.h"
#include "types/TypesData.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_object::ConstObjRef;
using design::DesignElementKinds;
using design::DesignElementPointer;

namespace {

// Turns a kind name into its bits in the 64-bit handle key. The key getters below OR several of
// these together and keep the result in a function-local static, so the lookup by name runs once
// per getter.
uint64_t keyOf(const String& kind) { return HandleAFSKinds::getAFSKindKey(kind); }

// Makes the children list of `node` when there is no live one, so that a
// child made next is cached in it (a node takes its parent's live list when
// it is constructed).
void listChildren(const Handle* node) {
    // The answer is thrown away; the call is made only because asking for the children builds the
    // list.
    _jyx_telva_utl::Collector<const afs::AFSNode*>::HasElements any;
    node->getAFSChildren(any);
}

// The handles among the existing children of `node` (nothing is made),
// held, so that the list may change while they are looked at.
std::vector<ConstObjRef<Handle>> existingChildren(const Handle* node) {
    // Child nodes that have no handle are skipped, and returning true keeps the walk going to the
    // end. The references are taken during the walk, so a handle in the result stays alive even
    // after it leaves its parent's list.
    struct Gather : afs::AFSNodeCollector {
        bool collect(const afs::AFSNode* child) override {
            if (const Handle* handle = child->getAFSHandle()) list.emplace_back(handle);
            return true;
        }
        std::vector<ConstObjRef<Handle>> list;
    } gather;
    node->getAFSChildrenWithoutCreation(gather);
    return gather.list;
}

// The process child of `node` standing on `element`, or null.
const ProcessHandle* existingProcessChild(const Handle* node, const DesignElementPointer& element) {
    // Two pointers count as the same process when their element indexes are equal. Only existing
    // children are looked at, so null means "no handle yet", not "no such process".
    for (const ConstObjRef<Handle>& child : existingChildren(node)) {
        auto* process = dynamic_cast<const ProcessHandle*>(child.operator->());
        if (process != nullptr &&
            process->getDesignElement().getElementIndex() == element.getElementIndex())
            return process;
    }
    return nullptr;
}

// How deep the base-class search of the source file goes. With each class
// searched once, a hierarchy that refers to itself (a damaged types
// database) ends too.
const unsigned kMaxBaseClassDepth = 64;

}  // namespace

// ---- Run-time additions to design nodes ----------------------------------------------

const ProcessHandle* DesignNodeHandle::addDynamicProcess(
    const DesignElementPointer& processElement) const {
    // Only a module or another process can take a dynamic process, and only an element of kind
    // Process can be one. Anything else gives null before a child list is touched.
    if ((element.getDesignElementKind() != DesignElementKinds::Module && !element.isProcess()) ||
        processElement.getDesignElementKind() != DesignElementKinds::Process)
        return nullptr;
    // The children come first: when they are listed now, and the element is
    // linked already, listing makes its handle, which is the one to keep.
    listChildren(this);
    // Repeating the call with the same element gives back the first handle: the search by element
    // index finds it and no second child is added.
    const ProcessHandle* process = existingProcessChild(this, processElement);
    if (process == nullptr) {
        process = new ProcessHandle(this, processElement);
        addAFSChild(process);
    }
    // Reached for a process that was found as well as for one just made. Without an introspection
    // the process is still added and returned, but not registered.
    if (const Introspection* introspection = getIntrospection())
        introspection->addPreservedProcess(process);
    return process;
}

// Accepted on the design top only. The process does not become a direct child of the design root:
// it goes under the MB root, which is reached through the introspection and made on first use.
const ProcessHandle* DesignNodeHandle::addMBDynamicProcess(
    const DesignElementPointer& processElement) const {
    if (element.getDesignElementKind() != DesignElementKinds::DesignTop ||
        processElement.getDesignElementKind() != DesignElementKinds::Process)
        return nullptr;
    const Introspection* introspection = getIntrospection();
    const DesignRootHandle* root =
        introspection == nullptr ? nullptr : introspection->getDesignRoot();
    if (root == nullptr) return nullptr;
    const ProcessHandle* process =
        root->getMBDynamicProcessRoot()->addMBDynamicProcess(processElement);
    if (process != nullptr) introspection->addPreservedProcess(process);
    return process;
}

// Made on the first call and kept in mbProcessRoot, so later calls return the same handle.
const MBDynamicProcessRootHandle* DesignRootHandle::getMBDynamicProcessRoot() const {
    if (static_cast<const MBDynamicProcessRootHandle*>(mbProcessRoot) == nullptr) {
        // Must precede the construction: the new handle takes the parent's live child list when it
        // is constructed, and without one it would not be cached there.
        listChildren(this);
        mbProcessRoot = new MBDynamicProcessRootHandle(this);
        addAFSChild(mbProcessRoot);
    }
    return mbProcessRoot;
}

// ---- ProcessHandle --------------------------------------------------------------------------

ProcessHandle::ProcessHandle(const DesignNodeHandle* parent, const DesignElementPointer& element)
    : Accessible(elementPath(element)), DesignNodeHandle(parent, element), sourceLine(-1) {
    // The source position is worked out last because it needs the parent and the element that the
    // base constructors set. Until a lookup succeeds, sourceLine is -1 and sourceFile is empty.
    setTypeName(String("process"));
    computeSourceFileAndLine();
}

// No source lookup here. The search starts from the class of a parent design node, and the MB root
// is not one, so sourceLine stays -1.
ProcessHandle::ProcessHandle(const MBDynamicProcessRootHandle* parent,
                             const DesignElementPointer& element)
    : Accessible(elementPath(element)), DesignNodeHandle(parent, element), sourceLine(-1) {
    setTypeName(String("process"));
}

ProcessHandle::~ProcessHandle() {}

void ProcessHandle::dispatch(HandleVisitor& visitor) const {
    DesignNodeVisitor::dispatchTo(visitor, this, &DesignNodeVisitor::visitProcessHandle);
}

String ProcessHandle::getHandleAFSKind() const { return HandleAFSKinds::PROCESS_AFS_KIND; }

uint64_t ProcessHandle::getHandleAFSKey() const {
    // Carries the bits of both kinds, so the key matches a search for processes and one for design
    // nodes in general.
    static const uint64_t key =
        keyOf(HandleAFSKinds::PROCESS_AFS_KIND) | keyOf(HandleAFSKinds::DESIGN_NODE_AFS_KIND);
    return key;
}

void ProcessHandle::createAFSChildren() const { createDesignNodeChildren(); }

// Makes one child per process spawned by this one, as the design element lists them; elements of
// other kinds are passed over. Function calls are not made here: they join the list on demand
// through createFunctionCall.
void ProcessHandle::createDesignNodeChildren() const {
    struct Spawned : _jyx_telva_utl::Collector<const DesignElementPointer&> {
        explicit Spawned(const ProcessHandle* process) : process(process) {}
        bool collect(const DesignElementPointer& child) override {
            if (child.getDesignElementKind() == DesignElementKinds::Process)
                process->addAFSChild(new ProcessHandle(process, child));
            return true;
        }
        const ProcessHandle* process;
    } spawned(this);
    getDesignElement().getProcessChildren(spawned);
}

const Handle* ProcessHandle::getWatchableHandle() const {
    // What gets watched is a handle made over the process's running data, not the process handle
    // itself.
    return makeRunningDataWatch("process", getDesignElement().getPointerToProcessRunningData(), 28);
}

const Handle* ProcessHandle::getOrCreateFunctionCallChild(const String& physicalName) const {
    return getOrCreateFunctionCall(physicalName);
}

bool ProcessHandle::isThread() const {
    return DesignElementKinds::isThreadType(getDesignElement().getProcessType());
}

// The complement of isThread: every process type that is not a thread type counts as a method.
bool ProcessHandle::isMethod() const { return !isThread(); }

// Looks for an existing call child by physical name and makes one only when there is none, so
// repeated requests for a function share one handle.
const FunctionCallHandle* ProcessHandle::getOrCreateFunctionCall(
    const types::FunctionPointer& function) const {
    // The pointer may have just been built from a bare name, as the String overload does, so it is
    // brought up to date before being tested. A function that does not resolve gives null and adds
    // no child.
    function.update();
    if (function.getFunction() == nullptr) return nullptr;
    const Handle* existing = findHandleChild(keyOf(HandleAFSKinds::FUNCTION_CALL_AFS_KIND),
                                             function.getFunctionPhysicalName());
    // The cast guards against a child that answers to the kind and name but is of another class;
    // in that case a new call is made.
    if (auto* call = dynamic_cast<const FunctionCallHandle*>(existing)) return call;
    return createFunctionCall(function);
}

const FunctionCallHandle* ProcessHandle::getOrCreateFunctionCall(const String& physicalName) const {
    types::TypesData* data = getTypesData();
    if (data == nullptr) return nullptr;
    return getOrCreateFunctionCall(types::FunctionPointer(data, physicalName));
}

// Makes a new call each time without looking for an earlier one; go through
// getOrCreateFunctionCall to avoid duplicates. The update and null test are repeated because this
// method can also be entered directly.
const FunctionCallHandle* ProcessHandle::createFunctionCall(
    const types::FunctionPointer& function) const {
    function.update();
    if (function.getFunction() == nullptr) return nullptr;
    listChildren(this);
    const FunctionCallHandle* call =
        new FunctionCallHandle(this, function, getDesignElement(), nullptr);
    addAFSChild(call);
    return call;
}

// Creates a process element under the given name before there is any run-time data for it, with
// zeroed stack and running data, and returns its handle. Null comes back without a design memory,
// for a null or empty name, or when the memory yields no valid element.
const ProcessHandle* ProcessHandle::createDynamicProcessInAdvance(const char* name) const {
    const Introspection* introspection = getIntrospection();
    design::DesignMemory* memory =
        introspection == nullptr ? nullptr : introspection->getDesignMemory();
    if (memory == nullptr || name == nullptr || name[0] == '\0') return nullptr;
    const access::light::CurrentStackInfo stack = {};
    const access::light::ProcessRunningData running = {};
    DesignElementPointer placeholder = memory->createProcess(
        name, "", nullptr, DesignElementKinds::ProcessType(0), stack, running, 0, 1);
    if (!placeholder.isValidDesignElementPointer()) return nullptr;
    // The element is linked below this one before its handle is asked for. If the children are
    // first listed inside addDynamicProcess, that listing already makes the handle, and the search
    // there then finds it instead of adding a second.
    getDesignElement().addDynamicProcess(placeholder, false);
    return addDynamicProcess(placeholder);
}

// Drops the function calls below this process and carries the tracing of their parameters and
// variables over to fresh handles. It runs in four steps: note the descriptors, untrace, remove
// the calls, trace again. Descriptors are kept rather than handles because the old handles go away
// with their calls.
void ProcessHandle::resetForDynamicProcess(TraceManager* manager) const {
    // The descriptors of the traced parameters and variables of the calls
    // that exist now; nothing is made on the way.
    std::vector<TclObject> traced;
    for (const ConstObjRef<Handle>& call : existingChildren(this)) {
        if (dynamic_cast<const FunctionCallHandle*>(call.operator->()) == nullptr) continue;
        for (const ConstObjRef<Handle>& local : existingChildren(call)) {
            const Handle* h = local;
            if ((dynamic_cast<const ParameterHandle*>(h) != nullptr ||
                 dynamic_cast<const VariableHandle*>(h) != nullptr) &&
                h->isTraced())
                traced.push_back(h->getDescriptor());
        }
    }
    const Introspection* introspection = getIntrospection();
    // With nothing traced the method ends here, and the existing calls stay as they are.
    if (traced.empty() || introspection == nullptr) return;
    // Untracing comes before the calls are removed, while the descriptors still lead to the
    // handles that are being traced. Without a manager both tracing steps are skipped and the
    // calls are only removed.
    if (manager != nullptr) {
        for (const TclObject& descriptor : traced)
            if (const Handle* h = introspection->getHandle(nullptr, descriptor))
                manager->untrace(h);
    }
    // The calls go; the spawned processes stay, so that descriptors below
    // them find the same processes again.
    for (const ConstObjRef<Handle>& child : existingChildren(this))
        if (dynamic_cast<const FunctionCallHandle*>(child.operator->()) != nullptr)
            replaceAFSChild(child, nullptr);
    // The same descriptors are now resolved afresh, below new calls. One that no longer resolves
    // is left out, so its tracing ends.
    if (manager != nullptr) {
        for (const TclObject& descriptor : traced)
            if (const Handle* h = introspection->getHandle(nullptr, descriptor)) manager->trace(h);
    }
}

// Leaves one of three results: a file and line when a member function is found, the spawner's file
// with line -2 for a process spawned by a process, or an empty file with line -1. The parent's own
// class is tried before its base classes, so an overriding function wins over the inherited one.
void ProcessHandle::computeSourceFileAndLine() {
    String base = getDesignElement().getDesignElementBasename();
    auto* parent = dynamic_cast<const DesignNodeHandle*>(getParentHandle());
    if (getTypesData() == nullptr || base.isEmpty() || parent == nullptr) return;
    if (parent->getDesignElement().isProcess()) {
        if (auto* spawner = dynamic_cast<const ProcessHandle*>(parent))
            sourceFile = spawner->getSourceFile();
        // -2 marks a spawned process, as distinct from -1 for a position that was not found. Its
        // name is not looked up as a member function.
        sourceLine = -2;
        return;
    }
    if (lookUpMemberFunction(parent->getDesignElement().getDesignElementTypename())) return;
    types::TypePointer type = parent->getTypePointer();
    type.update();
    if (!type.isNull()) computeSourceFileAndLineInBaseClass(type);
}

// Each search starts with an empty set. The starting class is not entered in it, since the caller
// has already tried that class by name.
void ProcessHandle::computeSourceFileAndLineInBaseClass(types::TypePointer& type) {
    std::set<std::string> searched;
    searchBaseClasses(type, searched, 0);
}

// Depth first, in the order the base classes are listed, and the first hit wins. For D with bases
// B1 and B2, where B1 derives from A, the order is B1, A, B2. Starting at depth 0, it looks at no
// more than 64 levels.
void ProcessHandle::searchBaseClasses(types::TypePointer& type, std::set<std::string>& searched,
                                      unsigned depth) {
    if (depth >= kMaxBaseClassDepth) return;
    // Testing sourceFile here also stops the outer levels: a hit in a nested call fills it, and
    // each loop on the way back then ends.
    for (types::TypePointer::BaseClassIterator base = type.getBaseClassIterator();
         !base.atEnd() && sourceFile.isEmpty(); ++base) {
        types::TypePointer baseType = base.getBaseClassTypePointer();
        const String name = baseType.getTypePhysicalName();
        // insert reports false for a name already present, so a base reached along two paths, as
        // in a diamond, is searched once. A null name is entered as the empty string.
        if (!searched.insert(name.isNull() ? std::string() : std::string(name.c_str())).second)
            continue;
        if (lookUpMemberFunction(name)) return;
        baseType.update();
        if (!baseType.isNull()) searchBaseClasses(baseType, searched, depth + 1);
    }
}

// Looks for a member function of the class that has the process's base name, so a process named
// differently from its function is not found. The class name goes into the mangled name as given,
// while the process name is plain text and is mangled first.
bool ProcessHandle::lookUpMemberFunction(const String& className) {
    // Without a class the name would be that of a free function.
    if (className.isEmpty()) return false;
    _jyx_telva_abi::NameBuilder name;
    name.addMangledNameComponent(className);
    name.addMangledNameComponent(
        _jyx_telva_abi::NameBuilder::manglePlain(getDesignElement().getDesignElementBasename()));
    unsigned long line = 0;
    // Assigned on failure too, which leaves sourceFile empty, the state the base-class loop tests
    // in order to go on. The line is stored only after a hit, so a miss does not disturb the -1.
    sourceFile = getTypesData()->getFileAndLineByFunctionMangledName(
        name.getFunctionSignature().c_str(), &line);
    if (sourceFile.isEmpty()) return false;
    sourceLine = int32_t(line);
    return true;
}

// ---- MB dynamic processes ---------------------------------------------------------------------

MBDynamicProcessHandle::MBDynamicProcessHandle(const MBDynamicProcessRootHandle* parent,
                                               const DesignElementPointer& element)
    : Accessible(elementPath(element)), ProcessHandle(parent, element) {}

void MBDynamicProcessHandle::dispatch(HandleVisitor& visitor) const {
    DesignNodeVisitor::dispatchTo(visitor, this, &DesignNodeVisitor::visitMBDynamicProcessHandle);
}

String MBDynamicProcessHandle::getHandleAFSKind() const {
    return HandleAFSKinds::MB_PROCESS_AFS_KIND;
}

uint64_t MBDynamicProcessHandle::getHandleAFSKey() const {
    // The process kind's bits are not added, although the class derives from ProcessHandle.
    static const uint64_t key =
        keyOf(HandleAFSKinds::MB_PROCESS_AFS_KIND) | keyOf(HandleAFSKinds::DESIGN_NODE_AFS_KIND);
    return key;
}

namespace {
// Serves as visible name, serialization name and the name matched by finders, so changing it also
// changes the descriptors that lead through the root.
const char* const kMBRootName = "_mb_pool_processes_";
}  // namespace

// The root stands on no design element, so it gets the dummy access path and is a plain Handle,
// not a design node.
MBDynamicProcessRootHandle::MBDynamicProcessRootHandle(const DesignRootHandle* parent)
    : Accessible(Accessible::DUMMY()), Handle(parent) {}

String MBDynamicProcessRootHandle::getSimpleVisibleName() const { return String(kMBRootName); }

void MBDynamicProcessRootHandle::printVisibleName(_jyx_telva_utl::OutputStream& out) const {
    out << kMBRootName;
}

String MBDynamicProcessRootHandle::getHandleAFSKind() const {
    // The same kind as the processes below it; the keys differ, as the root's lacks the
    // design-node bits.
    return HandleAFSKinds::MB_PROCESS_AFS_KIND;
}

uint64_t MBDynamicProcessRootHandle::getHandleAFSKey() const {
    static const uint64_t key = keyOf(HandleAFSKinds::MB_PROCESS_AFS_KIND);
    return key;
}

void MBDynamicProcessRootHandle::dispatch(HandleVisitor& visitor) const {
    DesignNodeVisitor::dispatchTo(visitor, this,
                                  &DesignNodeVisitor::visitMBDynamicProcessRootHandle);
}

String MBDynamicProcessRootHandle::getHandleSerializationName() const {
    return getSimpleVisibleName();
}

bool MBDynamicProcessRootHandle::matchHandle(ChildFinder& finder) const {
    // A finder of any kind must name the root: otherwise every missing
    // name below the design root would find it.
    return finder.getKey() != HandleAFSKinds::kAllKinds || finder.matchName(getSimpleVisibleName());
}

const ProcessHandle* MBDynamicProcessRootHandle::addMBDynamicProcess(
    const DesignElementPointer& element) const {
    if (element.getDesignElementKind() != DesignElementKinds::Process) return nullptr;
    // The root makes no children of its own: listing makes an empty list
    // when there is none.
    listChildren(this);
    // Each call makes a new handle: unlike addDynamicProcess, there is no search for an earlier
    // child on the same element. Registering it with the introspection is left to
    // DesignNodeHandle::addMBDynamicProcess.
    const ProcessHandle* process = new MBDynamicProcessHandle(this, element);
    addAFSChild(process);
    return process;
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
