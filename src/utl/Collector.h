// Collectors: how a function hands a sequence of results to its caller
// without building a container.
//
// A producer takes a `Collector<T>&` and calls `collect` once per result, in
// its own order, stopping at the first call that answers false:
//
//   void listChildren(Collector<Node*>& out) {
//       for (Node* child : children)
//           if (!out.collect(child)) return;
//   }
//
// T is the type exactly as it is passed: a value type (String, int, a design
// element pointer) is copied into `collect` and released after it, a
// reference type (`const TclObject&`) passes straight through.
//
// Beside the collectors stand two small interfaces implemented elsewhere:
// Filter (a predicate on names) and StringGetter (a lookup of a text by name).
#ifndef UTL_COLLECTOR_H
#define UTL_COLLECTOR_H

#include <cassert>
#include <vector>

#include "utl/String.h"

namespace _jyx_telva_utl {

template <class T>
class Collector {
  public:
    // Takes one result. True: the producer goes on; false: it stops.
    virtual bool collect(T value) = 0;
    virtual ~Collector() {}

    // Answers whether the producer has any result at all.
    class HasElements;
};

// Stops the producer at the first result and records that there was one.
template <class T>
class Collector<T>::HasElements : public Collector<T> {
  public:
    HasElements() : found(false) {}
    bool collect(T) override {
        found = true;
        return false;
    }

    bool found;  // a result was offered
};

// A collector that takes every result: `collect` pushes and answers true.
template <class T>
class OutIterator : public Collector<T> {
  public:
    bool collect(T value) override {
        push(value);
        return true;
    }
    // Takes one result.
    virtual void push(T value) = 0;
};

// A source of values read one at a time: `read` fills the next value and
// answers true, or answers false (leaving `value` alone) at the end.
template <class T>
class InIterator {
  public:
    virtual bool read(T& value) = 0;
    virtual ~InIterator() {}
};

// Keeps the last result collected (a default T until then).
template <class T>
class OneValueCollector : public Collector<T> {
  public:
    OneValueCollector() : value() {}
    bool collect(T v) override {
        value = v;
        return true;
    }

    T value;
};

// Passes to `target` (not owned) only the results that `check` accepts.
// A rejected result answers true, so the producer goes on.
template <class T, class U = T>
class CollectorFilter : public Collector<T> {
  public:
    explicit CollectorFilter(Collector<U>* target) : target(target) {}
    bool collect(T value) override {
        if (!check(value)) return true;
        assert(target != nullptr && "CollectorFilter without a target");
        return target->collect(value);
    }
    // Whether `value` is passed on.
    virtual bool check(T value) = 0;

    Collector<U>* target;
};

// The checked downcast between pointer types: null when `from` is not a To.
template <class From, class To>
struct DynamicCast {
    To operator()(From from) const { return dynamic_cast<To>(from); }
};

// Converts each result with Converter (a functor From -> To) and passes the
// converted value to `target` (not owned). Null results, and results that
// convert to null, are dropped and answer true.
template <class From, class To, class Converter>
class ConvertCollector : public Collector<From> {
  public:
    explicit ConvertCollector(Collector<To>* target) : target(target) {}
    bool collect(From value) override {
        if (!value) return true;
        To converted = Converter()(value);
        if (!converted) return true;
        assert(target != nullptr && "ConvertCollector without a target");
        return target->collect(converted);
    }

    Collector<To>* target;
};

// Passes on only the results that are of the class pointed to by To.
template <class From, class To>
class DynamicCastConvertCollector : public ConvertCollector<From, To, DynamicCast<From, To>> {
  public:
    explicit DynamicCastConvertCollector(Collector<To>* target)
        : ConvertCollector<From, To, DynamicCast<From, To>>(target) {}
};

// Appends every result to a vector owned by the caller.
template <class T, class U = T>
class VectorCollector : public OutIterator<T> {
  public:
    explicit VectorCollector(std::vector<U>* vector) : vector(vector) {}
    void push(T value) override { vector->push_back(U(value)); }

    std::vector<U>* vector;
};

// Inserts every result that is not yet present into a set owned by the
// caller (with StringHashSet: by string hash and text equality).
template <class Set, class T>
class SetCollector : public OutIterator<T> {
  public:
    explicit SetCollector(Set* set) : set(set) {}
    void push(T value) override {
        if (set->find(value) == set->end()) set->insert(value);
    }

    Set* set;
};

// Collects Strings into a vector of its own; each element shares the String
// pushed. Destruction releases the elements in order.
class StringVector : public OutIterator<String> {
  public:
    StringVector() {}
    ~StringVector() override;
    void push(String value) override;

    unsigned size() const { return unsigned(elements.size()); }
    const String& operator[](unsigned i) const { return elements[i]; }
    const std::vector<String>& getElements() const { return elements; }

  private:
    std::vector<String> elements;
};

// A collector whose `collect` does not change it.
template <class T>
class ConstCollector {
  public:
    // Takes one result. True: the producer goes on; false: it stops.
    virtual bool collect(T value) const = 0;
    virtual ~ConstCollector() {}
};

// Receives file names (implemented by other subsystems).
class StringConstCollector : public ConstCollector<const String&> {};

// A predicate, for example which entries of a saved session to load.
template <class T>
class Filter {
  public:
    virtual ~Filter() {}
    // Whether `value` is accepted.
    virtual bool isOk(const T& value) const = 0;
};

// A lookup of a text by name (the process environment implements it).
class StringGetter {
  public:
    // The text named `name`; the null String when there is none.
    virtual String get(const String& name) const = 0;
    virtual ~StringGetter();
};

}  // namespace _jyx_telva_utl

#endif  // UTL_COLLECTOR_H
