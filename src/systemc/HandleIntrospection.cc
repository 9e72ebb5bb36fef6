// The handle's design namespace (afs/Handle.h): defined here, where the
// design namespace is known, since the handle's own library does not reach
// it.
#include "afs/Handle.h"
#include "systemc/Introspection.h"

namespace _jyx_telva_v2 {
namespace systemc {

const Introspection* Handle::getIntrospection() const {
    return dynamic_cast<const Introspection*>(getAFS());
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
