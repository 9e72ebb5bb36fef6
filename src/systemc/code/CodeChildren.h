// The children a handle gets from the type of its value: one base-class
// part per immediate base, one field per data member, the target of a
// pointer, one method per method the class hierarchy offers, and the
// elements of arrays and pointers (their indexes come from the handle
// base's ranges). Code handles and design nodes both make them so.
//
// Class of a member or element, by its type (physical-name prefixes and
// bare template names compared exactly):
//
//   type                   member                          element
//   a container            the root of its kind over       the same over
//                          FieldHandle (systemc/containers/ IndexHandle; a
//                          StlContainers.h)                TLM FIFO is an
//                                                          IndexHandle
//   "11mb_register"        MbRegisterHandle<FieldHandle>,  IndexHandle
//                          access type 39
//   anything else          FieldHandle                     IndexHandle
//
// Skipped: static members, members named "_vptr." and so on, the names the
// caller excludes (an array member by its name and "[0]"), members and
// bases whose path cannot be built; static methods, constructors,
// destructors, operators ("operator" followed by no letter, digit or "_";
// operatorValue is kept), a virtual method whose signature a more derived
// class already gave, and every method of an internal SystemC class and of
// the classes below it (the walk stops there).
//
// A member or element whose type is a standard container or a TLM FIFO is
// that container's root (systemc/containers/StlContainers.h).
#ifndef SYSTEMC_CODE_CODECHILDREN_H
#define SYSTEMC_CODE_CODECHILDREN_H

#include <set>
#include <string>

#include "afs/Handle.h"

namespace _jyx_telva_v2 {
namespace systemc {

class CodeChildren {
  public:
    // Each appends to `parent`'s children (Handle::addChild) what `path`
    // (the parent's value; nothing without it or when its type no longer
    // resolves) gives, in the order of the types database.
    static void createBaseClassChildren(const Handle* parent, const types::LambdaAndType* path);
    static void createFieldChildren(const Handle* parent, const types::LambdaAndType* path,
                                    const std::set<std::string>& excluded);
    static void createDerefChild(const Handle* parent, const types::LambdaAndType* path);
    static void createMethodChildren(const Handle* parent, const types::LambdaAndType* path);

    // A new handle for the member `name` of `parent` at `path`, of the class
    // the table above gives; nobody holds it yet.
    static const Handle* createAppropriateFieldHandle(const Handle* parent, const String& name,
                                                      const types::LambdaAndType* path);
    // A new element handle `index` of `parent` at `path`.
    static const Handle* createAppropriateIndexHandle(const Handle* parent, unsigned long index,
                                                      const types::LambdaAndType* path);
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CODE_CODECHILDREN_H
