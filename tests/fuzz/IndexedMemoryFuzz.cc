// Fuzz target: the indexed-memory image reader, and what the databases then
// do with the heap they read: walk its tables and counted strings, intern
// into them, allocate and free, and walk and destroy element lists
// (storage/indexed_memory/IndexedMemory.h, IMHashtable.h, CountedString.h, ElementList.h).
//
// Input: an image (format in storage/indexed_memory/IndexedMemory.h), then the rest:
//   8 little-endian words   handles and sizes taken from a record: [0] the
//                           first element of an element list, [1] a record
//                           holding an external element list, [2] and [3]
//                           allocation sizes, [4] a handle to free, [5] a
//                           counted-string handle to look up, [6] a table
//                           record to destroy (last), [7] a counted-string
//                           handle whose reference is given up
//   the remaining bytes     texts separated by zero bytes, interned as
//                           strings and as byte blocks
// An image the reader refuses ends the run. An image it accepts must write
// back to an image that reads again and writes the same bytes. Everything
// after that may fail with an Exception (a damaged table or handle), never
// worse.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "storage/indexed_memory/CountedString.h"
#include "storage/indexed_memory/ElementList.h"
#include "storage/indexed_memory/IMHashtable.h"
#include "storage/indexed_memory/IndexedMemory.h"
#include "utl/Exception.h"
#include "utl/InputStream.h"

using _jyx_telva_utl::ByteBlockBuffer;
using _jyx_telva_utl::ByteBlockInputStream;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::Local;
using _jyx_telva_utl::MemoryIndexType;
using namespace _jyx_telva_utl::indexed_memory;

namespace {

constexpr unsigned kWords = 8;
constexpr unsigned kMaxTexts = 16;
constexpr unsigned kMaxListSteps = 4096;

// Sums bytes so that every byte handed out is really read.
volatile unsigned sink;
void touch(const void* p, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i) sum += b[i];
    sink = sink + sum;
}

// An element of an element list: the link, then a payload.
struct Element {
    uint32_t next;
    uint32_t payload;
    ~Element() { payload = 0xDEADu; }
};

std::string imageOf(const IndexedMemory& heap) {
    ByteBlockBuffer buffer;
    heap.write(buffer);
    return std::string(reinterpret_cast<const char*>(buffer.getData()), buffer.getSize());
}

IndexedMemory* readImage(const std::string& image) {
    ByteBlockInputStream in(image.data(), unsigned(image.size()));
    return IndexedMemory::read(in);
}

// Runs `action`; an Exception (bad data met) is the expected failure, and it
// must arrive intact (nothing freed it on the way up).
template <class Action>
void attempt(Action action) {
    try {
        action();
    } catch (Exception* e) {
        V2_FUZZ_CHECK(e == Exception::current && !e->empty() && !e->back().isNull());
    }
}

void walk(IndexedMemory& heap, const uint32_t* words, const std::vector<std::string>& texts) {
    ByteBlockBuffer listing;
    attempt([&] { heap.print(listing); });

    // Lookups by name and by handle in the string set.
    if (heap.getStringSet() != 0) {
        attempt([&] {
            const CountedStringSet& set =
                *static_cast<const CountedStringSet*>(heap.deref(heap.getStringSet(), 32));
            attempt([&] { set.has(CountedStringHandle(words[5])); });
            for (const std::string& text : texts) {
                attempt([&] {
                    CountedStringSet::restricted_const_iterator it(set, text.c_str());
                    for (unsigned n = 0; !it.isEnd() && n < kMaxListSteps; ++n, ++it) {
                        V2_FUZZ_CHECK(heap.isValidHandle(it.getSlot()->value) ||
                                      it.getSlot()->value == 0);
                    }
                });
            }
        });
    }

    // Interning. A damaged image can hand out a slot that is in use (its
    // free list may name one), so what a holder reads back is not checked
    // against the text; it is read as callers read it, to its end.
    for (const std::string& text : texts) {
        attempt([&] {
            CountedString first;
            first.doSet(text.c_str());
            const char* held = first.deref();
            V2_FUZZ_CHECK(held != nullptr);
            touch(held, std::strlen(held));
            CountedString second(first.createSpecialCountedString());
            V2_FUZZ_CHECK(second.getHandle() == first.getHandle());
        });
        attempt([&] {
            CountedBinaryData block;
            block.doSet(text.data(), uint32_t(text.size()));
            uint32_t length = 0;
            const unsigned char* bytes = block.deref(length);
            V2_FUZZ_CHECK((bytes == nullptr) == text.empty());
            touch(bytes, length);
        });
    }

    // Every record of the string set, read as callers read it.
    attempt([&] {
        if (heap.getStringSet() == 0) return;
        const CountedStringSet& set =
            *static_cast<const CountedStringSet*>(heap.deref(heap.getStringSet(), 32));
        for (CountedStringSet::const_iterator it(set); !it.isEnd(); ++it) {
            attempt([&] {
                CountedString holder(CountedStringHandle(it.getValue()));
                const char* held = holder.deref();
                if (held != nullptr) touch(held, std::strlen(held));
                // Not owned: forget it without giving up a reference.
                new (&holder) CountedString();
            });
        }
    });

    // Allocation through the (possibly damaged) free lists.
    for (unsigned i = 2; i < 4; ++i) {
        attempt([&] {
            size_t bytes = words[i] % (IndexedMemory::kMaxAllocation + 2);
            uint32_t handle = heap.alloc(bytes);
            V2_FUZZ_CHECK(heap.isValidHandle(handle, bytes));
            std::memset(heap.deref(handle), 0x5A, bytes);
            heap.free(handle);
        });
    }

    // An external element list held in a record: walked, then appended to.
    attempt([&] {
        auto* list = static_cast<ExternalElementList<Element>*>(
            heap.deref(words[1], sizeof(ExternalElementList<Element>)));
        if (list == nullptr) return;
        unsigned n = 0;
        for (ExternalElementList<Element>::Iterator it(*list); !it.isEnd() && n < kMaxListSteps;
             ++it, ++n) {
            if (it.getValue() != nullptr)
                V2_FUZZ_CHECK(heap.isValidHandle(it.getIndex().getIndex()));
        }
        list->append(MemoryIndexType<Element>(words[0]));
    });
    attempt([&] { CountedString::removeSpecialCountedString(CountedStringHandle(words[7])); });
    // An element list held in a record, destroyed as its owner would.
    attempt([&] {
        uint32_t owner = heap.alloc(sizeof(ElementList<Element>));
        auto* list = new (heap.deref(owner)) ElementList<Element>();
        list->setFirst(MemoryIndexType<Element>(words[0]));
        list->~ElementList<Element>();
        heap.free(owner);
    });
    // A table held in a record, released as its owner would.
    attempt([&] { heap.release(MemoryIndexType<CountedStringSet>(words[6])); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteBlockInputStream in(data, unsigned(size));
    std::unique_ptr<IndexedMemory> heap;
    try {
        heap.reset(IndexedMemory::read(in));
    } catch (Exception* e) {
        V2_FUZZ_CHECK(!e->empty());
        return 0;
    }
    V2_FUZZ_CHECK(heap->checkInvariants());

    // A heap that was read writes an image that reads back the same.
    const std::string image = imageOf(*heap);
    {
        std::unique_ptr<IndexedMemory> again;
        try {
            again.reset(readImage(image));
        } catch (Exception*) {
            V2_FUZZ_CHECK(false && "the image of a heap that was read is refused");
        }
        V2_FUZZ_CHECK(imageOf(*again) == image);
    }

    size_t used = size_t(in.getCurrentPosition());
    uint32_t words[kWords] = {};
    for (unsigned i = 0; i < kWords && used + 4 <= size; ++i, used += 4)
        words[i] = uint32_t(v2fuzz::loadLE(data + used, 4));
    std::vector<std::string> texts;
    while (used < size && texts.size() < kMaxTexts) {
        const void* end = std::memchr(data + used, 0, size - used);
        size_t length =
            end ? size_t(static_cast<const uint8_t*>(end) - (data + used)) : size - used;
        texts.emplace_back(reinterpret_cast<const char*>(data + used), length);
        used += length + 1;
    }

    Local<IndexedMemory*> bind(IndexedMemory::current, heap.get());
    const bool sound = heap->checkInvariants();
    walk(*heap, words, texts);
    // Whatever the damage, nothing was freed twice by what ran: the free
    // lists hold each free slot once.
    if (sound) V2_FUZZ_CHECK(heap->checkInvariants());
    // Freeing a handle of the input (a double free is the caller's error and
    // is not detected).
    attempt([&] { heap->free(words[4]); });
    return 0;
}

// ---------------------------------------------------------------- seeds

namespace {

std::string wordsAndTexts(const std::vector<uint32_t>& words,
                          const std::vector<std::string>& texts) {
    std::string bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) bytes += char(w >> (8 * i));
    for (const std::string& text : texts) bytes += text + '\0';
    return bytes;
}

}  // namespace

std::vector<v2fuzz::Seed> v2fuzz::makeSeeds() {
    std::vector<Seed> seeds;
    {
        IndexedMemory heap;
        seeds.push_back({"empty", imageOf(heap) + wordsAndTexts({0, 0, 4, 8, 0, 0, 0, 0}, {"a"})});
    }
    {
        // Interned texts and blocks, some released again (free slots).
        IndexedMemory heap;
        Local<IndexedMemory*> bind(IndexedMemory::current, &heap);
        std::vector<std::unique_ptr<CountedString>> names;
        for (const char* text : {"top", "top.cpu", "top.cpu.bus", "top.memory", "sc_main"}) {
            names.emplace_back(new CountedString());
            names.back()->doSet(text);
        }
        CountedBinaryData block;
        block.doSet("\x01\x02\x03\x04\x05", 5);
        uint32_t released;
        {
            CountedString gone;
            gone.doSet("released");
            released = gone.getHandle().getIndex();
        }
        // An element list of three and an external list in a record.
        uint32_t e3 = heap.alloc(sizeof(Element)), e2 = heap.alloc(sizeof(Element)),
                 e1 = heap.alloc(sizeof(Element));
        *static_cast<Element*>(heap.deref(e1)) = Element{e2, 1};
        *static_cast<Element*>(heap.deref(e2)) = Element{e3, 2};
        *static_cast<Element*>(heap.deref(e3)) = Element{0, 3};
        uint32_t owner = heap.alloc(sizeof(ExternalElementList<Element>));
        auto* list = new (heap.deref(owner)) ExternalElementList<Element>();
        for (uint32_t e : {e1, e2, e3}) list->append(MemoryIndexType<Element>(e));
        std::string rest =
            wordsAndTexts({e1, owner, 20, 100, released, names[0]->getHandle().getIndex(),
                           heap.getByteBlockSet(), names[1]->getHandle().getIndex()},
                          {"top", "top.cpu.bus", "new text", ""});
        seeds.push_back({"strings", imageOf(heap) + rest});
        names.clear();
    }
    {
        // Enough names for the string set to grow several times.
        IndexedMemory heap;
        Local<IndexedMemory*> bind(IndexedMemory::current, &heap);
        std::vector<std::unique_ptr<CountedString>> names;
        for (int i = 0; i < 300; ++i) {
            names.emplace_back(new CountedString());
            names.back()->doSet(("signal_" + std::to_string(i)).c_str());
        }
        std::string rest = wordsAndTexts({0, 0, 4000, 7, 0, names[7]->getHandle().getIndex(),
                                          heap.getStringSet(), names[8]->getHandle().getIndex()},
                                         {"signal_7", "signal_299", "signal_300"});
        seeds.push_back({"grown-table", imageOf(heap) + rest});
        names.clear();
    }
    return seeds;
}
