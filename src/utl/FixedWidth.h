// Fixed-width loads and stores: how every reader and writer of stored bytes
// (the paged file database's header, records and lists, the random-access
// compressed file, indexed-memory images, the analysis database's blocks and
// records) reads and writes one field at its offset.
//
// The program's formats hold their numbers little-endian at the offsets their
// layouts give, with no C++ structure laid over the bytes, so a field may sit
// at any alignment. The host is little-endian (checked here, once), so a
// load or a store is a copy of the field's bytes; the compiler makes it one
// move.
//
//   uint64_t next = fixed_width::load<uint64_t>(chunk + 0);
//   fixed_width::store<uint32_t>(chunk + 12, used);
#ifndef UTL_FIXEDWIDTH_H
#define UTL_FIXEDWIDTH_H

#include <cstring>
#include <type_traits>

namespace _jyx_telva_utl {
namespace fixed_width {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "stored numbers are little-endian and read as the host's own");

// The T stored at `p` (sizeof(T) bytes, any alignment).
template <class T>
inline T load(const void* p) {
    static_assert(std::is_trivially_copyable<T>::value, "a stored field is plain bytes");
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Writes `v` at `p` (sizeof(T) bytes, any alignment).
template <class T>
inline void store(void* p, T v) {
    static_assert(std::is_trivially_copyable<T>::value, "a stored field is plain bytes");
    std::memcpy(p, &v, sizeof v);
}

}  // namespace fixed_width
}  // namespace _jyx_telva_utl

#endif  // UTL_FIXEDWIDTH_H
