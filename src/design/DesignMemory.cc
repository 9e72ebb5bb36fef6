// The design memory: the file (format in DesignMemory.h), creation of
// elements, lookup by path, the process path lists and the MB name maps.
//
// Lookup by path (getElement): the path is split at the separator with
// Tcl's `split` run on a list object (so brackets and "$" in a path are
// name characters), empty components are dropped (doubled, leading and
// trailing separators do not count) and the components are found one by
// one from the design top by base name (DesignRecords.cc, find).
#include "design/DesignMemory.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "design/DesignRecords.h"
#include "storage/indexed_memory/CountedString.h"
#include "storage/indexed_memory/IndexedMemory.h"
#include "storage/zlib/CompressedStream.h"
#include "types/TypesData.h"
#include "utl/Exception.h"
#include "utl/FileWrites.h"
#include "utl/InputStream.h"
#include "utl/OutputStream.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace design {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::ExceptionLevel;
using _jyx_telva_utl::InputStream;
using _jyx_telva_utl::Local;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::OutputStream;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;
using _jyx_telva_utl::indexed_memory::IndexedMemory;

// Out-of-class definition of the static member: `write` and `read` pass kMagic by pointer, and
// before C++17 that use needs storage defined in exactly one source file.
constexpr char DesignMemory::kMagic[];
// Starts null; SetCurrentDesignMemory binds it for the length of a scope, together with
// IndexedMemory::current.
LocalVariable<DesignMemory*> DesignMemory::current(nullptr);
// Incremented before use in the constructor, so the first memory gets serial number 1 and 0 is not
// handed out until the counter wraps.
uint64_t DesignMemory::lastDesignMemoryID = 0;

namespace {

// Deflates into `target` in the gzip format (one member), for the file form
// of `write`, which goes through a whole-file stream.
class GzipOutputStream : public OutputStream {
  public:
    // `target` is kept by reference and must outlive this object. The bytes reach it in pieces as
    // deflate releases them, so it holds a complete member only after `finish`.
    explicit GzipOutputStream(OutputStream& target) : target(target), open(false) {
        // Zeroing also sets zalloc, zfree and opaque to null, which makes zlib use its own
        // allocator. deflateInit2 reads these fields, so this must come first.
        std::memset(&stream, 0, sizeof stream);
        // 15-bit window plus 16: a gzip header and trailer.
        if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8,
                         Z_DEFAULT_STRATEGY) != Z_OK)
            Exception::throwException("Write failed");
        open = true;
    }
    // Releases the deflate state but does not end the member. If an exception unwinds before
    // `finish`, the target is left without the gzip trailer.
    ~GzipOutputStream() override {
        if (open) deflateEnd(&stream);
    }

    // Takes all of `len` before returning, because next_in points into the caller's buffer, which
    // may be gone afterwards. Part of the data can still wait inside deflate until a later call or
    // `finish`. The cast only satisfies zlib's non-const field; deflate does not change its input.
    unsigned write(const char* data, unsigned len) override {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream.avail_in = len;
        while (stream.avail_in != 0) pump(Z_NO_FLUSH);
        return len;
    }
    // Ends the gzip member.
    void finish() {
        // No new input remains, only what deflate still holds. That can exceed one output buffer,
        // so Z_FINISH is repeated until zlib reports Z_STREAM_END. After that the stream accepts
        // no more writes.
        stream.next_in = nullptr;
        stream.avail_in = 0;
        while (pump(Z_FINISH) != Z_STREAM_END) {
        }
    }

  private:
    // Runs deflate once and passes on whatever it produced. The output buffer is reset on each
    // call, so it must be drained before returning. With 60000 bytes of room left, 65536 - 60000 =
    // 5536 bytes go to the target; after a small write the count is often 0, since deflate is
    // still collecting input.
    int pump(int flush) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        int status = deflate(&stream, flush);
        // Only Z_STREAM_ERROR is fatal here. Z_BUF_ERROR means that no progress was possible in
        // this call and leaves the stream usable.
        if (status == Z_STREAM_ERROR) Exception::throwException("Write failed");
        target.checkedWriteBuffer(buffer, unsigned(sizeof buffer - stream.avail_out));
        return status;
    }

    OutputStream& target;
    z_stream stream;
    bool open;
    // Makes the object larger than 64 KiB, and the file form of `write` places it on the stack.
    char buffer[65536];
};

// The first two bytes of every gzip file.
bool startsAsGzip(const char* file) {
    FILE* f = std::fopen(file, "rb");
    if (f == nullptr) Exception::throwException("Read failed");
    unsigned char head[2] = {0, 0};
    size_t got = std::fread(head, 1, 2, f);
    std::fclose(f);
    // A file of zero or one byte gives got < 2 and counts as not gzip; only a file that cannot be
    // opened throws.
    return got == 2 && head[0] == 0x1f && head[1] == 0x8b;
}

}  // namespace

// ------------------------------------------------------------------ scope

struct SetCurrentDesignMemory::Bindings {
    // `memory` must not be null, as its heap is fetched here. Both bindings are needed together:
    // the ondisk helpers used below, such as setStringField, are given no heap argument and depend
    // on the current one.
    Bindings(DesignMemory* memory)
        : design(DesignMemory::current, memory),
          heap(IndexedMemory::current, memory->getIndexedMemory()) {}
    Local<DesignMemory*> design;
    Local<IndexedMemory*> heap;
};

// A null memory makes an empty scope that leaves the present bindings as they are.
SetCurrentDesignMemory::SetCurrentDesignMemory(DesignMemory* memory)
    : bindings(memory == nullptr ? nullptr : new Bindings(memory)) {}

SetCurrentDesignMemory::~SetCurrentDesignMemory() { delete bindings; }

// --------------------------------------------------------------- lifecycle

DesignMemory::DesignMemory()
    : heap(new IndexedMemory()),
      processListsValid(false),
      nextIdentifier(0),
      serialNumber(++lastDesignMemoryID) {}

DesignMemory::~DesignMemory() {}

DesignMemory* DesignMemory::create() { return new DesignMemory(); }

// Process lists built from an earlier root stay in use until invalidateProcessLists is called.
void DesignMemory::setRoot(const DesignElementPointer& element) { root = element; }

void DesignMemory::setTypesData(types::TypesData* types) {
    if (static_cast<types::TypesData*>(typesData) == types) return;
    typesData = types;
}

types::TypesData* DesignMemory::getTypesData() const { return typesData; }

// Builds directory plus the executable's base name with its last extension replaced by .dgn.
// "/a.b/top.x" gives "top.dgn" and "sim.v2.x" gives "sim.v2.dgn". The directory part is cut off
// before the dot is searched for, so a dot in a directory name has no effect.
String DesignMemory::getValidDesignMemoryFileName(const char* executable, const char* directory) {
    String tail = executable == nullptr ? String("") : String(executable);
    // Points into `tail`, which therefore has to stay alive until `name` has been copied out.
    const char* text = tail.c_str();
    const char* slash = std::strrchr(text, '/');
    std::string name = slash == nullptr ? text : slash + 1;
    // Tcl's file rootname: the last extension goes.
    std::string::size_type dot = name.rfind('.');
    // A name that starts with its only dot, such as ".x", becomes empty and ends up as ".dgn", as
    // does a null executable.
    if (dot != std::string::npos) name.erase(dot);
    name += ".dgn";
    StringBuffer path(80);
    if (directory != nullptr) path << directory;
    path.chainPathElement(name.c_str());
    return path.makeString();
}

// Records hold addresses and identifiers in 32 bits, so a larger value is refused instead of being
// cut. 0xFFFFFFFF passes and 0x100000000 throws. The create methods call this before
// createElement, so a refusal leaves no half-filled record in the heap and uses up no identifier.
uint32_t DesignMemory::checked32(unsigned long long value, const char* what) {
    if (value > 0xFFFFFFFFull)
        Exception::throwExceptionFormat("%s 0x%llX does not fit in 32 bits", what, value);
    return uint32_t(value);
}

// ------------------------------------------------------------------- files

void DesignMemory::write(OutputStream& out, int32_t r) {
    // The order of the writes below is the file format, and `read` takes the fields back in the
    // same order: magic, r, heap, root handle, next identifier, check word.
    SetCurrentDesignMemory scope(this);
    out.checkedWriteBuffer(kMagic, kMagicLength);
    out.checkedWriteRawINT32(r);
    heap->write(out);
    // The root is stored as its index in the heap, not as an address, so it still holds when the
    // heap is loaded elsewhere.
    out.checkedWriteRawUINT32(root.getElementIndex());
    out.checkedWriteRawUINT32(nextIdentifier);
    // Unsigned: r + 3590 as a signed sum would overflow near 2^31.
    out.checkedWriteRawUINT32(uint32_t(r) + kCheckOffset);
}

// r is an arbitrary word that comes back only in the check word. A caller that needs the same
// bytes each time passes its own r.
void DesignMemory::write(OutputStream& out) { write(out, int32_t(std::rand())); }

void DesignMemory::write(const char* file) { write(file, int32_t(std::rand())); }

void DesignMemory::write(const char* file, int32_t r) {
    _jyx_telva_utl::FileWrites::writeWhole(file, [this, r](OutputStream& out) {
        GzipOutputStream gzip(out);
        write(gzip, r);
        // Has to run inside the callback, after the last write, because the destructor of `gzip`
        // writes nothing and the target stream belongs to writeWhole.
        gzip.finish();
    });
}

DesignMemory* DesignMemory::read(InputStream& in) {
    char magic[kMagicLength];
    in.checkedReadBuffer(magic, kMagicLength);
    // Compared before anything else is read, so a file of another kind fails here and not while
    // its bytes are taken for a heap.
    if (std::memcmp(magic, kMagic, kMagicLength) != 0)
        Exception::throwException("Bad Design Memory magic word");
    int32_t r;
    in.checkedReadRawINT32(r);
    // The unique_ptr frees the heap if one of the checks below throws.
    std::unique_ptr<IndexedMemory> image(IndexedMemory::read(in));
    uint32_t rootHandle, next, check;
    in.checkedReadRawUINT32(rootHandle);
    in.checkedReadRawUINT32(next);
    in.checkedReadRawUINT32(check);
    // Unsigned subtraction undoes the writer's sum for every r, including those that wrap. With r
    // = -1 and an offset of 3590 the writer stores 3589, and 3589 - 0xFFFFFFFF wraps back to 3590.
    if (check - uint32_t(r) != kCheckOffset)
        Exception::throwException("Bad Design Memory version number");
    // The handles come from the file, so the heap and the root handle are validated before a
    // memory is built on them.
    validate(*image, rootHandle);
    // The constructor's empty heap is replaced by the loaded one. The memory gets a new serial
    // number, and its process lists are built again on demand. Types data and the MB name maps are
    // not in the file and start unset.
    DesignMemory* memory = new DesignMemory();
    memory->heap = std::move(image);
    // Continues the numbering of the saved memory, so new elements do not repeat identifiers that
    // are already in the loaded heap.
    memory->nextIdentifier = next;
    memory->root = DesignElementPointer(memory, rootHandle);
    return memory;
}

DesignMemory* DesignMemory::read(const char* file) {
    ExceptionLevel level(String("Reading design database \"") + file + "\"");
    // Gives a plain file its own message before any decompression starts.
    if (!startsAsGzip(file)) Exception::throwException("Not a gzip file");
    _jyx_telva_zlib::CompressedInputStream in{String(file)};
    if (!in.open()) Exception::throwException("Read failed");
    DesignMemory* memory = nullptr;
    try {
        memory = read(in);
    } catch (Exception*) {
        // Damaged compressed data usually shows up as a short read or a bad field in the inner
        // `read`. The stream's status tells the two apart, so the cause is reported and not its
        // consequence; with a good stream the original exception goes on.
        if (in.getStatus() != _jyx_telva_zlib::DecompressionStatus::Ok)
            Exception::throwException("Damaged gzip stream");
        throw;
    }
    // The memory floats until the caller takes it; a refusal below leaves it
    // to the next finalization pass.
    char extra;
    // Reading one byte more finds trailing data and also drives the stream to its end. The gzip
    // checksum follows the data and can only be compared there, which is why the status is asked
    // again after this read.
    if (in.read(&extra, 1) != 0) Exception::throwException("Data after the check word");
    if (in.getStatus() != _jyx_telva_zlib::DecompressionStatus::Ok)
        Exception::throwException("Damaged gzip stream");
    return memory;
}

// ---------------------------------------------------------------- creation

DesignElementPointer DesignMemory::createElement(uint8_t kind, uint32_t size, const char* basename,
                                                 const char* typeName, const void* address) {
    // Done before any state changes, so a refused address uses neither an identifier nor heap
    // space.
    uint32_t actual = checked32(reinterpret_cast<uintptr_t>(address), "Address");
    // The last value is never handed out: the highest identifier is 0xFFFFFFFE, and the increment
    // below cannot wrap to 0 and start repeating.
    if (nextIdentifier == 0xFFFFFFFFu)
        Exception::throwException("The design memory has no identifier left");
    // setStringField below works on the current heap, so the scope must be open before the names
    // are stored.
    SetCurrentDesignMemory scope(this);
    uint32_t identifier = nextIdentifier++;
    uint32_t handle = heap->alloc(size);
    auto* record = static_cast<ondisk::DesignElement*>(heap->deref(handle));
    // Fields that a create method does not set are therefore zero. Other code relies on this:
    // getScPathSeparator, for one, takes a zero separator as unset. `size` must be the full size
    // of the record for `kind`.
    std::memset(record, 0, size);
    record->kind = kind;
    record->identifier = identifier;
    ondisk::setStringField(record->basename, basename);
    ondisk::setStringField(record->typeName, typeName);
    // The instance name starts equal to the base name but is a field of its own.
    ondisk::setStringField(record->instanceName, basename);
    record->address = actual;
    return DesignElementPointer(this, handle);
}

DesignElementPointer DesignMemory::createModule(const char* basename, const char* typeName,
                                                const void* address,
                                                DesignElementKinds::ModuleSubKind sub) {
    DesignElementPointer e = createElement(DesignElementKinds::Module, sizeof(ondisk::Module),
                                           basename, typeName, address);
    e.getModule()->moduleSubKind = sub;
    return e;
}

// Makes the top record but does not install it; `getElement` and the process lists use it only
// after setRoot. The null address is stored as 0.
DesignElementPointer DesignMemory::createDesignPointer(char separator) {
    DesignElementPointer e = createElement(DesignElementKinds::DesignTop, sizeof(ondisk::Design),
                                           "Design", nullptr, nullptr);
    ondisk::Design* top = e.getDesignTop();
    // The design top is also a module record, so it carries a module sub-kind as well as its own
    // kind.
    top->moduleSubKind = DesignElementKinds::DesignTopModule;
    top->separator = separator;
    return e;
}

DesignElementPointer DesignMemory::createPort(DesignElementKinds::PortSubKind sub,
                                              const char* basename, const char* typeName,
                                              const void* address) {
    DesignElementPointer e =
        createElement(DesignElementKinds::Port, sizeof(ondisk::Port), basename, typeName, address);
    e.getPort()->portSubKind = sub;
    return e;
}

DesignElementPointer DesignMemory::createExport(const char* basename, const char* typeName,
                                                const void* address, bool flag) {
    DesignElementPointer e = createElement(DesignElementKinds::Export, sizeof(ondisk::Export),
                                           basename, typeName, address);
    e.getExport()->tlmTargetSocketExport = flag ? 1 : 0;
    return e;
}

DesignElementPointer DesignMemory::createTLMInitiatorSocket(
    const char* basename, const char* typeName, const void* address,
    DesignElementKinds::TlmInitiatorSocketSubKind sub) {
    DesignElementPointer e =
        createElement(DesignElementKinds::TLMInitiatorSocket, sizeof(ondisk::TLMInitiatorSocket),
                      basename, typeName, address);
    ondisk::TLMInitiatorSocket* socket = e.getTLMInitiatorSocket();
    // An initiator socket record also has the port sub-kind field, so both sub-kinds are set; the
    // target socket below has only its own.
    socket->portSubKind = DesignElementKinds::InitiatorSocketPort;
    socket->initiatorSubKind = sub;
    return e;
}

DesignElementPointer DesignMemory::createTLMTargetSocket(
    const char* basename, const char* typeName, const void* address,
    DesignElementKinds::TlmTargetSocketSubKind sub) {
    DesignElementPointer e =
        createElement(DesignElementKinds::TLMTargetSocket, sizeof(ondisk::TLMTargetSocket),
                      basename, typeName, address);
    e.getTLMTargetSocket()->targetSubKind = sub;
    return e;
}

DesignElementPointer DesignMemory::createHierarchicalChannel(
    DesignElementKinds::HierarchicalChannelSubKind sub, const char* basename, const char* typeName,
    const void* address, const void* interfaceAddress) {
    // Checked ahead of createElement, as in the other methods with extra addresses, so that
    // nothing is created when it does not fit.
    uint32_t iface = checked32(reinterpret_cast<uintptr_t>(interfaceAddress), "Address");
    DesignElementPointer e =
        createElement(DesignElementKinds::HierarchicalChannel, sizeof(ondisk::HierarchicalChannel),
                      basename, typeName, address);
    ondisk::HierarchicalChannel* channel = e.getHierarchicalChannel();
    channel->subKind = sub;
    channel->interfaceAddress = iface;
    return e;
}

DesignElementPointer DesignMemory::createPrimitiveChannel(
    DesignElementKinds::PrimitiveChannelSubKind sub, const char* basename, const char* typeName,
    const void* address, const void* channelAddress, const void* interfaceAddress) {
    uint32_t chan = checked32(reinterpret_cast<uintptr_t>(channelAddress), "Address");
    uint32_t iface = checked32(reinterpret_cast<uintptr_t>(interfaceAddress), "Address");
    // A FIFO's size lies past the 84 bytes: FIFO sub-kinds always get the
    // FIFO record, whichever operation makes them.
    DesignElementPointer e =
        createElement(DesignElementKinds::PrimitiveChannel,
                      ondisk::requiredRecordSize(DesignElementKinds::PrimitiveChannel, sub),
                      basename, typeName, address);
    ondisk::PrimitiveChannel* channel = e.getPrimitiveChannel();
    channel->subKind = sub;
    channel->channelAddress = chan;
    channel->interfaceAddress = iface;
    return e;
}

DesignElementPointer DesignMemory::createFifoChannel(
    DesignElementKinds::PrimitiveChannelSubKind sub, const char* basename, const char* typeName,
    const void* address, const void* channelAddress, const void* interfaceAddress) {
    uint32_t chan = checked32(reinterpret_cast<uintptr_t>(channelAddress), "Address");
    uint32_t iface = checked32(reinterpret_cast<uintptr_t>(interfaceAddress), "Address");
    // Uses the FIFO record size whatever `sub` is. The fields beyond the common channel part are
    // not filled here and stay zero.
    DesignElementPointer e =
        createElement(DesignElementKinds::PrimitiveChannel, sizeof(ondisk::FifoChannel), basename,
                      typeName, address);
    ondisk::PrimitiveChannel* channel = e.getPrimitiveChannel();
    channel->subKind = sub;
    channel->channelAddress = chan;
    channel->interfaceAddress = iface;
    return e;
}

DesignElementPointer DesignMemory::createChannel(const char* basename, const char* typeName,
                                                 const void* address,
                                                 const void* interfaceAddress) {
    uint32_t iface = checked32(reinterpret_cast<uintptr_t>(interfaceAddress), "Address");
    DesignElementPointer e = createElement(DesignElementKinds::Channel, sizeof(ondisk::Channel),
                                           basename, typeName, address);
    e.getChannel()->interfaceAddress = iface;
    return e;
}

DesignElementPointer DesignMemory::createScInterface(const char* basename, const char* typeName,
                                                     const void* address,
                                                     const void* interfaceAddress) {
    uint32_t iface = checked32(reinterpret_cast<uintptr_t>(interfaceAddress), "Address");
    DesignElementPointer e = createElement(
        DesignElementKinds::ScInterface, sizeof(ondisk::ScInterface), basename, typeName, address);
    e.getScInterface()->interfaceAddress = iface;
    return e;
}

DesignElementPointer DesignMemory::createScEvent(const char* basename, const char* typeName,
                                                 const void* address,
                                                 const access::light::EventRunningData& data,
                                                 unsigned long runningDataAddress) {
    // The second argument names the value in the message, for example "Running-data address
    // 0x100000000 does not fit in 32 bits".
    uint32_t dataAddress = checked32(runningDataAddress, "Running-data address");
    DesignElementPointer e = createElement(DesignElementKinds::ScEvent, sizeof(ondisk::ScEvent),
                                           basename, typeName, address);
    // The record gets a copy of the data as it is now, and beside it the address the data has in
    // the running program.
    e.getScEvent()->runningData = data;
    e.getScEvent()->runningDataAddress = dataAddress;
    return e;
}

DesignElementPointer DesignMemory::createScObjectAttribute(
    const char* basename, const char* typeName, const void* address, const char* dataTypeName,
    const void* dataAddress, const void* dataLengthAddress,
    DesignElementKinds::ScObjectAttributeSubKind sub, unsigned int busWidth,
    unsigned int bitWidth) {
    uint32_t data = checked32(reinterpret_cast<uintptr_t>(dataAddress), "Address");
    uint32_t length = checked32(reinterpret_cast<uintptr_t>(dataLengthAddress), "Address");
    DesignElementPointer e =
        createElement(DesignElementKinds::ScObjectAttribute, sizeof(ondisk::ScObjectAttribute),
                      basename, typeName, address);
    // The scope inside createElement ended when it returned, and the setStringField call below
    // needs one again.
    SetCurrentDesignMemory scope(this);
    auto* attribute = static_cast<ondisk::ScObjectAttribute*>(e.getRecord());
    ondisk::setStringField(attribute->dataTypeName, dataTypeName);
    attribute->dataAddress = data;
    attribute->dataLengthAddress = length;
    attribute->attributeSubKind = sub;
    attribute->busWidth = busWidth;
    attribute->bitWidthForSignalProtocol = bitWidth;
    return e;
}

DesignElementPointer DesignMemory::createProcess(const char* basename, const char* typeName,
                                                 const void* address,
                                                 DesignElementKinds::ProcessType type,
                                                 const access::light::CurrentStackInfo& stack,
                                                 const access::light::ProcessRunningData& data,
                                                 unsigned long runningDataAddress,
                                                 unsigned long processId) {
    uint32_t dataAddress = checked32(runningDataAddress, "Running-data address");
    // The process identifier is checked separately from the element's own identifier, which
    // createElement assigns from its counter.
    uint32_t id = checked32(processId, "Process identifier");
    DesignElementPointer e = createElement(DesignElementKinds::Process, sizeof(ondisk::Process),
                                           basename, typeName, address);
    ondisk::Process* process = e.getProcess();
    process->processType = type;
    process->currentStackInfo = stack;
    process->runningData = data;
    process->runningDataAddress = dataAddress;
    process->processId = id;
    return e;
}

DesignElementPointer DesignMemory::createUnknownObject(const char* basename, const char* typeName,
                                                       const void* address) {
    return createElement(DesignElementKinds::UnknownObject, sizeof(ondisk::DesignElement), basename,
                         typeName, address);
}

DesignElementPointer DesignMemory::createMbRegister(const char* basename, const char* typeName,
                                                    const void* address) {
    return createElement(DesignElementKinds::MbRegister, sizeof(ondisk::MbRegister), basename,
                         typeName, address);
}

// A pair has no name, type or address of its own.
DesignElementPointer DesignMemory::createTLMSocketPair() {
    return createElement(DesignElementKinds::TLMSocketPair, sizeof(ondisk::TLMSocketPair), nullptr,
                         nullptr, nullptr);
}

// ----------------------------------------------------------------- queries

char DesignMemory::getScPathSeparator() {
    SetCurrentDesignMemory scope(this);
    // The size is passed so that the record is resolved as a whole Design: the separator lies
    // beyond the common part, which a root of another kind need not have.
    auto* top = static_cast<ondisk::Design*>(
        ondisk::resolve(root.getElementIndex(), sizeof(ondisk::Design)));
    // Falls back to "." when there is no root, when the root is not a design top, or when its
    // separator was left at zero. The order matters, since the separator may be read only once the
    // kind is known.
    if (top == nullptr || top->kind != DesignElementKinds::DesignTop || top->separator == 0)
        return '.';
    return top->separator;
}

DesignElementPointer DesignMemory::getElement(const char* path) {
    SetCurrentDesignMemory scope(this);
    ondisk::DesignElement* top = ondisk::resolve(root.getElementIndex());
    if (top == nullptr) return DesignElementPointer();
    TclObject command;
    // A two-character string, because Tcl's split takes its separators as a string.
    const char separator[2] = {getScPathSeparator(), '\0'};
    command << "split" << (path == nullptr ? "" : path) << separator;
    TclObject pieces = command.eval();
    // Stays 0 when the path holds no names, as with "" or one made of separators alone; the result
    // then carries handle 0, not the handle of the root.
    uint32_t handle = 0;
    const ondisk::DesignElement* at = top;
    int count = pieces.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject piece = pieces.getElement(i);
        const char* name = piece.getString();
        // With "." as separator, "a..b" splits into "a", "" and "b", and the middle piece is
        // passed over.
        if (*name == '\0') continue;
        // Each step searches below the element found before it and overwrites `handle`. For
        // "top.cpu" the first pass finds top under the root and the second finds cpu under top. A
        // missing component ends the lookup with a default pointer.
        at = at->find(name, &handle);
        if (at == nullptr) return DesignElementPointer();
    }
    return DesignElementPointer(this, handle);
}

class DesignMemory::ProcessSubCollector : public PathCollector {
  public:
    explicit ProcessSubCollector(DesignMemory* memory) : memory(memory) {}
    // Appends to the cached list and returns true, so that the subtree walk goes on to its end.
    bool collect(const String& path) override {
        memory->processPaths << path;
        return true;
    }
    DesignMemory* memory;
};

class DesignMemory::ThreadSubCollector : public PathCollector {
  public:
    explicit ThreadSubCollector(DesignMemory* memory) : memory(memory) {}
    bool collect(const String& path) override {
        memory->threadPaths << path;
        return true;
    }
    DesignMemory* memory;
};

// Fills both cached lists by walking the tree from the root. It opens no scope itself, so its
// callers must have done so.
void DesignMemory::updateProcessLists() {
    if (processListsValid) return;
    // The cast comes before the kind is known; the pointer is used as a module only after the test
    // below. Without a suitable root the lists are not marked valid, so a later call tries again.
    auto* top = static_cast<ondisk::Module*>(ondisk::resolve(root.getElementIndex()));
    if (top == nullptr ||
        (top->kind != DesignElementKinds::DesignTop && top->kind != DesignElementKinds::Module))
        return;
    // The collectors only append, so leftovers from a walk that ended in an exception would
    // otherwise appear twice.
    processPaths.makeEmptyList();
    threadPaths.makeEmptyList();
    ProcessSubCollector processes(this);
    top->getProcessPathsInSubtree(this, processes);
    ThreadSubCollector threads(this);
    top->getThreadPathsInSubtree(this, threads);
    // Set last, so that an exception during either walk leaves the lists to be built again.
    processListsValid = true;
}

// Needed after a change to the tree that affects process paths, because updateProcessLists returns
// at once while the flag is set. The create methods do not call it.
void DesignMemory::invalidateProcessLists() {
    if (!processListsValid) return;
    processPaths.makeEmptyList();
    threadPaths.makeEmptyList();
    processListsValid = false;
}

TclObject DesignMemory::getProcessPaths() {
    SetCurrentDesignMemory scope(this);
    updateProcessLists();
    // The caller gets a list built element by element, so changing it does not touch the cached
    // one.
    TclObject copy;
    copy.makeEmptyList();
    for (int i = 0, n = processPaths.getElementCount(); i < n; ++i)
        copy << processPaths.getElement(i);
    return copy;
}

TclObject DesignMemory::getThreadPaths() {
    SetCurrentDesignMemory scope(this);
    updateProcessLists();
    TclObject copy;
    copy.makeEmptyList();
    for (int i = 0, n = threadPaths.getElementCount(); i < n; ++i)
        copy << threadPaths.getElement(i);
    return copy;
}

// Hands over the paths one at a time and stops at the first `false` from the collector.
void DesignMemory::getProcessPaths(PathCollector& out) {
    SetCurrentDesignMemory scope(this);
    updateProcessLists();
    TclObject list = processPaths;
    for (int i = 0, n = list.getElementCount(); i < n; ++i)
        if (!out.collect(String(list.getElement(i).getString()))) return;
}

void DesignMemory::getThreadPaths(PathCollector& out) {
    SetCurrentDesignMemory scope(this);
    updateProcessLists();
    TclObject list = threadPaths;
    for (int i = 0, n = list.getElementCount(); i < n; ++i)
        if (!out.collect(String(list.getElement(i).getString()))) return;
}

// ----------------------------------------------------------- MB name maps

void DesignMemory::resetMBDynamicProcessMapping() {
    // Both maps are replaced together, so they are either both present or both absent, and the
    // lookups need to test only the one they use.
    pathToName.reset(new NameMap());
    nameToPath.reset(new NameMap());
}

void DesignMemory::addMBDynamicProcessMapping(const char* path, const char* name) {
    // Made on first use when no reset came first.
    if (pathToName == nullptr) resetMBDynamicProcessMapping();
    (*pathToName)[String(path)] = String(name);
    // A null or empty name gets no reverse entry, as many paths could share it. Adding a path
    // again under another name replaces its forward entry but keeps the old reverse one: after "a"
    // with "p1" and then "p2", both "p1" and "p2" lead to "a".
    if (name != nullptr && *name != '\0') (*nameToPath)[String(name)] = String(path);
}

// An empty result means either that the path is unknown or that it was added with an empty name.
String DesignMemory::findMBDynamicProcessNameByPath(const char* path) const {
    if (pathToName == nullptr) return String();
    auto found = pathToName->find(String(path));
    return found == pathToName->end() ? String() : found->second;
}

// Searches in the other direction: it takes the name and returns the path stored for it, or an
// empty string when there is none. If two paths were added with the same name, the later one is
// returned.
String DesignMemory::findMBDynamicProcessNameByActual(const char* name) const {
    if (nameToPath == nullptr) return String();
    auto found = nameToPath->find(String(name));
    return found == nameToPath->end() ? String() : found->second;
}

}  // namespace design
}  // namespace _jyx_telva_v2
