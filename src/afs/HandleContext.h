// What a handle asks of the namespace it belongs to: the SystemC path
// separator, the types database, the traced marks and the stored ranges.
//
// The design namespace implements it; a handle whose namespace does not
// (the library tree), or whose namespace is gone, answers the defaults:
// separator '.', no types database, nothing traced, no stored range, and
// the range registrations are dropped. The handle finds the context with a
// cross cast of its namespace (Handle::getHandleContext), so this library
// needs nothing of the namespace's own.
#ifndef AFS_HANDLECONTEXT_H
#define AFS_HANDLECONTEXT_H

#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace types {
class TypesData;
}
namespace systemc {

class Handle;

class HandleContext {
  public:
    // noexcept(false) as the object header's, which namespaces also derive from.
    virtual ~HandleContext() noexcept(false);
    // The separator of SystemC paths.
    virtual char getScPathSeparator() const = 0;
    // The types database of the design, or null.
    virtual types::TypesData* getTypesData() const = 0;
    // Whether the handle is marked traced; whether its bound methods are.
    virtual bool isHandleTraced(const Handle* handle) const = 0;
    virtual bool areBindingsMethodsTraced(const Handle* handle) const = 0;
    // The range text the view options give for the handle, or the null text.
    virtual _jyx_telva_utl::String getHandleRangeString(const Handle* handle) const = 0;
    // Keeps, releases a handle that has a range of its own.
    virtual void addHandleWithRange(const Handle* handle) const = 0;
    virtual void removeHandleWithRange(const Handle* handle) const = 0;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // AFS_HANDLECONTEXT_H
