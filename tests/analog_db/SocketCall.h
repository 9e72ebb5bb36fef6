// One socket call of the hand-made and the built test trees.
#ifndef TESTS_ANALOG_DB_SOCKETCALL_H
#define TESTS_ANALOG_DB_SOCKETCALL_H

#include <cstdint>

namespace analog_db_test {

struct Call {
    uint64_t time;
    uint64_t duration;
    uint32_t bytes;
    uint32_t count;
};

}  // namespace analog_db_test

#endif  // TESTS_ANALOG_DB_SOCKETCALL_H
