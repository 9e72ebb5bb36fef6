#include "threads/ActionPool.h"

#include <stdint.h>
#include <stdlib.h>

#include <new>

namespace _jyx_telva_utl {

Runnable::~Runnable() = default;

void* Runnable::apply() {
    run();
    return nullptr;
}

void* Runnable::operator new(size_t bytes) {
    // Whole cache lines, so that no other allocation shares the action's last
    // line.
    if (bytes > SIZE_MAX - 63) throw std::bad_alloc();
    size_t rounded = bytes == 0 ? 64 : (bytes + 63) & ~size_t(63);
    void* memory = nullptr;
    if (posix_memalign(&memory, 64, rounded) != 0) throw std::bad_alloc();
    return memory;
}

void Runnable::operator delete(void* memory) { free(memory); }

ActionPool::~ActionPool() = default;

}  // namespace _jyx_telva_utl
