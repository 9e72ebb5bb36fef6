// The special watches' texts, serialisation and rebuilding.
#include "access/SpecialWatches.h"

#include <cstdlib>
#include <string>
#include <typeinfo>

#include "access/WatchFields.h"
#include "tcl/TclObject.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace access {
namespace watch {

using _jyx_telva_tcl::utl::Deserializer;
using _jyx_telva_tcl::utl::Serializable;
using _jyx_telva_tcl::utl::Serializer;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using impl::Fields;

// ------------------------------------------------------------ texts

namespace {

// Takes the radix from the watch itself, so the list, deque, vector and bit vector sizes go
// through one conversion and differ only in how read() gets the count.
String sizeText(const Watch& w, uint32_t size) {
    return impl::numberText(w.getRadix(), size, 32, false);
}

}  // namespace

String StlListSizeWatch::getStringValue() const {
    const uint32_t size = read();
    // A count equal to the limit is still taken as exact; only a larger one means that the walk
    // was cut. The limit is then printed instead of the count, so with the limit 100000 a count of
    // 100001 reads ">100000" in decimal.
    if (size <= limit) return sizeText(*this, size);
    // A cut walk: at least this many.
    return String((std::string(">") + sizeText(*this, limit).c_str()).c_str());
}

String StlDequeSizeWatch::getStringValue() const { return sizeText(*this, read()); }

String StlVectorSizeWatch::getStringValue() const { return sizeText(*this, read()); }

String StlBitVectorSizeWatch::getStringValue() const { return sizeText(*this, read()); }

String StlBitVectorElementWatch::getStringValue() const { return String(read() ? "1" : "0"); }

String PayloadDataWatch::getStringValue() const {
    return read().toString(getBaseByRadix(16), false, busWidth);
}

template <class T>
String MemoryWatch<T>::getStringValue() const {
    // The base class depends on T, so read() is found only through this->.
    return this->read();
}

namespace {

// How many values a FIFO of `capacity` places holds, as its fill watch
// reads it in decimal.
long fifoFill(const Watch* fill, uint32_t capacity) {
    // A missing fill watch gives a null text and so fails in the same way as a fill that reads as
    // null.
    const String count = fill == nullptr ? String() : fill->getStringValue();
    char* end = nullptr;
    // Base 10 is fixed here, so the fill watch must have been built with a decimal radix. The -1
    // for a null text never gets out, because the test below throws first.
    const long held = count.isNull() ? -1 : std::strtol(count.c_str(), &end, 10);
    // The null test must come first, since end is still a null pointer then. end at the start of
    // the text means no digits at all, and anything left after the digits is refused too: "12"
    // gives 12, while "0x12" stops at the x and throws.
    if (count.isNull() || end == count.c_str() || *end != '\0')
        _jyx_telva_utl::Exception::throwException(String(
            (std::string("The FIFO's fill does not read: ") + (count.isNull() ? "" : count.c_str()))
                .c_str()));
    return checkedFifoFill(held, capacity);
}

}  // namespace

// Shared rule for a fill: 0 and the capacity itself both pass, as an empty and a full FIFO. With
// 16 places, 16 is returned, while 17 and -1 throw.
long checkedFifoFill(long held, uint32_t capacity) {
    // The comparison is made in 64 bits, so a wide damaged value is not cut down to a plausible
    // one: 4294967297 would become 1 in 32 bits.
    if (held >= 0 && uint64_t(held) <= capacity) return held;
    _jyx_telva_utl::Exception::throwException(
        String(("the FIFO's fill is damaged: " + std::to_string(held) + " values for " +
                std::to_string(capacity) + " places")
                   .c_str()));
    // Gives the function a value on its last path; the exception above leaves before it.
    return held;
}

String FifoSlotWatch::getStringValue() const {
    // The slot is read only once the fill shows that it holds a value. The index counts from 0, so
    // with a fill of 2 the slots 0 and 1 give their text and slot 2 gives the empty one. A null
    // slot is answered before the fill is read, so even a damaged fill does not throw then.
    if (slot == nullptr || long(index) >= fifoFill(fill, capacity)) return String("");
    return slot->getStringValue();
}

// Reads the fill once, then walks the slots up to the smaller of the fill and the number of slots:
// with 4 slots and a fill of 2, only the first two are read. A null slot adds an empty element, so
// the later values keep their places in the list.
String FifoValuesWatch::getStringValue() const {
    const long held = fifoFill(fill, capacity);
    TclObject values;
    values.makeEmptyList();
    for (size_t i = 0; i < slots.size() && long(i) < held; ++i)
        values << (slots[i] == nullptr ? TclObject("") : TclObject(slots[i]->getStringValue()));
    return values.getString();
}

String MutexOwnerWatch::getStringValue() const {
    // The pointer has to be tested before the name is read, because the name expression goes
    // through it and has nothing to follow while no process holds the mutex. A held mutex whose
    // name reads as null gives the empty text, which stays distinct from "free".
    if (readPointerValue<Access>(owner) == 0) return String("free");
    const String text = StringAccess<Access>(name).read();
    return text.isNull() ? String("") : text;
}

String AggregateWatch::getStringValue() const {
    // A missing expression and an address that computes to 0 are treated alike: both throw before
    // any command is sent to the debugger.
    const uint32_t address = object == nullptr ? 0 : object->computeInGDB();
    if (address == 0)
        _jyx_telva_utl::Exception::throwException(String("Cannot access memory at address 0x0"));
    // gdb's print formats: the natural one for decimal and any letter
    // without a base of its own.
    const char* format = "";
    switch (radix) {
        case 'h':
        case 'x':
        case 'H':
        case 'X':
            format = "x";
            break;
        case 'o':
        case 'O':
            format = "o";
            break;
        case 'b':
        case 'B':
            // gdb's format letter for binary is t; its b is a unit size, the byte.
            format = "t";
            break;
        default:
            break;
    }
    // Built as a Tcl list rather than a joined string, so a type with spaces or braces stays
    // inside one argument.
    TclObject command;
    command.makeEmptyList();
    // "{TYPE} ADDRESS" is gdb's expression for the memory at an address seen as that type. A type
    // Stats at 4096 gives "{Stats} 4096", with the address in decimal.
    command << "gdb_print_value"
            << (std::string("{") + type.c_str() + "} " + std::to_string(address)).c_str();
    // The natural format is asked for by leaving the word out, not by passing an empty one.
    if (*format != '\0') command << format;
    return command.eval_ex().getString();
}

// ------------------------------------------------------------ serialisation

void StlListSizeWatch::serialize(Serializer& out) const {
    // The order written here is the field order that ListSizeTemplate reads by position: node is
    // field 0, radix field 1. Each serialize below is paired in this way with a template further
    // down, and the two must change together.
    out.serialize(node);
    out.getResult() << radix;
}

void StlDequeSizeWatch::serialize(Serializer& out) const {
    // The casts turn the references into plain pointers, giving the braced list the single element
    // type it needs. The order is that of the constructor's parameters, as DequeSizeTemplate
    // passes the fields on unchanged.
    for (const lambda::Lambda* field : {static_cast<const lambda::Lambda*>(startNode),
                                        static_cast<const lambda::Lambda*>(startLast),
                                        static_cast<const lambda::Lambda*>(startCur),
                                        static_cast<const lambda::Lambda*>(finishNode),
                                        static_cast<const lambda::Lambda*>(finishCur),
                                        static_cast<const lambda::Lambda*>(finishFirst)}) {
        out.serialize(field);
    }
    out.getResult() << elementSize << radix;
}

void StlVectorSizeWatch::serialize(Serializer& out) const {
    out.serialize(start);
    out.serialize(finish);
    out.getResult() << elementSize << radix;
}

void StlBitVectorSizeWatch::serialize(Serializer& out) const {
    for (const lambda::Lambda* field : {static_cast<const lambda::Lambda*>(startWord),
                                        static_cast<const lambda::Lambda*>(finishWord),
                                        static_cast<const lambda::Lambda*>(startOffset),
                                        static_cast<const lambda::Lambda*>(finishOffset)}) {
        out.serialize(field);
    }
    out.getResult() << radix;
}

void StlBitVectorElementWatch::serialize(Serializer& out) const {
    for (const lambda::Lambda* field : {static_cast<const lambda::Lambda*>(startWord),
                                        static_cast<const lambda::Lambda*>(finishWord),
                                        static_cast<const lambda::Lambda*>(startOffset),
                                        static_cast<const lambda::Lambda*>(finishOffset)}) {
        out.serialize(field);
    }
    // The radix is not written, since the constructor sets it to 'u' itself.
    out.getResult() << index << fromEnd;
}

void PayloadDataWatch::serialize(Serializer& out) const {
    out.serialize(data);
    out.serialize(length);
    out.getResult() << radix << busWidth;
}

template <class T>
void MemoryWatch<T>::serialize(Serializer& out) const {
    out.serialize(this->data);
    out.serialize(this->length);
    // radix needs no this->, because Watch does not depend on T; busWidth comes from the base that
    // does.
    out.getResult() << radix << this->busWidth;
}

// The member bodies of MemoryWatch stand only in this file, so other files can link against just
// the length types instantiated here. Another length type needs a line here and a registration at
// the end of the file.
template class MemoryWatch<unsigned char>;
template class MemoryWatch<unsigned short>;
template class MemoryWatch<unsigned int>;
template class MemoryWatch<unsigned long long>;

void FifoSlotWatch::serialize(Serializer& out) const {
    // Watches and numbers alternate here: fill is field 0, index 1, slot 2 and capacity 3. The
    // radix is left out because the constructor takes it from the slot.
    out.serialize(fill);
    out.getResult() << index;
    out.serialize(slot);
    out.getResult() << capacity;
}

void FifoValuesWatch::serialize(Serializer& out) const {
    out.serialize(fill);
    out.getResult() << radix << capacity;
    // The slots come last and without a count: FifoValuesTemplate takes every field from 3 on as a
    // slot.
    for (const auto& slot : slots) out.serialize(slot);
}

void MutexOwnerWatch::serialize(Serializer& out) const {
    out.serialize(owner);
    out.serialize(name);
}

void AggregateWatch::serialize(Serializer& out) const {
    out.serialize(object);
    out.getResult() << radix << type.c_str();
}

// ------------------------------------------------------------ rebuilding

namespace {

// Reads `n` expressions from field 0 on; false when one is missing or is
// no expression.
bool expressions(const Fields& f, int n, const lambda::Lambda** out) {
    // Stops at the first bad field and leaves the rest of out unset, so callers must not use the
    // array after false.
    for (int k = 0; k < n; ++k) {
        if (!f.lambda(k, &out[k]) || out[k] == nullptr) return false;
    }
    return true;
}

// Reads field k as an unsigned 32-bit number: 4294967295 passes, 4294967296 and -1 are refused. On
// failure *out is not written.
bool number32(const Fields& f, int k, uint32_t* out) {
    long long value;
    if (!f.integer(k, 0, UINT32_MAX, &value)) return false;
    *out = uint32_t(value);
    return true;
}

class ListSizeTemplate : public Deserializer::Template {
  public:
    Serializable* restore(Deserializer& in, const TclObject& words) const override {
        Fields f(in, words);
        const lambda::Lambda* e[1];
        char radix;
        // The count is tested first, so the fields read after it exist, and surplus words are
        // refused as well. The other templates keep this order and likewise return null for a form
        // they do not accept.
        if (f.count() != 2 || !expressions(f, 1, e) || !f.radix(1, &radix)) return nullptr;
        return new StlListSizeWatch(e[0], radix);
    }
};

class DequeSizeTemplate : public Deserializer::Template {
  public:
    Serializable* restore(Deserializer& in, const TclObject& words) const override {
        Fields f(in, words);
        const lambda::Lambda* e[6];
        uint32_t elementSize;
        char radix;
        // Fields 0 to 5 are the expressions, 6 the element size and 7 the radix, which makes the 8
        // fields.
        if (f.count() != 8 || !expressions(f, 6, e) || !number32(f, 6, &elementSize) ||
            elementSize == 0 || !f.radix(7, &radix)) {
            return nullptr;
        }
        return new StlDequeSizeWatch(e[0], e[1], e[2], e[3], e[4], e[5], elementSize, radix);
    }
};

class VectorSizeTemplate : public Deserializer::Template {
  public:
    Serializable* restore(Deserializer& in, const TclObject& words) const override {
        Fields f(in, words);
        const lambda::Lambda* e[2];
        uint32_t elementSize;
        char radix;
        if (f.count() != 4 || !expressions(f, 2, e) || !number32(f, 2, &elementSize) ||
            elementSize == 0 || !f.radix(3, &radix)) {
            return nullptr;
        }
        return new StlVectorSizeWatch(e[0], e[1], elementSize, radix);
    }
};

class BitVectorSizeTemplate : public Deserializer::Template {
  public:
    Serializable* restore(Deserializer& in, const TclObject& words) const override {
        Fields f(in, words);
        const lambda::Lambda* e[4];
        char radix;
        if (f.count() != 5 || !expressions(f, 4, e) || !f.radix(4, &radix)) return nullptr;
        return new StlBitVectorSizeWatch(e[0], e[1], e[2], e[3], radix);
    }
};

class BitVectorElementTemplate : public Deserializer::Template {
  public:
    Serializable* restore(Deserializer& in, const TclObject& words) const override {
        Fields f(in, words);
        const lambda::Lambda* e[4];
        uint32_t index;
        bool fromEnd;
        if (f.count() != 6 || !expressions(f, 4, e) || !number32(f, 4, &index) ||
            !f.boolean(5, &fromEnd)) {
            return nullptr;
        }
        return new StlBitVectorElementWatch(e[0], e[1], e[2], e[3], index, fromEnd);
    }
};

// PayloadDataWatch and MemoryWatch<T>: data; length; radix; busWidth.
template <class W>
class PayloadTemplate : public Deserializer::Template {
  public:
    Serializable* restore(Deserializer& in, const TclObject& words) const override {
        Fields f(in, words);
        const lambda::Lambda* e[2];
        char radix;
        uint32_t busWidth;
        if (f.count() != 4 || !expressions(f, 2, e) || !f.radix(2, &radix) ||
            !number32(f, 3, &busWidth)) {
            return nullptr;
        }
        // Fits any W whose constructor takes data, length, radix and bus width in this order. A
        // bus width of 0 is accepted, since it stands for none.
        return new W(e[0], e[1], radix, busWidth);
    }
};

class FifoSlotTemplate : public Deserializer::Template {
  public:
    Serializable* restore(Deserializer& in, const TclObject& words) const override {
        Fields f(in, words);
        uint32_t index, capacity;
        // The plain numbers are checked before the nested watches are rebuilt, so a form with bad
        // numbers is refused without that work.
        if (f.count() != 4 || !number32(f, 1, &index) || !number32(f, 3, &capacity)) return nullptr;
        // A nested entry can rebuild into something other than a watch, such as an expression; the
        // cast turns that into null, and so into a refusal.
        auto* fill = dynamic_cast<const Watch*>(in.restore(f.element(0)));
        auto* slot = dynamic_cast<const Watch*>(in.restore(f.element(2)));
        if (fill == nullptr || slot == nullptr) return nullptr;
        return new FifoSlotWatch(fill, index, slot, capacity);
    }
};

class FifoValuesTemplate : public Deserializer::Template {
  public:
    Serializable* restore(Deserializer& in, const TclObject& words) const override {
        Fields f(in, words);
        char radix;
        uint32_t capacity;
        // Only the three leading fields are required, so a form without slots is valid; 5 fields
        // mean 2 slots.
        if (f.count() < 3 || !f.radix(1, &radix) || !number32(f, 2, &capacity)) return nullptr;
        auto* fill = dynamic_cast<const Watch*>(in.restore(f.element(0)));
        if (fill == nullptr) return nullptr;
        std::vector<_jyx_telva_object::ConstObjRef<Watch>> slots;
        for (int k = 3; k < f.count(); ++k) {
            auto* slot = dynamic_cast<const Watch*>(in.restore(f.element(k)));
            // One bad slot refuses the whole watch: skipping it would move the later values one
            // place forward.
            if (slot == nullptr) return nullptr;
            slots.emplace_back(slot);
        }
        return new FifoValuesWatch(fill, std::move(slots), capacity, radix);
    }
};

class MutexOwnerTemplate : public Deserializer::Template {
  public:
    Serializable* restore(Deserializer& in, const TclObject& words) const override {
        Fields f(in, words);
        const lambda::Lambda* e[2];
        // There is no radix field, as the constructor fixes it to 'd'.
        if (f.count() != 2 || !expressions(f, 2, e)) return nullptr;
        return new MutexOwnerWatch(e[0], e[1]);
    }
};

class AggregateTemplate : public Deserializer::Template {
  public:
    Serializable* restore(Deserializer& in, const TclObject& words) const override {
        Fields f(in, words);
        const lambda::Lambda* e[1];
        char radix;
        if (f.count() != 3 || !expressions(f, 1, e) || !f.radix(1, &radix)) return nullptr;
        const String type = f.element(2).getString();
        // Without a type there is nothing to put between the braces of the print expression.
        if (type.isNull() || type.isEmpty()) return nullptr;
        return new AggregateWatch(e[0], type, radix);
    }
};

template <class W, class T>
void add() {
    // One static object for each pair of W and T, so the address handed to addTemplate stays valid
    // until the program ends.
    static const T t;
    Deserializer::addTemplate(String(typeid(W).name()), &t);
}

}  // namespace

// Must run before a form of these watches is restored. Each entry ties the type name of a watch to
// the template that reads its fields, so a new watch class needs its own line; MemoryWatch has one
// for each length type because each instance has its own type name.
void registerSpecialWatchTemplates() {
    add<StlListSizeWatch, ListSizeTemplate>();
    add<StlDequeSizeWatch, DequeSizeTemplate>();
    add<StlVectorSizeWatch, VectorSizeTemplate>();
    add<AggregateWatch, AggregateTemplate>();
    add<MutexOwnerWatch, MutexOwnerTemplate>();
    add<FifoValuesWatch, FifoValuesTemplate>();
    add<FifoSlotWatch, FifoSlotTemplate>();
    add<StlBitVectorSizeWatch, BitVectorSizeTemplate>();
    add<StlBitVectorElementWatch, BitVectorElementTemplate>();
    add<PayloadDataWatch, PayloadTemplate<PayloadDataWatch>>();
    add<MemoryWatch<unsigned char>, PayloadTemplate<MemoryWatch<unsigned char>>>();
    add<MemoryWatch<unsigned short>, PayloadTemplate<MemoryWatch<unsigned short>>>();
    add<MemoryWatch<unsigned int>, PayloadTemplate<MemoryWatch<unsigned int>>>();
    add<MemoryWatch<unsigned long long>, PayloadTemplate<MemoryWatch<unsigned long long>>>();
}

}  // namespace watch
}  // namespace access
}  // namespace _jyx_telva_v2
