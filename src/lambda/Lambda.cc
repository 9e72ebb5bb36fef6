#include "lambda/Lambda.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>

#include "dwarf2/DwarfUtil.h"
#include "dwarf2/TargetMemory.h"
#include "lambda/LambdaKinds.h"
#include "tcl/TclObject.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace lambda {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::CExceptionGuard;
using _jyx_telva_utl::CExceptionHandler;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::StringBuffer;

// ---- Base -----------------------------------------------------------------------

Lambda::~Lambda() {}

void Lambda::fail() { CExceptionHandler::throwCException(); }

uint32_t Lambda::computeDeref() const { return impl::readPointedWord(compute()); }

const Lambda* Lambda::deref() const { return new DerefLambda(this); }

const Lambda* Lambda::shift(int32_t offset) const {
    if (offset == 0) return this;
    return new ShiftLambda(this, offset);
}

const Lambda* Lambda::index(const Lambda* indexLambda, int elementSize) const {
    return new IndexLambda(this, indexLambda, elementSize);
}

const Lambda* Lambda::dwarf(const ByteBlock& expression) const {
    return new DwarfExprLambda(this, expression);
}

const Lambda* Lambda::castToMostDerived() const {
    // The virtual table pointer, 8 bytes back to the offset-to-top word, its
    // value; added to this address.
    return index(deref()->shift(-8)->deref(), 1);
}

uint32_t Lambda::computeAndCheckCException(uint32_t fallback) const {
    volatile uint32_t result = fallback;
    sigjmp_buf here;
    CExceptionGuard guard(&here);
    // The evaluation below creates no object with a destructor, so a jump
    // back here leaves nothing behind.
    if (sigsetjmp(here, 0) == 0) result = compute();
    return result;
}

void Lambda::readMemoryInGDB(unsigned count, void* destination) const {
    impl::readMemoryInGDB(computeInGDB(), count, destination);
}

int32_t Lambda::computePointedLongInGDB() const { return impl::pointedLongInGDB(computeInGDB()); }

void Lambda::writeMemoryInGDB(const void* source, unsigned count) const {
    const uint32_t address = computeInGDB();
    if (address == 0)
        Exception::throwException("Can not write the object: its address is not known");
    impl::writeMemoryInGDB(address, source, count);
}

int32_t Lambda::computePointedIntegerInGDB() const {
    return impl::pointedIntegerInGDB(computeInGDB());
}

// ---- Helpers of the kinds ---------------------------------------------------------

namespace impl {

uint32_t readPointedWord(uint32_t address) {
    if (address < 1024 || address % 4 != 0) Lambda::fail();
    return _jyx_telva_dwarf2::memory::readWord(address);
}

namespace {

void readMemoryDirectly(uint32_t address, unsigned count, void* destination) {
    // One name object for every call: Tcl keeps the command it names in it,
    // so the command is not looked up again for each read.
    static TclObject* name = new TclObject("gdb_read_mem");
    TclObject command;
    command.makeEmptyList();
    command << *name << address << count;
    // The bytes of the answer's byte-array form: its text form would carry
    // every byte above 0x7f as two.
    ByteBlock bytes = command.eval_ex().getByteBlock();
    if (bytes.getLength() != count) Exception::throwException("Can not read the whole object");
    if (count != 0) std::memcpy(destination, bytes.getData(), count);
}

// The blocks and answers of the thread's outermost DebuggerReadBatch.
struct ReadBlocks {
    enum : size_t { kMaxBlocks = 4096, kMaxAnswers = 65536 };
    typedef std::array<uint8_t, kDebuggerReadBlock> Block;
    // By block address; null: the debugger could not read it whole.
    std::unordered_map<uint32_t, std::unique_ptr<Block>> blocks;
    // The debugger commands' answers (keptDebuggerAnswer), by the command's
    // text.
    std::unordered_map<std::string, uint32_t> answers;
    int depth = 0;

    // The block at `start`, read now if not yet asked; null when it cannot
    // be read whole.
    const Block* block(uint32_t start) {
        auto found = blocks.find(start);
        if (found != blocks.end()) return found->second.get();
        std::unique_ptr<Block> made(new Block());
        try {
            readMemoryDirectly(start, kDebuggerReadBlock, made->data());
        } catch (Exception*) {
            made.reset();
        }
        return blocks.emplace(start, std::move(made)).first->second.get();
    }

    // Copies the `count` bytes (1 to kDebuggerReadBlock, not past the end
    // of the address space) at `address` from the blocks; false when a
    // block they lie in cannot be read whole.
    bool read(uint32_t address, unsigned count, void* destination) {
        // At most two blocks, both kept until the copy.
        if (blocks.size() + 2 > kMaxBlocks) blocks.clear();
        const uint32_t first = address & ~uint32_t(kDebuggerReadBlock - 1);
        const unsigned offset = address - first;
        const unsigned inFirst = std::min(count, unsigned(kDebuggerReadBlock) - offset);
        const Block* head = block(first);
        if (head == nullptr) return false;
        const Block* tail = nullptr;
        if (inFirst < count) {
            tail = block(first + kDebuggerReadBlock);
            if (tail == nullptr) return false;
        }
        uint8_t* to = static_cast<uint8_t*>(destination);
        std::memcpy(to, head->data() + offset, inFirst);
        if (tail != nullptr) std::memcpy(to + inFirst, tail->data(), count - inFirst);
        return true;
    }
};

thread_local ReadBlocks* readBlocks = nullptr;

}  // namespace

DebuggerReadBatch::DebuggerReadBatch() {
    if (readBlocks == nullptr) readBlocks = new ReadBlocks();
    ++readBlocks->depth;
}

DebuggerReadBatch::~DebuggerReadBatch() {
    if (--readBlocks->depth > 0) return;
    delete readBlocks;
    readBlocks = nullptr;
}

void readMemoryInGDB(uint32_t address, unsigned count, void* destination) {
    if (readBlocks != nullptr && count > 0 && count <= kDebuggerReadBlock &&
        uint64_t(address) + count <= uint64_t(UINT32_MAX) + 1 &&
        readBlocks->read(address, count, destination))
        return;
    readMemoryDirectly(address, count, destination);
}

void writeMemoryInGDB(uint32_t address, const void* source, unsigned count) {
    static TclObject* name = new TclObject("gdb_write_mem");
    TclObject command;
    command.makeEmptyList();
    // The bytes as a byte array, which the debugger's command takes as it is.
    command << *name << address << ByteBlock(static_cast<const uint8_t*>(source), count);
    // Forgotten before the write: a write that fails half way has changed
    // the program as much as one that succeeds.
    if (readBlocks != nullptr) {
        readBlocks->blocks.clear();
        readBlocks->answers.clear();
    }
    command.eval_ex();
}

uint32_t keptDebuggerAnswer(const TclObject& command, uint32_t (*ask)(const TclObject&)) {
    if (readBlocks == nullptr) return ask(command);
    std::string key(command.getString());
    auto found = readBlocks->answers.find(key);
    if (found != readBlocks->answers.end()) return found->second;
    const uint32_t answer = ask(command);
    if (readBlocks->answers.size() >= ReadBlocks::kMaxAnswers) readBlocks->answers.clear();
    readBlocks->answers.emplace(std::move(key), answer);
    return answer;
}

uint32_t readWordInGDB(uint32_t address) {
    uint8_t bytes[4];
    readMemoryInGDB(address, 4, bytes);
    uint32_t word;
    _jyx_telva_dwarf2::calculator::DwarfUtil::read_address(bytes, &word);
    return word;
}

namespace {
// The int32_t answers of gdb_eval_silent "*(TYPE*)(ADDRESS)" x.
struct LongOf {
    static uint32_t ask(const TclObject& command) {
        return uint32_t(int32_t(command.eval_ex().getLong_ex()));
    }
};
struct IntegerOf {
    static uint32_t ask(const TclObject& command) {
        return uint32_t(int32_t(command.eval_ex().getInteger_ex()));
    }
};

template <class Of>
int32_t pointedValueInGDB(const char* type, uint32_t address) {
    StringBuffer text;
    text << "*(" << type << "*)(" << address << ")";
    TclObject command;
    command.makeEmptyList();
    command << "gdb_eval_silent" << text.makeString() << "x";
    return int32_t(keptDebuggerAnswer(command, &Of::ask));
}
}  // namespace

int32_t pointedLongInGDB(uint32_t address) { return pointedValueInGDB<LongOf>("long", address); }

int32_t pointedIntegerInGDB(uint32_t address) {
    return pointedValueInGDB<IntegerOf>("int", address);
}

bool sameKind(const Lambda* self, const Lambda* other) {
    return other != nullptr && typeid(*self) == typeid(*other);
}

}  // namespace impl

}  // namespace lambda
}  // namespace _jyx_telva_v2
