// Stored and inflated blocks written and read at the byte offsets of the
// format's tables, independently of the layout classes under test.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace analog_db_test {

typedef std::vector<unsigned char> Bytes;

template <class V>
void put(Bytes& b, size_t offset, V v) {
    std::memcpy(&b[offset], &v, sizeof v);
}
template <class V>
V at(const unsigned char* b, size_t offset) {
    V v;
    std::memcpy(&v, b + offset, sizeof v);
    return v;
}
template <class V>
V at(const Bytes& b, size_t offset) {
    return at<V>(b.data(), offset);
}
// An x87 extended value in 12 bytes.
inline void putExtended(Bytes& b, size_t offset, long double v) {
    std::memcpy(&b[offset], &v, 10);
    b[offset + 10] = b[offset + 11] = 0;
}
inline long double extended(const unsigned char* b, size_t offset) {
    long double v = 0;
    std::memcpy(&v, b + offset, 10);
    return v;
}
inline long double extended(const Bytes& b, size_t offset) { return extended(b.data(), offset); }
// Bit k of a node bit set (node k at bit (k - 1) % 8 of byte (k - 1) / 8).
inline bool nodeBit(const unsigned char* b, size_t offset, unsigned k) {
    return (b[offset + (k - 1) / 8] >> ((k - 1) % 8)) & 1;
}
inline bool nodeBit(const Bytes& b, size_t offset, unsigned k) {
    return nodeBit(b.data(), offset, k);
}

// A stored block of `size` bytes: the head (time lengths at 8j, block class
// at 2048, item count at 2052), the rest zero.
inline Bytes storedBlock(size_t size, uint32_t blockClass, uint16_t n,
                         const std::vector<uint64_t>& lengths) {
    Bytes b(size, 0);
    for (size_t j = 0; j < lengths.size(); ++j) put<uint64_t>(b, 8 * j, lengths[j]);
    put<uint32_t>(b, 2048, blockClass);
    put<uint16_t>(b, 2052, n);
    return b;
}

// Inflated head: left length of node k at 8 (k - 1), class 2040, count 2044.
inline uint64_t leftLength(const Bytes& b, unsigned k) { return at<uint64_t>(b, 8 * (k - 1)); }

// Offsets of the inflated attribute block by value width (format table).
struct AttributeOffsets {
    uint32_t width, maxLoser, maxBits, minLoser, minBits, valueSum, integral, square, count, size;
};
inline AttributeOffsets attributeOffsets(uint32_t width) {
    switch (width) {
        case 1:
            return {1, 2046, 2301, 2333, 2588, 8804, 14924, 17984, 21044, 24104};
        case 2:
            return {2, 2046, 2556, 2588, 3098, 9316, 15436, 18496, 21556, 24616};
        case 4:
            return {4, 2048, 3068, 3100, 4120, 10336, 16456, 19516, 22576, 25636};
        case 8:
            return {8, 2048, 4088, 4120, 6160, 12376, 18496, 21556, 24616, 27676};
        default:
            return {12, 2048, 5108, 5140, 8200, 14416, 20536, 23596, 26656, 29716};
    }
}

// One internal node of an inflated attribute block, read at those offsets.
struct AttributeNode {
    long double maxLoser, minLoser;
    bool maxFromLeft, minFromLeft;
    long double valueSum, integral, square, count;
};
template <class V>
AttributeNode attributeNode(const Bytes& b, const AttributeOffsets& o, unsigned k) {
    AttributeNode node;
    size_t i = k - 1;
    if (o.width == 12) {
        node.maxLoser = extended(b, o.maxLoser + 12 * i);
        node.minLoser = extended(b, o.minLoser + 12 * i);
    } else {
        node.maxLoser = static_cast<long double>(at<V>(b, o.maxLoser + o.width * i));
        node.minLoser = static_cast<long double>(at<V>(b, o.minLoser + o.width * i));
    }
    node.maxFromLeft = nodeBit(b, o.maxBits, k);
    node.minFromLeft = nodeBit(b, o.minBits, k);
    node.valueSum = extended(b, o.valueSum + 12 * i);
    node.integral = extended(b, o.integral + 12 * i);
    node.square = extended(b, o.square + 12 * i);
    node.count = extended(b, o.count + 12 * i);
    return node;
}

}  // namespace analog_db_test
