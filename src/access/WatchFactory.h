// The factory of watches: a watch of every kind from a typed access path,
// and the registration of every kind's rebuilder. It stands above the
// watches themselves, which never include it:
//
//   WatchFactory      this file: createWatch, registerWatchTemplates, and
//                     Watchable::createWatch (Watchable.h) behind them
//   SpecialWatches    AggregateWatch, MutexOwnerWatch and the watches the
//                     access creators make
//   RegisterWatch     the register fields' watches
//   Watch             the base class and the watches over the accessors
//                     (createAccessWatch, registerAccessWatchTemplates)
//
// Lifetimes: a new watch is held by nobody until the caller takes a strong
// reference (Watch.h).
#ifndef ACCESS_WATCHFACTORY_H
#define ACCESS_WATCHFACTORY_H

#include "access/Accessible.h"
#include "access/Watch.h"
#include "types/LambdaAndType.h"

namespace _jyx_telva_v2 {
namespace access {
namespace watch {

// The watch of a path with its access-type code, or null when the code has
// none (0, 35, 37 to 39, 42, above 46) or there is no path or lambda. An
// array, structure or union (32 to 34) is printed by the debugger
// (AggregateWatch, SpecialWatches.h) as the type its path names, unless it
// is a SystemC object (an sc_object's class, the namespaces sc_core,
// sc_dt, tlm and tlm_utils): none for those; an sc_mutex shows its owner
// (MutexOwnerWatch) and an sc_semaphore its count. SystemC's fixed-point
// numbers (44 to 46) are printed by the debugger too.
// Enumerations get their names from the path's type; ac_int and ac_fixed
// take the member "v" and their parameters from the visible type name.
Watch* createWatch(const types::LambdaAndType* path, Accessible::AccessType code, char radix);
// The same, classifying the path first.
Watch* createWatch(const types::LambdaAndType* path, char radix);

// Registers the rebuilders of every watch class (and of the address
// expressions) with the deserializer; once is enough, again changes nothing.
void registerWatchTemplates();

}  // namespace watch
}  // namespace access
}  // namespace _jyx_telva_v2

#endif  // ACCESS_WATCHFACTORY_H
