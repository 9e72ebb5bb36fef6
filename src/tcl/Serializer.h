// Object graphs as nested Tcl lists, and back.
//
// Serialized form of one object (one entry, a Tcl list):
//
//   position  content                                     when
//   0         identity number, from 1 in order of first   always
//             appearance within one top-level serializer
//             (appended as an unsigned 32-bit value)
//   1         type code: the strings cache's number for   first appearance only
//             the object's dynamic type name
//   2...      the fields the object's own serialize       first appearance only
//             appends, one element each (nested objects
//             as nested entries of this same form)
//
// A later appearance of the same object (same address) is the one-element
// list of its number; a null object is an empty element. A Serializer's
// result is the list of the entries written at its level.
//
// Numbers are given before an object's fields are written, so a reference
// back to an object still being written comes out in the one-element form;
// on the receiving side such a reference (a cycle) rebuilds as null.
//
// The type name is the run-time type information's name of the object's
// most derived class (typeid(...).name()); the writing and the reading side
// must register their templates under the same names.
#ifndef TCL_SERIALIZER_H
#define TCL_SERIALIZER_H

#include <memory>

#include "tcl/TclObject.h"
#include "utl/HashMap.h"
#include "utl/String.h"

namespace _jyx_telva_tcl {
namespace utl {

class Serializer;
class Deserializer;

// An object that can be written. Objects of the model are serializable too,
// and their destructors may throw (object/Object.h), so this one may.
class Serializable {
  public:
    virtual ~Serializable() noexcept(false) {}
    // Appends the object's fields to `out`: plain values with
    // `out.getResult() << value`, nested objects with `out.serialize(p)`.
    virtual void serialize(Serializer& out) const = 0;
};

// The sending side's cache of type names: the same non-zero code for the
// same text, for the life of one connection.
class OutStringsCache {
  public:
    virtual int cacheOutString(const _jyx_telva_utl::String& text) const = 0;
    virtual ~OutStringsCache() {}
};

// The receiving side's counterpart: the text that `cacheOutString` was
// given for a code; null when the code is unknown.
class InStringsCache {
  public:
    virtual _jyx_telva_utl::String getInString(int code) const = 0;
    virtual ~InStringsCache() {}
};

class Serializer {
  public:
    // A top-level serializer: a new identity map (numbers from 1), owned.
    explicit Serializer(const OutStringsCache& cache);
    // A nested serializer with an empty result, sharing the other's identity
    // map and cache.
    explicit Serializer(Serializer& other);
    ~Serializer();
    Serializer(const Serializer&) = delete;
    Serializer& operator=(const Serializer&) = delete;

    // Writes one entry for `object` and appends it to the result.
    Serializer& operator<<(const Serializable& object);
    // `<<` of the object, or an empty element for null.
    Serializer& serialize(const Serializable* object);

    // The list of the entries (and, in a nested serializer, the fields)
    // written so far.
    TclObject& getResult() { return result; }

  private:
    typedef _jyx_telva_utl::PointerHashMap<const void*, unsigned> IdentityMap;
    struct Identities {
        IdentityMap numbers;
        unsigned next = 1;
    };

    TclObject result;
    Identities* identities;
    bool ownsIdentities;
    const OutStringsCache* cache;  // not owned
};

class Deserializer {
  public:
    // The rebuilder of one type.
    class Template {
      public:
        // The new object for an entry whose fields (the entry without its
        // number and type code) are `fields`; nested entries go through
        // `in.restore`.
        virtual Serializable* restore(Deserializer& in, const TclObject& fields) const = 0;
        virtual ~Template() {}
    };

    explicit Deserializer(const InStringsCache& cache);
    Deserializer(const Deserializer&) = delete;
    Deserializer& operator=(const Deserializer&) = delete;

    // The object for `entry`: for a reference (the number alone) the object
    // last rebuilt under that number; for an entry with fields a new object,
    // which its number names from then on (also when the number was used
    // before). Null for a number of 0, a reference to a number not rebuilt
    // (or whose rebuilding has not finished), a code without text, a type
    // without template. Never throws for bad input.
    Serializable* restore(const TclObject& entry);

    // Registers (or replaces) the rebuilder of a type name; not owned.
    static void addTemplate(const _jyx_telva_utl::String& typeName, const Template* t);

  private:
    static _jyx_telva_utl::StringHashMap<const Template*>& templates();

    _jyx_telva_utl::HashMap<unsigned, Serializable*> rebuilt;
    const InStringsCache* cache;  // not owned
};

}  // namespace utl
}  // namespace _jyx_telva_tcl

#endif  // TCL_SERIALIZER_H
