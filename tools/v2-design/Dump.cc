// The dump of `v2_design dump` and the header reader (DesignTool.h).
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "design/DesignRecords.h"
#include "storage/zlib/CompressedStream.h"
#include "utl/Exception.h"
#include "utl/OutputStream.h"
#include "v2-design/DesignTool.h"

namespace _jyx_telva_v2 {
namespace design_tool {

using _jyx_telva_utl::Exception;
using namespace design::ondisk;
using design::DesignElementKinds;

// Turns a C string into one quoted word that stays on a single line. A null pointer gives a bare
// `-`, so it can be told from an empty string, which gives `""`. Quotes, backslashes, newlines and
// tabs get short escapes, and other control bytes become hex, so byte 0x01 is written as `\x01`.
// Bytes from 0x80 up pass through unchanged, which leaves UTF-8 text readable.
std::string quoteText(const char* text) {
    if (text == nullptr) return "-";
    std::string out = "\"";
    // The bytes are read as unsigned because, where plain char is signed, a byte such as 0xC3
    // would be negative, pass the `< 0x20` test and be escaped as a control character.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        switch (*p) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (*p < 0x20 || *p == 0x7f) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(*p));
                    out += hex;
                } else {
                    out += char(*p);
                }
        }
    }
    return out + "\"";
}

namespace {

// Indexed directly by an element's kind, so the order must follow the enumerators of
// DesignElementKinds. A kind added without a name here would leave a null entry at the end, which
// print() would hand to `%s`.
const char* const kKindNames[DesignElementKinds::kKindCount] = {
    "port",
    "module",
    "hierarchical-channel",
    "primitive-channel",
    "unknown-object",
    "process",
    "design-top",
    "export",
    "channel",
    "sc-interface",
    "event",
    "attribute",
    "initiator-socket",
    "target-socket",
    "initiator-socket-export",
    "target-socket-port",
    "socket-pair",
    "register",
};

// Prints one element into text and queues the elements it names.
class ElementPrinter {
  public:
    // Both arguments are kept as references, so the stream and the queue must outlive the printer.
    ElementPrinter(std::ostringstream& out, std::vector<uint32_t>& queue)
        : out(out), queue(queue) {}

    // Writes eight hex digits with leading zeros, so 4096 appears as `0x00001000`. Addresses go
    // through here directly when they are to be shown but not followed.
    void number(const char* name, uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", unsigned(value));
        out << "  " << name << " " << text << "\n";
    }
    void decimal(const char* name, uint32_t value) { out << "  " << name << " " << value << "\n"; }
    void string(const char* name, uint32_t handle) {
        out << "  " << name << " " << quoteText(stringText(handle)) << "\n";
    }
    // Prints the handle even when it is zero, but queues it just when it is nonzero, as zero
    // stands for no element. The same handle may be queued many times; dumpDesign() drops the
    // repeats.
    void element(const char* name, uint32_t handle) {
        number(name, handle);
        if (handle != 0) queue.push_back(handle);
    }
    // Writes the handles in list order and queues each for printing. The gap is empty before the
    // first handle and a space afterwards, so handles 0x10 and 0x20 give `[0x00000010 0x00000020]`
    // and an empty list gives `[]`.
    void list(const char* name, const ElementList& l) {
        out << "  " << name << " [";
        const char* gap = "";
        for (ElementList::Iterator it(l); !it.isEnd(); ++it) {
            uint32_t handle = it.getIndex().getIndex();
            char text[16];
            std::snprintf(text, sizeof text, "0x%08X", unsigned(handle));
            out << gap << text;
            gap = " ";
            queue.push_back(handle);
        }
        out << "]\n";
    }
    // The separating space is part of the number format, so the name needs none after it. The
    // caller must pass an array of at least `count` words, since nothing here checks the length.
    void words(const char* name, const uint32_t* values, int count) {
        out << "  " << name;
        for (int i = 0; i < count; ++i) {
            char text[16];
            std::snprintf(text, sizeof text, " 0x%08X", unsigned(values[i]));
            out << text;
        }
        out << "\n";
    }

    // Writes the lines common to all elements, then those of the record type that the kind
    // selects. The kind must be below kKindCount, because it indexes kKindNames unchecked. The
    // slot size is passed in because the kind alone does not tell whether a primitive channel has
    // the larger FIFO record.
    void print(uint32_t handle, DesignElement* r, uint32_t slotSize) {
        // The longest kind name has 23 characters, and with ten hex characters and a ten-digit
        // size the line comes to 70 characters plus the terminator, so 96 bytes hold it. A much
        // longer kind name would be cut off by snprintf, along with the newline.
        char head[96];
        std::snprintf(head, sizeof head, "element 0x%08X %s (slot of %u bytes)\n", unsigned(handle),
                      kKindNames[r->kind], unsigned(slotSize));
        out << head;
        decimal("identifier", r->identifier);
        string("basename", r->basename);
        string("type-name", r->typeName);
        string("field-name", r->fieldName);
        string("field-struct-name", r->fieldStructName);
        string("instance-name", r->instanceName);
        number("address", r->address);
        // Queuing the parent makes the walk go up as well as down, so an element reached through a
        // binding also brings in the modules above it.
        element("parent", r->parent);
        // The static casts below check nothing at run time: the kind alone decides how the
        // record's bytes are read. Kinds whose records extend a common base share a case, which
        // prints the base fields first and then tests the kind again for the extra ones. A kind
        // without a case ends after the common lines.
        switch (r->kind) {
            case DesignElementKinds::HierarchicalChannel:
            case DesignElementKinds::PrimitiveChannel:
            case DesignElementKinds::Channel:
            case DesignElementKinds::ScInterface: {
                auto* c = static_cast<DesignElementWithProcessesPortsAndExports*>(r);
                list("sensitive-processes", c->sensitiveProcesses);
                list("bound-ports", c->boundPorts);
                list("exports", c->exports);
                number("interface-address", c->interfaceAddress);
                if (r->kind == DesignElementKinds::ScInterface) {
                    auto* i = static_cast<ScInterface*>(r);
                    element("next-linked", i->nextLinked);
                    element("previous-linked", i->previousLinked);
                } else if (r->kind == DesignElementKinds::HierarchicalChannel) {
                    auto* h = static_cast<HierarchicalChannel*>(r);
                    decimal("sub-kind", h->subKind);
                    element("module", h->module);
                } else if (r->kind == DesignElementKinds::PrimitiveChannel) {
                    auto* p = static_cast<PrimitiveChannel*>(r);
                    decimal("sub-kind", p->subKind);
                    number("channel-address", p->channelAddress);
                    number("default-event", p->defaultEventAddress);
                    number("posedge-event", p->posedgeEventAddress);
                    number("negedge-event", p->negedgeEventAddress);
                    // Both tests are needed. The size test keeps the read of fifoSize inside the
                    // slot, and the sub-kind test keeps the line off channels that are not FIFOs,
                    // however large their slot is.
                    if (slotSize >= sizeof(FifoChannel) &&
                        DesignElementKinds::isFifoSubKind(p->subKind))
                        decimal("fifo-size", static_cast<FifoChannel*>(r)->fifoSize);
                }
                break;
            }
            case DesignElementKinds::Port:
            case DesignElementKinds::TLMInitiatorSocket: {
                auto* p = static_cast<Port*>(r);
                decimal("port-sub-kind", p->portSubKind);
                list("bound-hierarchical-channels", p->hierarchicalChannels);
                list("bound-primitive-channels", p->primitiveChannels);
                list("bound-channels", p->channels);
                list("bound-sc-interfaces", p->scInterfaces);
                string("interface-type-name", p->interfaceTypeName);
                if (r->kind == DesignElementKinds::TLMInitiatorSocket) {
                    auto* s = static_cast<TLMInitiatorSocket*>(r);
                    list("socket-pairs", s->socketPairs);
                    decimal("initiator-sub-kind", s->initiatorSubKind);
                    list("attributes", s->attributes);
                    element("parent-socket", s->parentSocket);
                }
                break;
            }
            case DesignElementKinds::Export:
            case DesignElementKinds::TLMTargetSocket: {
                // An export has single handles where a port has lists, so an unbound target shows
                // as a zero handle and adds nothing to the queue.
                auto* e = static_cast<Export*>(r);
                decimal("tlm-target-socket-export", e->tlmTargetSocketExport);
                element("bound-hierarchical-channel", e->hierarchicalChannel);
                element("bound-primitive-channel", e->primitiveChannel);
                element("bound-channel", e->channel);
                element("bound-sc-interface", e->scInterface);
                if (r->kind == DesignElementKinds::TLMTargetSocket) {
                    auto* s = static_cast<TLMTargetSocket*>(r);
                    list("socket-pairs", s->socketPairs);
                    decimal("target-sub-kind", s->targetSubKind);
                    list("attributes", s->attributes);
                    element("parent-socket", s->parentSocket);
                }
                break;
            }
            case DesignElementKinds::Module:
            case DesignElementKinds::DesignTop: {
                auto* m = static_cast<Module*>(r);
                list("ports", m->ports);
                list("exports", m->exports);
                list("initiator-sockets", m->initiatorSockets);
                list("target-sockets", m->targetSockets);
                list("initiator-socket-exports", m->initiatorSocketExports);
                list("target-socket-ports", m->targetSocketPorts);
                list("unknown-objects", m->unknownObjects);
                list("instantiated-modules", m->instantiatedModules);
                list("primitive-channels", m->primitiveChannels);
                list("channels", m->channels);
                list("sc-interfaces", m->scInterfaces);
                list("events", m->events);
                list("attributes", m->attributes);
                list("processes", m->processes);
                list("mb-dynamic-processes", m->mbDynamicProcesses);
                element("hierarchical-channel", m->hierarchicalChannel);
                string("function", m->correspondingFunctionName);
                decimal("module-sub-kind", m->moduleSubKind);
                // The two maps are printed as plain numbers and not queued, since they are not
                // design elements and the walk would read whatever they name as one.
                number("path-to-name-map", m->pathToNameMap);
                number("name-to-path-map", m->nameToPathMap);
                list("registers", m->mbRegisters);
                string("library", m->library);
                string("vendor", m->vendor);
                string("version", m->version);
                if (r->kind == DesignElementKinds::DesignTop) {
                    // The character is given a terminator so that quoteText() can read it as a
                    // string. A zero separator would look like an empty string, so it is written
                    // as a bare 0 instead, while a dot is written as `"."`.
                    char separator = static_cast<Design*>(r)->separator;
                    char text[2] = {separator, 0};
                    out << "  separator " << (separator == 0 ? "0" : quoteText(text)) << "\n";
                }
                break;
            }
            case DesignElementKinds::Process: {
                auto* p = static_cast<Process*>(r);
                decimal("process-type", p->processType);
                // The counts 2 and 9 are written out by hand, as is the 3 for events below, and
                // must stay within the word arrays of these records.
                words("stack", p->currentStackInfo.word, 2);
                words("running-data", p->runningData.word, 9);
                number("running-data-address", p->runningDataAddress);
                decimal("process-id", p->processId);
                list("dynamic-processes", p->dynamicProcesses);
                break;
            }
            case DesignElementKinds::ScEvent: {
                auto* e = static_cast<ScEvent*>(r);
                words("running-data", e->runningData.word, 3);
                number("running-data-address", e->runningDataAddress);
                break;
            }
            case DesignElementKinds::ScObjectAttribute: {
                auto* a = static_cast<ScObjectAttribute*>(r);
                // The type name is a string handle and is looked up, while the data addresses
                // after it are shown as numbers and not read through.
                string("data-type-name", a->dataTypeName);
                number("data-address", a->dataAddress);
                number("data-length-address", a->dataLengthAddress);
                decimal("attribute-sub-kind", a->attributeSubKind);
                decimal("bus-width", a->busWidth);
                decimal("bit-width", a->bitWidthForSignalProtocol);
                break;
            }
            case DesignElementKinds::TLMSocketPair: {
                // A pair names both of its sockets, so reaching either socket is enough for the
                // walk to find the other.
                auto* p = static_cast<TLMSocketPair*>(r);
                element("initiator-socket", p->initiatorSocket);
                element("target-socket", p->targetSocket);
                element("forward-interface", p->forwardInterface);
                element("backward-interface", p->backwardInterface);
                break;
            }
            default:
                break;
        }
    }

  private:
    std::ostringstream& out;
    std::vector<uint32_t>& queue;
};

}  // namespace

// Writes the header lines, then walks the elements from the root with a work list: each printed
// element queues the handles it names until none are left. The texts are gathered first and
// written at the end, because both their order and their number are known just then.
void dumpDesign(design::DesignMemory& memory, int32_t r, _jyx_telva_utl::OutputStream& out) {
    // resolve() and stringText() are given a handle and no memory, so this design has to be the
    // current one for as long as elements are being printed.
    design::SetCurrentDesignMemory scope(&memory);
    const uint32_t root = memory.getRoot().getElementIndex();
    char header[200];
    // The check word is added in unsigned arithmetic, so a large or negative `r` wraps modulo 2^32
    // and does not overflow a signed integer.
    std::snprintf(header, sizeof header,
                  "r %" PRId32 "\nroot 0x%08X\nnext-identifier %u\ncheck-word %u\n", r,
                  unsigned(root), unsigned(memory.getNextIdentifier()),
                  unsigned(uint32_t(r) + design::DesignMemory::kCheckOffset));
    out << header;
    // A zero separator appears here as `""`, unlike in the line of the design top element, where
    // it is written as 0.
    char separator[2] = {memory.getScPathSeparator(), 0};
    out << "separator " << quoteText(separator).c_str() << "\n";
    // Every element reachable from the root (a read memory was checked:
    // each handle names a record of its kind's size), printed in identifier
    // order.
    std::map<std::pair<uint32_t, uint32_t>, std::string> printed;
    // Handles already taken from the queue. Parents name their children and children their parent,
    // so without this set the loop would not end.
    std::set<uint32_t> seen;
    // Used as a stack, so elements are visited depth first. The visiting order does not show in
    // the dump, because `printed` sorts the texts.
    std::vector<uint32_t> queue;
    if (root != 0) queue.push_back(root);
    _jyx_telva_utl::indexed_memory::IndexedMemory* heap = memory.getIndexedMemory();
    while (!queue.empty()) {
        // The handle is copied and removed before the element is printed, since printing pushes
        // onto this same vector.
        uint32_t handle = queue.back();
        queue.pop_back();
        if (!seen.insert(handle).second) continue;
        DesignElement* record = resolve(handle);
        if (record == nullptr) continue;
        std::ostringstream text;
        // Each element gets a fresh stream, so its text can be stored on its own, while the queue
        // is shared by all of them.
        ElementPrinter(text, queue).print(handle, record, heap->getSlotSize(handle));
        // The handle is the second part of the key, so two records with the same identifier are
        // both kept. Keys (5, 0x20), (5, 0x40) and (6, 0x10) come out in that order.
        printed[{record->identifier, handle}] = text.str();
    }
    out << "elements " << unsigned(printed.size()) << "\n";
    for (const auto& element : printed) out << element.second.c_str();
}

// Reads just the start of the compressed file: the magic bytes are passed over to reach the 32-bit
// number behind them, which is returned. No DesignMemory is built, so this costs little even for a
// large design. The two reads must keep the order of the file.
int32_t readDesignHeader(const char* file) {
    _jyx_telva_zlib::CompressedInputStream in{_jyx_telva_utl::String(file)};
    in.open();
    char magic[design::DesignMemory::kMagicLength];
    in.checkedReadBuffer(magic, sizeof magic);
    int32_t r;
    in.checkedReadRawINT32(r);
    return r;
}

}  // namespace design_tool
}  // namespace _jyx_telva_v2
