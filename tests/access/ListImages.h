// std::list chains made by hand in a test image (AccessTestSupport.h), as the
// 32-bit standard library lays them out: 8-byte nodes (next, previous) and
// an anchor node whose next is the first element's node.
#ifndef TESTS_ACCESS_LISTIMAGES_H
#define TESTS_ACCESS_LISTIMAGES_H

#include <cstdint>
#include <cstring>

#include "access/AccessTestSupport.h"

namespace access_test {

// A list of `n` elements; its anchor.
inline uint32_t makeList(Image& image, uint32_t n) {
    const uint32_t anchor = image.alloc(8);
    uint32_t previous = anchor;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t node = image.alloc(8);
        image.put32(previous, node);
        image.put32(node + 4, previous);
        previous = node;
    }
    image.put32(previous, anchor);
    image.put32(anchor + 4, previous);
    return anchor;
}

// The word at an address of the image (a node's next link at its address).
inline uint32_t wordAt(Image& image, uint32_t address) {
    uint32_t word;
    std::memcpy(&word, image.at(address), 4);
    return word;
}

// One more element at the list's end.
inline void growList(Image& image, uint32_t anchor) {
    const uint32_t last = wordAt(image, anchor + 4);
    const uint32_t node = image.alloc(8);
    image.put32(last, node);
    image.put32(node, anchor);
    image.put32(node + 4, last);
    image.put32(anchor + 4, node);
}

// Two nodes pointing at each other, reached from an anchor outside them: a
// chain that never comes back; its anchor.
inline uint32_t makeLoop(Image& image) {
    const uint32_t anchor = image.words({0, 0});
    const uint32_t a = image.words({0, 0}), b = image.words({a, a});
    image.put32(anchor, a);
    image.put32(a, b);
    return anchor;
}

}  // namespace access_test

#endif  // TESTS_ACCESS_LISTIMAGES_H
