// Rewrites a wave database file as a machine of the other byte order would
// have written it (layout in wave_db/DbLayout.h), so that tests and the
// fuzzer's seeds can check that such files read the same: every multi-byte
// field of the file database's header (its magic, size word and free lists),
// of the database header, of the handle chunks, the track records and the
// blocks is reversed, every time offset of a data block event is reversed
// within its width, and every stored value (data events and cycle
// components) is reversed, since values are kept in reverse memory order.
// Strings are bytes and stay as they are; so do stored bit sets and logic
// sets (the caller knows where they are: see swapStoredSetCount).
//
// The input is a sound file written on this machine; the walk stays inside
// the bytes and visits every chunk and block once, so a damaged input gives a
// partly converted copy, never a crash.
#ifndef TESTS_SUPPORT_WAVEDBBYTESWAPPER_H
#define TESTS_SUPPORT_WAVEDBBYTESWAPPER_H

#include <cstdint>
#include <string>

namespace wave_db_test {

// The bytes of the file `bytes` in the other byte order.
std::string swapByteOrder(const std::string& bytes);

// Reverses the u32 count of the stored bit set or logic set at `address` of
// `bytes` (a swapped file).
void swapStoredSetCount(std::string& bytes, uint64_t address);

}  // namespace wave_db_test

#endif  // TESTS_SUPPORT_WAVEDBBYTESWAPPER_H
