// What the watches' texts and rebuilders share (Watch.cc and the special
// watches of SpecialWatches.cc); not for other callers.
#ifndef ACCESS_WATCHFIELDS_H
#define ACCESS_WATCHFIELDS_H

#include <cstdint>

#include "lambda/Lambda.h"
#include "tcl/Serializer.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace access {
namespace watch {
namespace impl {

// An integer of `width` bits in the integer format of the radix letter
// (Watch.h): the value's own width, never the host's.
_jyx_telva_utl::String integerText(char radix, uint64_t value, int width, bool isSigned);

// A number of the program (an integer, a count) of `width` bits in the
// radix letter: as integerText for a letter with a base (b d o h x and
// their capitals); in decimal, as gdb's print shows it, for any other (u,
// the natural radix every row and watch has until the user chooses one).
_jyx_telva_utl::String numberText(char radix, uint64_t value, int width, bool isSigned);

// `word` as a decimal integer in [low, high] (low >= -2^63 + 1): digits
// only, after an optional "-"; a leading 0 is a decimal digit. False for
// anything else (hexadecimal, blanks, a number that does not fit).
bool decimalWord(const _jyx_telva_tcl::utl::TclObject& word, long long low, long long high,
                 long long* out);

// The fields of one entry, read by position; every reader answers false for
// a field that is missing or malformed.
class Fields {
  public:
    Fields(_jyx_telva_tcl::utl::Deserializer& in, const _jyx_telva_tcl::utl::TclObject& words)
        : in(in), words(words) {}
    int count() const { return words.getElementCount(); }
    bool lambda(int k, const lambda::Lambda** out) const {
        if (k >= count()) return false;
        _jyx_telva_tcl::utl::TclObject entry = words.getElement(k);
        if (entry.getElementCount() == 0) {
            *out = nullptr;  // written as null
            return true;
        }
        _jyx_telva_tcl::utl::Serializable* object = in.restore(entry);
        *out = dynamic_cast<const lambda::Lambda*>(object);
        return *out != nullptr;
    }
    bool radix(int k, char* out) const {
        if (k >= count()) return false;
        _jyx_telva_utl::String text = words.getElement(k).getString();
        if (text.length() != 1) return false;
        *out = text.c_str()[0];
        return true;
    }
    bool integer(int k, long long low, long long high, long long* out) const {
        if (k >= count()) return false;
        return decimalWord(words.getElement(k), low, high, out);
    }
    bool boolean(int k, bool* out) const {
        if (k >= count()) return false;
        int value = words.getElement(k).getBooleanIfPossible();
        if (value < 0) return false;
        *out = value == 1;
        return true;
    }
    _jyx_telva_tcl::utl::TclObject element(int k) const { return words.getElement(k); }

  private:
    _jyx_telva_tcl::utl::Deserializer& in;
    const _jyx_telva_tcl::utl::TclObject& words;
};

}  // namespace impl
}  // namespace watch
}  // namespace access
}  // namespace _jyx_telva_v2

#endif  // ACCESS_WATCHFIELDS_H
