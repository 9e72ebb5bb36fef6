// BLT vectors filled by the program (see BltVector.h).
#include "tcl/blt/BltVector.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tcl/TclObject.h"
#include "utl/Debugger.h"
#include "utl/OutputStream.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_tcl {
namespace blt {

using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace {

// The number of the next temporary vector.
int32_t temporaryCounter = 0;

// BLT writes into the names it is given: it gets a private copy.
std::vector<char> writableCopy(const String& name) {
    const char* text = name.c_str();
    std::vector<char> copy(text, text + strlen(text) + 1);
    return copy;
}

}  // namespace

const char* const BltVector::namePrefix = "::tmp_blt_vector@@@_";

BltVector::BltVector() : vector(nullptr), client(nullptr) {
    StringBuffer text(80, true);
    text << namePrefix << temporaryCounter++;
    create(String(text));
}

BltVector::BltVector(const char* key) : vector(nullptr), client(nullptr) {
    create(convertToBltVectorName(key));
}

void BltVector::create(const String& name) {
    Tcl_Interp* interp = _jyx_telva_tcl::utl::TclObject::getInterpreter();
    if (interp == nullptr) return;
    std::vector<char> writable = writableCopy(name);
    Blt_Vector* made = nullptr;
    if (Blt_CreateVector(interp, writable.data(), 0, &made) != TCL_OK) {
        Tcl_ResetResult(interp);
        return;
    }
    writable = writableCopy(name);
    client = Blt_AllocVectorId(interp, writable.data());
    if (client == nullptr) {
        // Without the client the holder could not learn of the vector's end.
        Blt_DeleteVector(made);
        Tcl_ResetResult(interp);
        return;
    }
    Blt_SetVectorChangedProc(client, vectorChanged, this);
    vector = made;
}

void BltVector::vectorChanged(Tcl_Interp*, ClientData self, Blt_VectorNotify notify) {
    if (notify != BLT_VECTOR_NOTIFY_DESTROY) return;
    // BLT disposes of its clients with the vector: the client id must not
    // be freed after this.
    auto* holder = static_cast<BltVector*>(self);
    holder->vector = nullptr;
    holder->client = nullptr;
}

BltVector::~BltVector() {
    if (client == nullptr) return;
    // The client goes first: deleting the vector then tells nobody here.
    Blt_FreeVectorId(client);
    client = nullptr;
    Blt_DeleteVector(vector);
    vector = nullptr;
}

String BltVector::convertToBltVectorName(const char* key) {
    StringBuffer text(80, true);
    text << namePrefix;
    if (key == nullptr || key[0] == '\0') {
        text << "E";
        return String(text);
    }
    text << "C";
    for (const char* c = key; *c != '\0'; ++c) {
        unsigned char byte = static_cast<unsigned char>(*c);
        if (*c == '_') {
            text << "__";
        } else if (isalpha(byte) || isdigit(byte) || *c == '.') {
            text << *c;
        } else {
            // The byte as a signed 8-bit value, widened to 32 bits.
            uint32_t code = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte)));
            text << "_" << code << "_";
        }
    }
    return String(text);
}

String BltVector::getVectorName() const {
    if (vector == nullptr) return String();
    return String(Blt_NameOfVector(vector));
}

double* BltVector::getData() const { return vector != nullptr ? vector->valueArr : nullptr; }

int BltVector::getLength() const { return vector != nullptr ? vector->numValues : 0; }

bool BltVector::resize(int length) {
    if (length >= 0 && Blt_ResizeVector(vector, length) == TCL_OK) return true;
    _jyx_telva_utl::Debugger::userBreakpoint("Blt_ResizeVector");
    return false;
}

void BltVector::pushGrowing(double value) {
    if (vector == nullptr) return;
    int count = vector->numValues;
    // Blt_ResizeVector sets the number of values itself; it is set again
    // below either way.
    if (count >= vector->arraySize && !resize(count + 1)) return;
    vector->valueArr[count] = value;
    vector->numValues = count + 1;
}

void BltVector::collectRun(const long double* values, size_t count) {
    if (vector == nullptr) return;
    size_t room = size_t(vector->arraySize - vector->numValues);
    if (count > room && count <= size_t(INT32_MAX - vector->numValues))
        reserve(vector->numValues + int(count));
    room = size_t(vector->arraySize - vector->numValues);
    size_t n = count < room ? count : room;
    double* out = vector->valueArr + vector->numValues;
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<double>(values[i]);
    vector->numValues += int(n);
    // What did not fit goes the way of a push into a full array.
    for (size_t i = n; i < count; ++i) append(static_cast<double>(values[i]));
}

double* BltVector::extend(int count) {
    if (vector == nullptr || count < 0) return nullptr;
    int length = vector->numValues;
    if (count > vector->arraySize - length) {
        // Blt_ResizeVector sets the number of values itself; it is set
        // again below.
        if (!resize(length + count)) return nullptr;
    }
    vector->numValues = length + count;
    return vector->valueArr + length;
}

void BltVector::reserve(int count) {
    if (vector == nullptr || count <= vector->arraySize) return;
    int length = vector->numValues;
    // Blt_ResizeVector sets the number of values to `count`; push counts
    // from the old number again, as after any growth.
    if (resize(count)) vector->numValues = length;
}

void BltVector::discardValues() {
    if (vector != nullptr) vector->numValues = 0;
}

void BltVector::flush() {
    if (vector != nullptr) resize(vector->numValues);
}

void BltVector::setLength(int32_t length) {
    if (vector != nullptr) resize(length);
}

int BltVector::setDataWithOwnership(double* data, int count) {
    if (vector == nullptr) {
        // The array was handed over: it is freed as the vector would have.
        Tcl_Free(reinterpret_cast<char*>(data));
        return TCL_ERROR;
    }
    return Blt_ResetVector(vector, data, count, count, TCL_DYNAMIC);
}

int BltVector::copyDataToVector(const double* data, int count) {
    if (vector == nullptr) return TCL_ERROR;
    // TCL_VOLATILE: BLT copies the values and never writes through the
    // pointer.
    return Blt_ResetVector(vector, const_cast<double*>(data), count, count, TCL_VOLATILE);
}

void BltVector::print(_jyx_telva_utl::OutputStream& out) const {
    out << "BltVector: name=\"" << getVectorName() << "\" length=" << getLength() << "\n";
    const double* values = getData();
    for (int i = 0; i < getLength(); ++i) out << values[i] << " ";
    out << "\n";
}

}  // namespace blt
}  // namespace _jyx_telva_tcl
