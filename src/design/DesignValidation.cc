// The check of a design read from a file: nothing in the image is trusted.
//
// From the root, every reachable element is visited once (breadth first):
//   1. Its handle names a live slot of at least a base record; its kind byte
//      is an element kind; the slot holds that kind's record (a FIFO channel
//      the 88-byte one).
//   2. Each string field is 0 or an interned string: a live counted-string
//      record whose text ends in its slot, with references, in the string
//      set.
//   3. Each list: nodes are live 8-byte slots met once in the whole memory
//      (so no list loops or shares nodes), the last node is the list's last,
//      and each element handle passes 1 and has the kind the list holds.
//   4. Each element field passes 1 (or is 0) and has the kinds the field's
//      users read it as.
// Then no parent chain and no chain of linked sc_interface objects may come
// back to an element (each chain is walked once: elements are marked on the
// way and when done).
//
// A fault throws "Damaged design: element 0x<handle> (identifier N): ...",
// naming the element whose record holds the bad handle.
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "design/DesignMemory.h"
#include "design/DesignRecords.h"
#include "storage/indexed_memory/CountedString.h"
#include "storage/indexed_memory/IndexedMemory.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace design {

using _jyx_telva_utl::Exception;
using _jyx_telva_utl::Local;
using _jyx_telva_utl::indexed_memory::CountedStringHandle;
using _jyx_telva_utl::indexed_memory::CountedStringRecord;
using _jyx_telva_utl::indexed_memory::CountedStringSet;
using _jyx_telva_utl::indexed_memory::IndexedMemory;
using namespace ondisk;

namespace {

// The mask that accepts every kind. It still does not let an unknown kind byte through, because
// visit refuses those before it looks at the mask.
constexpr uint32_t kAny = ~0u;
// Kind masks have one bit per kind number, so kinds 0 to 17 fit in 32 bits. A field that takes a
// Port (kind 0) or a TLMInitiatorSocket (kind 12) uses 1 | 4096 = 4097, and visit tests it by
// shifting right by the record's kind.
constexpr uint32_t bit(unsigned kind) { return 1u << kind; }

// Marks, one byte per slot of every pool.
enum Mark : uint16_t {
    kElement = 1,      // visited as an element
    kString = 2,       // checked as a string
    kNode = 4,         // met as a list node
    // Each chain check uses a pair of flags: Walk means on the path of the current start, Done
    // means already followed to its end. Meeting Walk is a loop, while meeting Done is the normal
    // way to stop early. The two must stay distinct, or two children sharing one parent would look
    // like a loop.
    kParentWalk = 8,   // on the parent chain being walked
    kParentDone = 16,  // its parent chain ends
    kNextWalk = 32,    // on the next-interface chain being walked
    kNextDone = 64,    // its next-interface chain ends
    kPreviousWalk = 128,
    // The ninth flag, with value 256, so a mark has to be held in a uint16_t and does not fit in 8
    // bits.
    kPreviousDone = 256,
};

// One validation pass over one heap. The list named elements is both the work queue and the record
// of what was reached: visit appends to it, run takes from it, and the chain checks go over it
// again at the end. The marks carry state between all the checks, so an instance is meant for a
// single run; a second run would find its list nodes already marked and report them as repeated.
// The heap's records are read, and the results go only into the marks and vectors here.
class Validator {
  public:
    // The heap is made the current indexed memory for as long as this object lives, because the
    // record and string code used by the checks resolves handles through IndexedMemory::current.
    explicit Validator(IndexedMemory& heap) : heap(heap), bind(IndexedMemory::current, &heap) {}

    // A root of 0 is a design without elements and passes. Otherwise the function returns normally
    // only when every check has passed; the first fault ends it with an exception.
    void run(uint32_t root) {
        if (root == 0) return;
        // The owner is 0 because no record holds the root handle; fail then leaves the element out
        // of its message.
        visit(root, 0, "root", kAny);
        // The loop goes by index and rereads the size because checkElement appends newly found
        // elements while it runs. Iterators, and so a range-based for, would be invalidated when
        // the vector grows.
        for (size_t i = 0; i < elements.size(); ++i) checkElement(elements[i]);
        // The chain checks must wait until the queue is used up. By then each parent and each
        // linked interface has been through visit itself, so the walks can read records and marks
        // without testing handles again.
        for (uint32_t e : elements) checkParentChain(e);
        for (uint32_t e : elements) {
            if (record(e)->kind == DesignElementKinds::ScInterface) {
                checkInterfaceChain(e, true);
                checkInterfaceChain(e, false);
            }
        }
    }

  private:
    // The marks of a valid handle's slot.
    uint16_t& mark(uint32_t handle) {
        unsigned number = IndexedMemory::getPoolNumber(handle);
        std::vector<uint16_t>& pool = marks[number];
        if (pool.empty()) pool.resize(heap.getPool(number)->getElementCount(), 0);
        return pool[handle & IndexedMemory::kSlotMask];
    }
    DesignElement* record(uint32_t handle) {
        return static_cast<DesignElement*>(heap.deref(handle));
    }

    // Reports a fault in the record `element`, which must be 0 or an element already accepted by
    // visit, because its identifier is read for the message. The detail text is cut to 255
    // characters. Callers rely on this not returning: the code after a failed check goes on to use
    // the handle.
    [[noreturn]] void fail(uint32_t element, const char* format, ...)
        __attribute__((format(printf, 3, 4))) {
        char what[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(what, sizeof what, format, args);
        va_end(args);
        if (element == 0) Exception::throwExceptionFormat("Damaged design: %s", what);
        Exception::throwExceptionFormat("Damaged design: element 0x%08X (identifier %u): %s",
                                        unsigned(element), unsigned(record(element)->identifier),
                                        what);
    }

    // Checks that `handle`, found in `owner` as `what`, is an element of a
    // kind in `kinds` and queues it the first time.
    void visit(uint32_t handle, uint32_t owner, const char* what, uint32_t kinds) {
        // Only the 36 bytes of the base record are asked for at first, which is enough to read the
        // kind byte that decides the real size.
        if (!heap.isLiveHandle(handle, sizeof(DesignElement)))
            fail(owner, "%s 0x%08X names no element", what, unsigned(handle));
        uint16_t& m = mark(handle);
        if ((m & kElement) == 0) {
            const DesignElement* r = record(handle);
            uint32_t slot = heap.getSlotSize(handle);
            uint32_t needs = requiredRecordSize(r->kind);
            // This also protects the shift by kind further down: kinds above 17 stop here, and
            // shifting a 32-bit mask by 32 or more would be undefined.
            if (needs == 0)
                fail(owner, "%s 0x%08X has the kind %u, which is no element kind", what,
                     unsigned(handle), unsigned(r->kind));
            // The sub-kind lies at offset 64, so it is read only once the slot is known to hold
            // the 84 bytes of a plain primitive channel. With sub-kind 5 or 11 the need rises to
            // 88, so a FIFO channel in an 84-byte slot is refused by the next test.
            if (slot >= needs && r->kind == DesignElementKinds::PrimitiveChannel)
                needs =
                    requiredRecordSize(r->kind, static_cast<const PrimitiveChannel*>(r)->subKind);
            if (slot < needs)
                fail(owner, "%s 0x%08X of kind %u needs %u bytes; its slot holds %u", what,
                     unsigned(handle), unsigned(r->kind), unsigned(needs), unsigned(slot));
            // Marking before the element's own fields are checked is what makes cycles harmless
            // here: a child that names its parent finds the parent marked and does not queue it
            // again.
            m |= kElement;
            elements.push_back(handle);
        }
        // The kind is tested on every visit, not just the first, because the same element can be
        // reached through fields with different masks. A Port first reached as some element's
        // parent passes with kAny, yet must still be refused if a list of events names it.
        uint8_t kind = record(handle)->kind;
        if (((kinds >> kind) & 1) == 0)
            fail(owner, "%s 0x%08X is an element of kind %u", what, unsigned(handle),
                 unsigned(kind));
    }

    void field(uint32_t handle, uint32_t owner, const char* what, uint32_t kinds) {
        if (handle != 0) visit(handle, owner, what, kinds);
    }

    // A string shared by several records is checked in full once; later uses stop at the mark.
    void string(uint32_t handle, uint32_t owner, const char* what) {
        if (handle == 0) return;
        const std::size_t header = sizeof(CountedStringRecord);
        // One byte beyond the header is required so that there is room for at least the
        // terminating zero of an empty text.
        if (!heap.isLiveHandle(handle, header + 1))
            fail(owner, "the %s 0x%08X names no string", what, unsigned(handle));
        uint16_t& m = mark(handle);
        if ((m & kString) != 0) return;
        auto* r = static_cast<const CountedStringRecord*>(heap.deref(handle));
        std::size_t room = heap.getSlotSize(handle) - header;
        // strnlen returns `room` when no zero byte lies within the slot, so with 12 bytes of room
        // the longest accepted text has 11 characters. The set lookup comes last, so it is reached
        // only for a text that ends inside its slot.
        if (strnlen(r->getText(), room) == room || r->referenceCount == 0 || !interned(handle))
            fail(owner, "the %s 0x%08X names no interned string", what, unsigned(handle));
        m |= kString;
    }

    // A heap without a string set has no interned strings. An Exception raised during the lookup
    // counts as not found, so the caller can report the fault with the owning element and field.
    bool interned(uint32_t handle) {
        uint32_t set = heap.getStringSet();
        if (set == 0) return false;
        try {
            return static_cast<CountedStringSet*>(heap.deref(set, 32))
                ->has(CountedStringHandle(handle));
        } catch (Exception*) {
            return false;
        }
    }

    void list(const ElementList& l, uint32_t owner, const char* what, uint32_t kinds) {
        uint32_t node = l.getFirstNode();
        uint32_t last = 0;
        while (node != 0) {
            if (!heap.isLiveHandle(node, sizeof(ElementList::Node)))
                fail(owner, "the %s list's node 0x%08X names no list node", what, unsigned(node));
            uint16_t& m = mark(node);
            // Node marks are shared by all lists and are not cleared, which also guarantees that
            // the walk ends. For nodes A, B and back to A, the third step finds A marked. An
            // element may still appear in several lists, since each list has its own nodes.
            if ((m & kNode) != 0)
                fail(owner, "the %s list meets node 0x%08X a second time", what, unsigned(node));
            m |= kNode;
            auto* n = static_cast<const ElementList::Node*>(heap.deref(node));
            if (n->element.isNull()) fail(owner, "the %s list holds no element", what);
            visit(n->element.getIndex(), owner, what, kinds);
            last = node;
            node = n->next;
        }
        if (last != 0 && last != l.getLastNode())
            fail(owner, "the %s list ends at node 0x%08X but names 0x%08X as its last", what,
                 unsigned(last), unsigned(l.getLastNode()));
    }

    // The casts below rely on visit having matched the slot size to the kind before the element
    // was queued. A new handle field in a record needs a line here, or it will be used unchecked.
    void checkElement(uint32_t h) {
        DesignElement* r = record(h);
        string(r->basename, h, "base name");
        string(r->typeName, h, "type name");
        string(r->fieldName, h, "field name");
        string(r->fieldStructName, h, "field struct name");
        string(r->instanceName, h, "instance name");
        // The parent is queued like any other element, so an ancestor that no list names is
        // checked too, and the parent chain walk can follow it.
        field(r->parent, h, "parent", kAny);
        // The socket records extend Port and Export, so the lists of bound ports and exports
        // accept both kinds. A module keeps its sockets in separate lists, which is why its own
        // ports and exports lists below take the plain kind only.
        const uint32_t ports =
            bit(DesignElementKinds::Port) | bit(DesignElementKinds::TLMInitiatorSocket);
        const uint32_t exports =
            bit(DesignElementKinds::Export) | bit(DesignElementKinds::TLMTargetSocket);
        switch (r->kind) {
            case DesignElementKinds::HierarchicalChannel:
            case DesignElementKinds::PrimitiveChannel:
            case DesignElementKinds::Channel:
            case DesignElementKinds::ScInterface: {
                auto* c = static_cast<DesignElementWithProcessesPortsAndExports*>(r);
                list(c->sensitiveProcesses, h, "sensitive processes",
                     bit(DesignElementKinds::Process));
                list(c->boundPorts, h, "bound ports", ports);
                list(c->exports, h, "exports", exports);
                if (r->kind == DesignElementKinds::ScInterface) {
                    auto* i = static_cast<ScInterface*>(r);
                    field(i->nextLinked, h, "next linked interface",
                          bit(DesignElementKinds::ScInterface));
                    field(i->previousLinked, h, "previous linked interface",
                          bit(DesignElementKinds::ScInterface));
                } else if (r->kind == DesignElementKinds::HierarchicalChannel) {
                    // Design extends Module, so a field read as a Module may name either kind.
                    field(static_cast<HierarchicalChannel*>(r)->module, h, "module",
                          bit(DesignElementKinds::Module) | bit(DesignElementKinds::DesignTop));
                }
                break;
            }
            case DesignElementKinds::Port:
            case DesignElementKinds::TLMInitiatorSocket: {
                auto* p = static_cast<Port*>(r);
                list(p->hierarchicalChannels, h, "bound hierarchical channels",
                     bit(DesignElementKinds::HierarchicalChannel));
                list(p->primitiveChannels, h, "bound primitive channels",
                     bit(DesignElementKinds::PrimitiveChannel));
                list(p->channels, h, "bound channels", bit(DesignElementKinds::Channel));
                list(p->scInterfaces, h, "bound sc_interface objects",
                     bit(DesignElementKinds::ScInterface));
                string(p->interfaceTypeName, h, "interface type name");
                if (r->kind == DesignElementKinds::TLMInitiatorSocket) {
                    auto* s = static_cast<TLMInitiatorSocket*>(r);
                    list(s->socketPairs, h, "socket pairs", kAny);
                    list(s->attributes, h, "attributes", kAny);
                    field(s->parentSocket, h, "parent socket", kAny);
                }
                break;
            }
            case DesignElementKinds::Export:
            case DesignElementKinds::TLMTargetSocket: {
                auto* e = static_cast<Export*>(r);
                field(e->hierarchicalChannel, h, "bound hierarchical channel",
                      bit(DesignElementKinds::HierarchicalChannel));
                field(e->primitiveChannel, h, "bound primitive channel",
                      bit(DesignElementKinds::PrimitiveChannel));
                field(e->channel, h, "bound channel", bit(DesignElementKinds::Channel));
                field(e->scInterface, h, "bound sc_interface object",
                      bit(DesignElementKinds::ScInterface));
                if (r->kind == DesignElementKinds::TLMTargetSocket) {
                    auto* s = static_cast<TLMTargetSocket*>(r);
                    list(s->socketPairs, h, "socket pairs", kAny);
                    list(s->attributes, h, "attributes", kAny);
                    field(s->parentSocket, h, "parent socket", kAny);
                }
                break;
            }
            case DesignElementKinds::Module:
            case DesignElementKinds::DesignTop: {
                // The design top goes through the same cast, because what Design adds to Module is
                // a separator character and padding, with no handles to check.
                auto* m = static_cast<Module*>(r);
                list(m->ports, h, "ports", bit(DesignElementKinds::Port));
                list(m->exports, h, "exports", bit(DesignElementKinds::Export));
                list(m->initiatorSockets, h, "TLM initiator sockets",
                     bit(DesignElementKinds::TLMInitiatorSocket));
                list(m->targetSockets, h, "TLM target sockets",
                     bit(DesignElementKinds::TLMTargetSocket));
                list(m->initiatorSocketExports, h, "TLM initiator socket exports",
                     bit(DesignElementKinds::TLMInitiatorSocketExport));
                list(m->targetSocketPorts, h, "TLM target socket ports",
                     bit(DesignElementKinds::TLMTargetSocketPort));
                list(m->unknownObjects, h, "unknown objects",
                     bit(DesignElementKinds::UnknownObject));
                list(m->instantiatedModules, h, "instantiated modules",
                     bit(DesignElementKinds::Module));
                list(m->primitiveChannels, h, "primitive channels",
                     bit(DesignElementKinds::PrimitiveChannel));
                list(m->channels, h, "channels", bit(DesignElementKinds::Channel));
                list(m->scInterfaces, h, "sc_interface objects",
                     bit(DesignElementKinds::ScInterface));
                list(m->events, h, "events", bit(DesignElementKinds::ScEvent));
                list(m->attributes, h, "attributes", bit(DesignElementKinds::ScObjectAttribute));
                list(m->processes, h, "processes", bit(DesignElementKinds::Process));
                list(m->mbDynamicProcesses, h, "MB dynamic processes",
                     bit(DesignElementKinds::Process));
                list(m->mbRegisters, h, "register objects", bit(DesignElementKinds::MbRegister));
                field(m->hierarchicalChannel, h, "hierarchical channel",
                      bit(DesignElementKinds::HierarchicalChannel));
                string(m->correspondingFunctionName, h, "corresponding function name");
                string(m->library, h, "library");
                string(m->vendor, h, "vendor");
                string(m->version, h, "version");
                break;
            }
            case DesignElementKinds::Process:
                list(static_cast<Process*>(r)->dynamicProcesses, h, "dynamic processes",
                     bit(DesignElementKinds::Process));
                break;
            case DesignElementKinds::ScObjectAttribute:
                // The remaining fields of an attribute are numbers or addresses in the simulated
                // program, not handles, so they are not looked up in the heap.
                string(static_cast<ScObjectAttribute*>(r)->dataTypeName, h, "data type name");
                break;
            case DesignElementKinds::TLMSocketPair: {
                auto* p = static_cast<TLMSocketPair*>(r);
                field(p->initiatorSocket, h, "initiator socket", kAny);
                field(p->targetSocket, h, "target socket", kAny);
                field(p->forwardInterface, h, "forward interface", kAny);
                field(p->backwardInterface, h, "backward interface", kAny);
                break;
            }
            // The kinds left over hold no handles beyond the base record: some are exactly that
            // record, and an ScEvent adds only running data and an address.
            default:
                break;
        }
    }

    // Walks up from `start` until an element whose chain is known to end;
    // an element met twice on the way is a loop.
    void checkParentChain(uint32_t start) {
        std::vector<uint32_t>& path = scratch;
        path.clear();
        for (uint32_t at = start; at != 0; at = record(at)->parent) {
            uint16_t& m = mark(at);
            // Reaching a finished element ends the walk early, so each element is stepped through
            // once however many children share it. If module M under top D was walked first, a
            // port of M marks only itself and stops at M.
            if ((m & kParentDone) != 0) break;
            // An element that is its own parent is caught here on the second step, as the first
            // step has already marked it.
            if ((m & kParentWalk) != 0) fail(start, "its parent chain comes back to 0x%08X", at);
            m |= kParentWalk;
            path.push_back(at);
        }
        for (uint32_t at : path) mark(at) = uint16_t((mark(at) & ~kParentWalk) | kParentDone);
    }

    // Each direction has its own flags because a linked pair is normal: A names B as next and B
    // names A as previous. With shared flags, the second direction would stop at marks left by the
    // first and check nothing.
    void checkInterfaceChain(uint32_t start, bool forward) {
        const uint16_t walking = forward ? kNextWalk : kPreviousWalk;
        const uint16_t done = forward ? kNextDone : kPreviousDone;
        std::vector<uint32_t>& path = scratch;
        path.clear();
        for (uint32_t at = start; at != 0;) {
            uint16_t& m = mark(at);
            if ((m & done) != 0) break;
            if ((m & walking) != 0)
                fail(start, "its %s interface chain comes back to 0x%08X",
                     forward ? "next" : "previous", at);
            m |= walking;
            path.push_back(at);
            // The cast holds for the whole chain, since checkElement accepts only ScInterface
            // records in both link fields.
            auto* i = static_cast<ScInterface*>(record(at));
            at = forward ? i->nextLinked : i->previousLinked;
        }
        for (uint32_t at : path) mark(at) = uint16_t((mark(at) & ~walking) | done);
    }

    IndexedMemory& heap;
    Local<IndexedMemory*> bind;
    std::vector<uint16_t> marks[IndexedMemory::kPoolCount];
    std::vector<uint32_t> elements;
    // The path of the chain walk in progress, kept as a member so its storage is reused from one
    // start to the next. The two chain checks can share it because neither calls the other and
    // each clears it first.
    std::vector<uint32_t> scratch;
};

}  // namespace

// The temporary Validator lives until the end of the statement, so its binding of the current
// indexed memory covers the whole run. Damage is reported by exception only; there is no result to
// test.
void DesignMemory::validate(IndexedMemory& heap, uint32_t root) { Validator(heap).run(root); }

}  // namespace design
}  // namespace _jyx_telva_v2
