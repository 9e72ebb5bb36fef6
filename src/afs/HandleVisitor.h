// The handle visitor: code that treats handles differently by class (the
// browser trees choosing an icon, a name, column data or watch values) does
// so with a visitor instead of type tests.
//
// Every handle class implements Handle::dispatch by calling the visit
// operation of its class, and every visit operation of this base falls back
// to the operation of the handle's base class, so a concrete visitor
// overrides only the operations it cares about and receives every other
// handle through the nearest overridden ancestor.
//
// The operations follow the handle classes: each class brings its visit
// operation and its fallback with it. The root of the tree is visitHandle,
// which does nothing.
#ifndef AFS_HANDLEVISITOR_H
#define AFS_HANDLEVISITOR_H

namespace _jyx_telva_v2 {
namespace systemc {

class Handle;

class HandleVisitor {
  public:
    // A handle that no more special operation took; nothing by default.
    virtual void visitHandle(const Handle* handle);
    virtual ~HandleVisitor();
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // AFS_HANDLEVISITOR_H
