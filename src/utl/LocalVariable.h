// Dynamically scoped variables: a global value that code rebinds for the
// extent of a scope.
//
//   static LocalVariable<bool> preventFinalization(false);
//   {
//       Local<bool> bind(preventFinalization, true);
//       ...  // everything called from here reads true
//   }       // the previous value is visible again
//
// Invariants (a variable V and its bindings):
//   1. The variable and its bindings form one doubly linked chain through
//      `outer`/`inner`, from V itself (outer null) to `V.current` (inner
//      null). V.current is V when nothing is bound.
//   2. Readers see `V.current->value`.
//   3. A binding may end in any order: ending one in the middle links its
//      neighbours and changes nothing readers see; ending the innermost moves
//      V.current to its outer binding.
//
// Not synchronised: a variable is bound and read on one thread. A Local lives
// on the stack of the code that binds; the variable usually lives for the
// whole process and must outlive every binding of it.
#ifndef UTL_LOCALVARIABLE_H
#define UTL_LOCALVARIABLE_H

#include <utility>

namespace _jyx_telva_utl {

namespace impl {
// The layout shared by a variable and its bindings: the variable is the
// bottom binding of its own chain.
template <class T>
struct LocalBinding {
    explicit LocalBinding(T v) : value(std::move(v)), outer(nullptr), inner(nullptr) {}
    LocalBinding(const LocalBinding&) = delete;
    LocalBinding& operator=(const LocalBinding&) = delete;

    T value;
    LocalBinding* outer;  // towards the variable; null in the variable
    LocalBinding* inner;  // away from the variable; null in the innermost
};
}  // namespace impl

template <class T>
class Local;

template <class T>
class LocalVariable : private impl::LocalBinding<T> {
  public:
    // Nothing bound: readers see `initial`.
    explicit LocalVariable(T initial = T())
        : impl::LocalBinding<T>(std::move(initial)), current(this) {}
    // Releases the variable's own value. All bindings must have ended.
    ~LocalVariable() {}

    // The value of the innermost binding (the variable's own when none).
    const T& get() const { return current->value; }
    operator const T&() const { return get(); }

  private:
    friend class Local<T>;
    impl::LocalBinding<T>* current;
};

template <class T>
class Local : private impl::LocalBinding<T> {
  public:
    // Binds `variable` to `value` until this object dies.
    Local(LocalVariable<T>& variable, T value)
        : impl::LocalBinding<T>(std::move(value)), variable(&variable) {
        this->outer = variable.current;
        if (this->outer != nullptr) this->outer->inner = this;
        variable.current = this;
    }

    // Unlinks this binding (see the invariants); the value is released after.
    ~Local() {
        if (this->outer != nullptr) this->outer->inner = this->inner;
        if (this->inner != nullptr) {
            this->inner->outer = this->outer;
        } else {
            variable->current = this->outer;
        }
    }

  private:
    LocalVariable<T>* variable;
};

}  // namespace _jyx_telva_utl

#endif  // UTL_LOCALVARIABLE_H
