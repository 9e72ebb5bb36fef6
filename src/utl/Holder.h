// Scope holders: an owning pointer, and a variable restored when a scope ends
// however it is left (normal exit or exception).
#ifndef UTL_HOLDER_H
#define UTL_HOLDER_H

namespace _jyx_telva_utl {

// Owns one object: destruction deletes it (through its virtual destructor)
// when the pointer is not null.
template <class T>
class PointerHolder {
  public:
    explicit PointerHolder(T* pointer = nullptr) : pointer(pointer) {}
    ~PointerHolder() {
        if (pointer != nullptr) delete pointer;
    }
    PointerHolder(const PointerHolder&) = delete;
    PointerHolder& operator=(const PointerHolder&) = delete;

    T* get() const { return pointer; }
    T* operator->() const { return pointer; }
    T& operator*() const { return *pointer; }

  private:
    T* pointer;
};

// Saves the value of `*variable` and assigns it back on destruction, so a
// setting changed for the extent of a scope is put back.
template <class T>
class FlagHolder {
  public:
    // Saves the current value.
    explicit FlagHolder(T* variable) : variable(variable), saved(*variable) {}
    // Saves the current value, then sets `value`.
    FlagHolder(T* variable, const T& value) : variable(variable), saved(*variable) {
        *variable = value;
    }
    // Puts the saved value back; `saved` itself is released afterwards.
    ~FlagHolder() { *variable = saved; }
    FlagHolder(const FlagHolder&) = delete;
    FlagHolder& operator=(const FlagHolder&) = delete;

  private:
    T* variable;
    T saved;
};

}  // namespace _jyx_telva_utl

#endif  // UTL_HOLDER_H
