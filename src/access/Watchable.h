// The watchable interface: an object of the simulated program that can make
// a watch of its value (access/Watch.h has the watches themselves). Every
// namespace handle is watchable through access::trace::TraceableWatchable
// (access/trace/Traceable.h). Kept apart from Watch.h so that the handles'
// headers do not pull the accessors and the serializer.
#ifndef ACCESS_WATCHABLE_H
#define ACCESS_WATCHABLE_H

#include "access/Accessible.h"

namespace _jyx_telva_v2 {
namespace access {

namespace watch {
class Watch;
}  // namespace watch

namespace watchable {

// The interface of everything that can be watched.
class Watchable : public virtual Accessible {
  public:
    explicit Watchable(const types::LambdaAndType* path) : Accessible(path) {}
    // A new watch of this object, or null (watch::createWatch of
    // access/WatchFactory.h with this object's code; defined there too).
    virtual watch::Watch* createWatch(char radix) const;
    ~Watchable() override;
};

}  // namespace watchable
}  // namespace access
}  // namespace _jyx_telva_v2

#endif  // ACCESS_WATCHABLE_H
