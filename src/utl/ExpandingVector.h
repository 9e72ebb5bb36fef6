// A standard vector that grows on demand when an index past its end is set.
#ifndef UTL_EXPANDINGVECTOR_H
#define UTL_EXPANDINGVECTOR_H

#include <cstddef>
#include <vector>

namespace _jyx_telva_utl {

template <class T>
class ExpandingVector : public std::vector<T> {
  public:
    using std::vector<T>::vector;

    // Sets element `index` to `value`. An index at or past the end first
    // grows the vector to index + 1 elements, the new ones value-initialised
    // (zero for numbers, the null String for Strings).
    void expand_and_set(std::size_t index, const T& value) {
        if (index >= this->size()) this->resize(index + 1);
        (*this)[index] = value;
    }

    // As above, the new elements being copies of `filler`.
    void expand_and_set(std::size_t index, const T& value, const T& filler) {
        if (index >= this->size()) this->resize(index + 1, filler);
        (*this)[index] = value;
    }
};

}  // namespace _jyx_telva_utl

#endif  // UTL_EXPANDINGVECTOR_H
