/*
 * Holds the out-of-line destructors of the size, element and payload traces and instantiates
 * MemoryTrace for four unsigned length types.
 */
#include "access/trace/SpecialTraces.h"

namespace _jyx_telva_v2 {
namespace access {
namespace trace {

StlListSizeTrace::~StlListSizeTrace() {}
StlDequeSizeTrace::~StlDequeSizeTrace() {}
StlVectorSizeTrace::~StlVectorSizeTrace() {}
StlBitVectorSizeTrace::~StlBitVectorSizeTrace() {}
StlBitVectorElementTrace::~StlBitVectorElementTrace() {}
PayloadDataTrace::~PayloadDataTrace() {}

template <class T>
MemoryTrace<T>::~MemoryTrace() {}

// The destructor template's body is visible only here, so another length type needs its own line
// to link.
template class MemoryTrace<unsigned char>;
template class MemoryTrace<unsigned short>;
template class MemoryTrace<unsigned int>;
template class MemoryTrace<unsigned long long>;

}  // namespace trace
}  // namespace access
}  // namespace _jyx_telva_v2
