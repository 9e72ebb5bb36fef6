// Recognition of standard-library strings, streams and containers among the
// class records of a types database, so that a class shows as "vector<int>"
// rather than under its full template tag.
//
// A class is recognized by a prefix of its tag and, for containers, by the
// signature of one characteristic method from which the element (key,
// value) types are dug out. The rules, tried in order, the first that
// succeeds deciding:
//
//   order  tag prefix               evidence                    operation
//   1-10   "basic_string<",         prefix only                 visit_string ...
//          "basic_fstream<", "basic_ofstream<", "basic_ifstream<",
//          "basic_stringstream<", "basic_ostringstream<",
//          "basic_istringstream<", "basic_strstream<",
//          "basic_ostrstream<", "basic_istrstream<"
//   11     "list<"                  element from "front"        visit_list
//   12     "vector<"                element from "front"        visit_vector
//   13     "set<"                   element from "find"         visit_set
//   14     "multiset<"              element from "find"         visit_multiset
//   15     "queue<"                 element from "front"        visit_queue
//   16     "deque<"                 element from "front"        visit_deque
//   17     "stack<"                 element from "top"          visit_stack
//   18     "map<"                   key, value from "operator[]" visit_map
//   19     "multimap<"              key, value from "insert"    visit_multimap
//
// The name space of the class is not looked at. Evidence (all references
// must resolve in the current database):
//   returning method  the first method of that exact name that is non-const
//                     and whose method type returns a referring kind; the
//                     element is the return type's target (one level).
//   "find"            the first "find", of any constness, with at least two
//                     arguments whose second is a referring kind; the
//                     element is its target, or the target of that when it
//                     is a const record.
//   "operator[]"      the first non-const one returning a referring kind
//                     (the value is its target) whose second argument is a
//                     referring kind (the key is its target, looking through
//                     one const).
//   "insert"          the first one with at least two arguments whose second,
//                     with every pointer, reference, const, volatile and
//                     typedef layer peeled off, is a class or union whose
//                     first field gives the key (through one const) and whose
//                     second field gives the value.
// A rule whose evidence fails answers false and the next rule is tried;
// nothing throws.
//
// Main thread only, with the class's database current.
#ifndef TYPES_STLTYPESRECOGNIZER_H
#define TYPES_STLTYPESRECOGNIZER_H

#include "types/TypeRecords.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace types {
namespace impl {

using ondisk::CompoundType;
using ondisk::Type;

// Called by the recognizer with the recognized class (and the element, key
// and value types of a container); every operation does nothing by default.
class StlTypesVisitor {
  public:
    virtual void visit_string(CompoundType*) {}
    virtual void visit_fstream(CompoundType*) {}
    virtual void visit_ofstream(CompoundType*) {}
    virtual void visit_ifstream(CompoundType*) {}
    virtual void visit_stringstream(CompoundType*) {}
    virtual void visit_ostringstream(CompoundType*) {}
    virtual void visit_istringstream(CompoundType*) {}
    virtual void visit_strstream(CompoundType*) {}
    virtual void visit_ostrstream(CompoundType*) {}
    virtual void visit_istrstream(CompoundType*) {}
    virtual void visit_list(CompoundType*, Type*) {}
    virtual void visit_vector(CompoundType*, Type*) {}
    virtual void visit_set(CompoundType*, Type*) {}
    virtual void visit_multiset(CompoundType*, Type*) {}
    virtual void visit_queue(CompoundType*, Type*) {}
    virtual void visit_deque(CompoundType*, Type*) {}
    virtual void visit_stack(CompoundType*, Type*) {}
    virtual void visit_map(CompoundType*, Type*, Type*) {}
    virtual void visit_multimap(CompoundType*, Type*, Type*) {}
    virtual ~StlTypesVisitor() {}
};

class StlTypesRecognizer {
  public:
    typedef void (StlTypesVisitor::*ClassOperation)(CompoundType*);
    typedef void (StlTypesVisitor::*ElementOperation)(CompoundType*, Type*);

    // Tries the rules in order (file comment); true when one recognized the
    // class and called exactly one visitor operation; false for a null
    // record or a class no rule recognizes.
    static bool recognizeType(CompoundType* type, StlTypesVisitor& visitor);

    static bool recognize_string(CompoundType* type, StlTypesVisitor& visitor);
    static bool recognize_fstream(CompoundType* type, StlTypesVisitor& visitor);
    static bool recognize_ofstream(CompoundType* type, StlTypesVisitor& visitor);
    static bool recognize_ifstream(CompoundType* type, StlTypesVisitor& visitor);
    static bool recognize_stringstream(CompoundType* type, StlTypesVisitor& visitor);
    static bool recognize_ostringstream(CompoundType* type, StlTypesVisitor& visitor);
    static bool recognize_istringstream(CompoundType* type, StlTypesVisitor& visitor);
    static bool recognize_strstream(CompoundType* type, StlTypesVisitor& visitor);
    static bool recognize_ostrstream(CompoundType* type, StlTypesVisitor& visitor);
    static bool recognize_istrstream(CompoundType* type, StlTypesVisitor& visitor);
    static bool recognize_list(CompoundType* type, StlTypesVisitor& visitor);
    static bool recognize_vector(CompoundType* type, StlTypesVisitor& visitor);
    static bool recognize_set(CompoundType* type, StlTypesVisitor& visitor);
    static bool recognize_multiset(CompoundType* type, StlTypesVisitor& visitor);
    static bool recognize_queue(CompoundType* type, StlTypesVisitor& visitor);
    static bool recognize_deque(CompoundType* type, StlTypesVisitor& visitor);
    static bool recognize_stack(CompoundType* type, StlTypesVisitor& visitor);
    static bool recognize_map(CompoundType* type, StlTypesVisitor& visitor);
    static bool recognize_multimap(CompoundType* type, StlTypesVisitor& visitor);

    // The tag begins with `prefix`: calls `operation`.
    static bool recognizeByTagPrefix(CompoundType* type, const char* prefix,
                                     StlTypesVisitor& visitor, ClassOperation operation);
    // The tag begins with `prefix` and the element is the target of the
    // return type of the first qualifying `method`: calls `operation`.
    static bool recognizeByReturnTypeOfMethod(CompoundType* type, const char* prefix,
                                              const char* method, StlTypesVisitor& visitor,
                                              ElementOperation operation);
};

// Writes the display name of a recognized class: "string", "fstream", ...,
// "vector<" element ">", "map<" key "," value ">" (element names are the
// types' visible names).
class StlVisibleNameVisitor : public StlTypesVisitor {
  public:
    StlVisibleNameVisitor() : buffer(80) {}
    void visit_string(CompoundType*) override { buffer << "string"; }
    void visit_fstream(CompoundType*) override { buffer << "fstream"; }
    void visit_ofstream(CompoundType*) override { buffer << "ofstream"; }
    void visit_ifstream(CompoundType*) override { buffer << "ifstream"; }
    void visit_stringstream(CompoundType*) override { buffer << "stringstream"; }
    void visit_ostringstream(CompoundType*) override { buffer << "ostringstream"; }
    void visit_istringstream(CompoundType*) override { buffer << "istringstream"; }
    void visit_strstream(CompoundType*) override { buffer << "strstream"; }
    void visit_ostrstream(CompoundType*) override { buffer << "ostrstream"; }
    void visit_istrstream(CompoundType*) override { buffer << "istrstream"; }
    void visit_list(CompoundType*, Type* element) override { element1("list<", element); }
    void visit_vector(CompoundType*, Type* element) override { element1("vector<", element); }
    void visit_set(CompoundType*, Type* element) override { element1("set<", element); }
    void visit_multiset(CompoundType*, Type* element) override { element1("multiset<", element); }
    void visit_queue(CompoundType*, Type* element) override { element1("queue<", element); }
    void visit_deque(CompoundType*, Type* element) override { element1("deque<", element); }
    void visit_stack(CompoundType*, Type* element) override { element1("stack<", element); }
    void visit_map(CompoundType*, Type* key, Type* value) override { element2("map<", key, value); }
    void visit_multimap(CompoundType*, Type* key, Type* value) override {
        element2("multimap<", key, value);
    }

    // The name written so far.
    _jyx_telva_utl::String getName() const { return _jyx_telva_utl::String(buffer.makeString()); }

  private:
    void element1(const char* open, Type* element);
    void element2(const char* open, Type* key, Type* value);

    _jyx_telva_utl::StringBuffer buffer;
};

}  // namespace impl
}  // namespace types
}  // namespace _jyx_telva_v2

#endif  // TYPES_STLTYPESRECOGNIZER_H
