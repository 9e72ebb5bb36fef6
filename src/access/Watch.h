// Watches: a value of the simulated program read on demand and shown as
// text in a radix. Built on the browsing side from a typed access path and
// its access-type code (Accessible.h), serialised in batches (WatchBatch
// below), rebuilt and read on the debugger side (WatchEvaluator.h) with
// the watch read policy (Light.h).
//
// Classes (namespace access::watch):
//   Watch                  base: the radix letter, getStringValue(), radix rules
//   WatchAccess<A>         one accessor A of Accessors.h over watch::Access
//   EnumWatch<T>           enumerations stored in char, short, int, with names
//   AcIntWatch             ac_int: width, signed, the lambda of member v
//   AcFixedWatch           ac_fixed: W, I, S, Q, O, the lambda of member v
//
// Serialised form (framing in tcl/Serializer.h: number, type key, fields):
//   watch           fields after the frame, in order
//   WatchAccess<A>  lambda entry (empty when none); radix letter (1 char)
//   EnumWatch<T>    lambda; radix; then {value name} per named value
//                   (value unsigned decimal; the map's order, meaningless)
//   AcIntWatch      width (decimal); signed (1/0); lambda; radix
//   AcFixedWatch    W; I; S (1/0); Q; O; lambda. No radix: it always
//                   stores "u" and its text ignores the radix.
// The type key is the strings cache's number of the class's typeid name
// (for example "N13_jyx_telva_v26access5watch10AcIntWatchE"). Rebuilding
// reads the fields by position and never evaluates them; a watch whose
// fields are missing, extra or malformed rebuilds as null.
//
// Radix letters: b B binary, d D decimal, o O octal, h x hex, H X upper-case
// hex where integers print through the integer format; any other letter
// (u, the natural radix every row and watch has until the user chooses
// one) is kept as given and prints the program's integers and counts in
// decimal, as gdb's print does, a pointer in lower-case hex, other values
// in the watch's fallback base (16, or 2 for bit and logic vectors: their
// bits).
//
// Failures: getStringValue throws what the reads throw (the bad-address
// report "Unhandled C Exception", a hook's Exception); the evaluator turns
// each into the text "<" message ">".
//
// The factory that makes a watch of every kind from a typed path, and the
// registration of every kind's rebuilder, are WatchFactory.h's: it stands
// above this file and the other kinds' (SpecialWatches.h, RegisterWatch.h).
//
// Lifetimes: watches are objects of the model; a new one is held by nobody
// until the caller takes a strong reference. A watch holds its lambda.
#ifndef ACCESS_WATCH_H
#define ACCESS_WATCH_H

#include <cstdint>

#include "access/Accessible.h"
#include "access/Accessors.h"
#include "access/Watchable.h"
#include "object/Object.h"
#include "tcl/Serializer.h"
#include "types/LambdaAndType.h"
#include "utl/OutputStream.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace access {
namespace watch {

class Watch : public virtual _jyx_telva_object::DefaultObject,
              public _jyx_telva_tcl::utl::Serializable {
  public:
    explicit Watch(char radix) : radix(radix) {}
    ~Watch() override;

    // The current value as text; reads afresh each time.
    virtual _jyx_telva_utl::String getStringValue() const = 0;

    char getRadix() const { return radix; }
    // 2, 8, 10, 16 for the radix letters; `fallback` for any other.
    int getBaseByRadix(int fallback) const;
    // The same, 0 for any other letter.
    static int radixToBase(char radix);
    _jyx_telva_utl::IntFormat getIntFormatByRadix() const {
        return _jyx_telva_utl::IntFormat::getIntFormatByRadix(radix);
    }

  protected:
    char radix;
};

template <class A>
class WatchAccess : public A, public Watch {
  public:
    WatchAccess(const lambda::Lambda* lambda, char radix) : A(lambda), Watch(radix) {}
    _jyx_telva_utl::String getStringValue() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;
};

template <class T>
class EnumWatch : public EnumAccess<Access, T>, public Watch {
  public:
    EnumWatch(const lambda::Lambda* lambda, char radix)
        : EnumAccess<Access, T>(lambda), Watch(radix) {}
    _jyx_telva_utl::String getStringValue() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;
};

class AcIntWatch : public AcIntAccess<Access>, public Watch {
  public:
    AcIntWatch(const lambda::Lambda* v, int32_t width, bool isSigned, char radix)
        : AcIntAccess<Access>(v, width, isSigned), Watch(radix) {}
    _jyx_telva_utl::String getStringValue() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;
};

class AcFixedWatch : public AcFixedAccess<Access>, public Watch {
  public:
    explicit AcFixedWatch(const lambda::Lambda* v, const AcFixedParameters& p = {})
        : AcFixedAccess<Access>(v, p), Watch('u') {}
    _jyx_telva_utl::String getStringValue() const override;
    void serialize(_jyx_telva_tcl::utl::Serializer& out) const override;
};

// The watch of the classes above for a path with its access-type code, or
// null when the code is none of theirs (the factory of every kind,
// createWatch of WatchFactory.h, makes the rest) or there is no path or
// lambda. Enumerations get their names from the path's type; ac_int and
// ac_fixed take the member "v" and their parameters from the visible type
// name.
Watch* createAccessWatch(const types::LambdaAndType* path, Accessible::AccessType code, char radix);

// Registers the rebuilders of the classes above with the deserializer
// (registerWatchTemplates of WatchFactory.h calls it, with every other
// kind's); once is enough, again changes nothing.
void registerAccessWatchTemplates();

}  // namespace watch

}  // namespace access
}  // namespace _jyx_telva_v2

#endif  // ACCESS_WATCH_H
