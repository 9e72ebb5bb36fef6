// A BLT vector owned by the program and filled directly in memory.
//
// The analysis plots compute their line values in C++ and hand the values to
// BLT graph elements by vector name. A BltVector creates one BLT vector in the
// current interpreter (tcl/TclObject.h) and writes into BLT's own value array:
// no Tcl value is built per number. The vector is a Collector of doubles and
// of long doubles (utl/Collector.h), so any producer that pushes a sequence
// can fill it.
//
// Names. Every vector lives in the global namespace under the prefix
// "::tmp_blt_vector@@@_":
//
//   made without a key   prefix + a process-wide counter (0, 1, 2, ...)
//   made from a key      prefix + "C" + the key encoded byte by byte:
//                          '_'                      "__"
//                          letter (isalpha), digit,
//                          '.'                      itself
//                          any other byte b         "_" + decimal code + "_",
//                                                   the code being b read as a
//                                                   signed 8-bit value converted
//                                                   to unsigned 32 bits (bytes
//                                                   0x80..0xFF give 4294967168
//                                                   .. 4294967295)
//   from a null or empty key   prefix + "E"
//
//   "a/b_c.1"  ->  "::tmp_blt_vector@@@_Ca_47_b__c.1"
//
// Equal keys give equal names: one key names one vector for the process, and
// no caller holds two vectors of one key at a time.
//
// Filling. BLT keeps the number of values (`numValues`) apart from the size
// of its array (`arraySize`). `push` writes into the free room of the array
// without telling BLT; only when the array is full does it grow it with
// Blt_ResizeVector (which doubles the room and notifies the vector's clients).
// So graphs see pushed values at the next growth or at `flush`, which every
// filler calls when it is done.
//
// Lifetime. The holder owns the vector and deletes it (with its Tcl command
// and variable) when it is destroyed. The vector may go first: a script may
// destroy it, and deleting the interpreter deletes its vectors. The holder is
// a client of its vector (Blt_AllocVectorId) and is told of its destruction;
// from then on, as when the vector could not be created, it has no vector:
// getData is null, getVectorName the null string, getLength 0, and the other
// operations do nothing.
//
// Failures of Blt_ResizeVector go to Debugger::userBreakpoint with the text
// "Blt_ResizeVector"; a push that cannot grow the array drops its value. A
// negative length is refused the same way (BLT would take it as the number
// of values).
//
// Main thread only (BLT and Tcl); the name counter has no lock.
#ifndef TCL_BLT_BLTVECTOR_H
#define TCL_BLT_BLTVECTOR_H

#include <blt.h>
#include <tcl.h>

#include "utl/Collector.h"
#include "utl/RunCollector.h"
#include "utl/String.h"

namespace _jyx_telva_utl {
class OutputStream;
}

namespace _jyx_telva_tcl {
namespace blt {

class BltVector : public _jyx_telva_utl::OutIterator<double>,
                  public _jyx_telva_utl::OutIterator<long double>,
                  public _jyx_telva_utl::RunCollector<long double> {
  public:
    // The prefix of every vector name.
    static const char* const namePrefix;  // "::tmp_blt_vector@@@_"

    // A vector of the next temporary name, empty, in the current interpreter.
    BltVector();
    // A vector named after `key` (see the file comment), empty.
    explicit BltVector(const char* key);
    // Deletes the vector (see Lifetime).
    ~BltVector() override;
    BltVector(const BltVector&) = delete;
    BltVector& operator=(const BltVector&) = delete;

    // The name derived from `key`.
    static _jyx_telva_utl::String convertToBltVectorName(const char* key);

    // The vector's Tcl name; null when there is no vector.
    _jyx_telva_utl::String getVectorName() const;
    // Whether the holder has its vector (see Lifetime).
    bool hasVector() const { return vector != nullptr; }
    // BLT's value array (null when there is no vector) and the number of
    // values in it.
    double* getData() const;
    int getLength() const;

    // Either kind of value may be collected: each is appended as `push`
    // appends it, without a second call through the vector's table.
    bool collect(double value) final {
        append(value);
        return true;
    }
    bool collect(long double value) final {
        append(static_cast<double>(value));
        return true;
    }
    // Appends the values as `push` would, the array grown once for all of
    // them.
    void collectRun(const long double* values, size_t count) final;
    // Appends one value (a long double rounded to double); see Filling.
    void push(double value) override { append(value); }
    void push(long double value) override { append(static_cast<double>(value)); }
    void addElement(double value) { push(value); }
    // Tells BLT the current number of values, which notifies the clients.
    void flush();
    // Room for `count` values in BLT's array, made at once (one growth
    // instead of a doubling per full array while they are pushed); the
    // number of values stays. Nothing when the array holds `count` already.
    void reserve(int count);
    // Sets the number of values (new ones are zero); notifies the clients.
    void setLength(int32_t length);
    // Appends `count` values that the caller writes through the answer (the
    // first of them), without telling BLT, as `push` does; null (and
    // nothing appended) when there is no vector or the array cannot grow.
    double* extend(int count);
    // Sets the number of values to 0 without telling BLT (which would give
    // the array back): the array stays for the next pushes, and the clients
    // see the change at the next flush, which the caller owes them.
    void discardValues();
    // The vector takes `data` over (it must come from Tcl's allocator: BLT
    // frees it with Tcl_Free) with `count` values. BLT's result code
    // (TCL_ERROR without a vector, `data` then freed at once).
    int setDataWithOwnership(double* data, int count);
    // The vector gets a copy of `count` values of `data`. BLT's result code
    // (TCL_ERROR without a vector).
    int copyDataToVector(const double* data, int count);

    // "BltVector: name=\"<name>\" length=<n>\n", then every value in the
    // stream's floating format followed by a blank, then "\n".
    void print(_jyx_telva_utl::OutputStream& out) const;

  private:
    void create(const _jyx_telva_utl::String& name);
    void append(double value) {
        if (vector != nullptr && vector->numValues < vector->arraySize)
            vector->valueArr[vector->numValues++] = value;
        else
            pushGrowing(value);
    }
    // `push` into a full array (or without a vector).
    void pushGrowing(double value);
    // Blt_ResizeVector, reporting a failure; true on success.
    bool resize(int length);
    // BLT's notification of the client: forgets the vector once destroyed.
    static void vectorChanged(Tcl_Interp* interp, ClientData self, Blt_VectorNotify notify);

    // Both null when no vector was made, or once it was destroyed.
    Blt_Vector* vector;
    Blt_VectorId client;  // this holder as a client of the vector
};

}  // namespace blt
}  // namespace _jyx_telva_tcl

#endif  // TCL_BLT_BLTVECTOR_H
