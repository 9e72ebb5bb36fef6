// A collector that can take a run of values at once (utl/Collector.h).
//
// A producer holding its values in an array may hand them over in one call
// to a collector that also implements RunCollector<T> (found with a
// dynamic_cast of its Collector<T>), instead of one virtual `collect` call
// per value:
//
//   if (auto* run = dynamic_cast<RunCollector<long double>*>(&out))
//       run->collectRun(values.data(), values.size());
//   else
//       for (long double v : values) out.collect(v);
#ifndef UTL_RUNCOLLECTOR_H
#define UTL_RUNCOLLECTOR_H

#include <cstddef>

namespace _jyx_telva_utl {

template <class T>
class RunCollector {
  public:
    // Takes the `count` values in order, as `collect` called on each of
    // them would (its answers ignored).
    virtual void collectRun(const T* values, size_t count) = 0;

  protected:
    ~RunCollector() {}
};

}  // namespace _jyx_telva_utl

#endif  // UTL_RUNCOLLECTOR_H
