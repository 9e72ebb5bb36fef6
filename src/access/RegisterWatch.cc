// The register watches' texts, serialisation and rebuilding.
#include "access/RegisterWatch.h"

#include <cstdlib>
#include <cstring>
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
using impl::integerText;

namespace {

// How a field value of type T prints: its bits and width (file comment of
// RegisterWatch.h).
template <class T>
String fieldText(char radix, T value) {
    if (sizeof(T) == 1) {
        // The signed branch extends the sign through all 64 bits, so that the 32 bits printed
        // carry it; the unsigned one goes through uint8_t, so that 0xff stays 255. Whether plain
        // char takes the first or the second branch depends on the platform.
        const uint64_t bits =
            std::is_signed<T>::value ? uint64_t(int64_t(value)) : uint64_t(uint8_t(value));
        return integerText(radix, bits, 32, std::is_signed<T>::value);
    }
    // Going through int64_t extends the sign of the signed types and leaves the bits of the
    // unsigned ones unchanged, 8-byte values above the signed maximum included. The width passed
    // tells integerText how many of the bits count.
    return integerText(radix, uint64_t(int64_t(value)), int(8 * sizeof(T)),
                       std::is_signed<T>::value);
}

}  // namespace

template <class T>
MbRegisterWatch<T>::~MbRegisterWatch() {}

// Const, yet it stores the offset in the mutable byteOffset on the first successful read; later
// texts reuse it and read only the field again.
template <class T>
String MbRegisterWatch<T>::getStringValue() const {
    uint64_t offset = this->byteOffset;
    if (offset == this->kOffsetUnknown) {
        if (this->wordOffset == nullptr) {
            offset = 0;  // not kept: tried again next time
        } else {
            unsigned char index[8];
            // Stands outside the try below, and byteOffset is assigned only afterwards, so a read
            // that throws leaves the offset unknown and the next text reads it again.
            Access::copy(Access::address(this->wordOffset), 8, index);
            // Word index 2 with 4-byte words gives byte offset 8.
            offset = loadWord64(index) * uint64_t(this->wordSize);
            this->byteOffset = offset;
        }
    }
    std::string text = "(";
    text += integerText(radix, offset, 64, false).c_str();
    text += ")=";
    // Covers all four reads made by read(), so the offset already in `text` survives whichever of
    // them throws.
    try {
        const T value = this->read();
        text += fieldText<T>(radix, value).c_str();
    } catch (_jyx_telva_utl::Exception*) {
        // The value is left out: the text ends with "=".
    }
    return String(text.c_str());
}

// The order is a contract with RegisterTemplate::restore, which picks the elements by position:
// the expressions at 0 to 3, then size, unsigned flag, offset and radix at 4 to 7. Change both
// together.
template <class T>
void MbRegisterWatch<T>::serialize(Serializer& out) const {
    out.serialize(this->from);
    out.serialize(this->word);
    out.serialize(this->mask);
    out.serialize(this->wordOffset);
    out.getResult() << this->wordSize << this->isUnsigned << (unsigned long long)this->byteOffset
                    << radix;
}

// The member bodies are visible only in this file and the header declares these types extern, so a
// type used elsewhere but left out here fails to link.
template class MbRegisterWatch<char>;
template class MbRegisterWatch<unsigned char>;
template class MbRegisterWatch<short>;
template class MbRegisterWatch<unsigned short>;
template class MbRegisterWatch<int>;
template class MbRegisterWatch<unsigned int>;
template class MbRegisterWatch<long long>;
template class MbRegisterWatch<unsigned long long>;

namespace {

// An unsigned 64-bit decimal number, digits only.
bool unsigned64(const Fields& f, int k, uint64_t* out) {
    if (k >= f.count()) return false;
    const String text = f.element(k).getString();
    const char* p = text.isNull() ? "" : text.c_str();
    // Twenty digits are the length of 2^64 - 1, which has to be readable because it is
    // kOffsetUnknown, the offset of a watch serialised before its first text.
    if (*p == '\0' || std::strlen(p) > 20) return false;
    uint64_t value = 0;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        const uint64_t digit = uint64_t(*p - '0');
        if (value > (~uint64_t(0) - digit) / 10) return false;
        value = value * 10 + digit;
    }
    *out = value;
    return true;
}

template <class T>
class RegisterTemplate : public Deserializer::Template {
  public:
    // Checks everything before it allocates, so a refusal returns null with nothing to release.
    Serializable* restore(Deserializer& in, const TclObject& words) const override {
        Fields f(in, words);
        const lambda::Lambda* e[4];
        long long wordSize;
        bool isUnsigned;
        uint64_t byteOffset;
        char radix;
        if (f.count() != 8) return nullptr;
        for (int k = 0; k < 4; ++k) {
            if (!f.lambda(k, &e[k])) return nullptr;
        }
        // The loop above lets a missing expression through as null; only the word offset, e[3],
        // may stay so. Size and unsigned flag are merely compared with T, since the constructor
        // derives both from T itself.
        if (e[0] == nullptr || e[1] == nullptr || e[2] == nullptr ||
            !f.integer(4, 1, 8, &wordSize) || wordSize != (long long)sizeof(T) ||
            !f.boolean(5, &isUnsigned) || isUnsigned != std::is_unsigned<T>::value ||
            !unsigned64(f, 6, &byteOffset) || !f.radix(7, &radix)) {
            return nullptr;
        }
        // An offset computed before serialising is handed on, so the rebuilt watch does not read
        // the word index again.
        return new MbRegisterWatch<T>(e[0], e[1], e[2], e[3], radix, byteOffset);
    }
};

template <class T>
void add() {
    // Static, because the deserializer is given its address, which must stay valid after this
    // function returns. There is one such object per T.
    static const RegisterTemplate<T> t;
    Deserializer::addTemplate(String(typeid(MbRegisterWatch<T>).name()), &t);
}

}  // namespace

// Keep this list in step with the explicit instantiations above: a type missing here can be
// serialised but has no rebuilder.
void registerRegisterWatchTemplates() {
    add<char>();
    add<unsigned char>();
    add<short>();
    add<unsigned short>();
    add<int>();
    add<unsigned int>();
    add<long long>();
    add<unsigned long long>();
}

}  // namespace watch
}  // namespace access
}  // namespace _jyx_telva_v2
