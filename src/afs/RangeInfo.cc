// Index ranges (afs/RangeInfo.h).
#include "afs/RangeInfo.h"

#include <cctype>
#include <cstring>
#include <string>

namespace _jyx_telva_v2 {
namespace systemc {

namespace {

const uint32_t kEndIndex = 4294967295u;

// The digits at `p` as a number, stopping at the first non-digit; false
// when the value exceeds `limit`. No digits read 0.
bool readDigits(const char* p, uint64_t limit, uint64_t& value) {
    value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        value = value * 10 + uint64_t(*p - '0');
        if (value > limit) return false;
    }
    return true;
}

// One index word as the C library's strtoul reads it on a 32-bit machine:
// blanks and a sign first; a minus negates modulo 2^32. False on overflow.
bool readIndex(const std::string& word, uint32_t& index) {
    const char* p = word.c_str();
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint64_t magnitude;
    if (!readDigits(p, kEndIndex, magnitude)) return false;
    index = negative ? uint32_t(0u - uint32_t(magnitude)) : uint32_t(magnitude);
    return true;
}

// The pieces of `text` between the characters of `separators`, empty pieces
// left out.
std::vector<std::string> split(const std::string& text, const char* separators) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(separators, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

}  // namespace

RangeInfo::RangeInfo(const String& text) : intervals(), text(), tailLength(0) { set(text); }

RangeInfo& RangeInfo::operator=(const RangeInfo& other) {
    intervals = other.intervals;
    text = other.text;
    tailLength = other.tailLength;
    return *this;
}

long RangeInfo::rangeToTail(const char* text) {
    if (text == nullptr || std::strncmp(text, "end", 3) != 0) return 0;
    const char* dash = std::strrchr(text, '-');
    if (dash == nullptr) return 0;
    uint64_t value;
    if (!readDigits(dash + 1, 2147483647u, value)) return 0;
    return long(value);
}

void RangeInfo::setTailLength(long length) {
    intervals.clear();
    tailLength = int32_t(length);
}

bool RangeInfo::readIndexWord(const char* word, uint32_t& index) {
    return readIndex(std::string(word == nullptr ? "" : word), index);
}

bool RangeInfo::set(const String& newText) {
    text = newText;
    intervals.clear();
    tailLength = 0;
    std::string whole(newText.isNull() ? "" : newText.c_str());
    if (whole == "all") return true;
    long tail = rangeToTail(whole.c_str());
    if (tail != 0) {
        tailLength = int32_t(tail);
        return true;
    }
    for (const std::string& item : split(whole, ",")) {
        std::vector<std::string> words = split(item, ":-");
        if (words.empty()) return false;
        IndexesPair pair;
        if (!readIndex(words[0], pair.first)) return false;
        if (words.size() < 2) {
            pair.last = pair.first;
        } else if (words[1] == "end") {
            pair.last = kEndIndex;
        } else if (!readIndex(words[1], pair.last)) {
            return false;
        }
        if (pair.last < pair.first) return false;
        insert(pair);
    }
    return true;
}

void RangeInfo::insert(IndexesPair pair) {
    // The intervals are disjoint and sorted, so those that `pair` overlaps
    // form one run: they are folded into it and replaced by it.
    auto first = intervals.begin();
    while (first != intervals.end() && first->last < pair.first) ++first;
    auto last = first;
    while (last != intervals.end() && last->first <= pair.last) {
        if (last->first < pair.first) pair.first = last->first;
        if (last->last > pair.last) pair.last = last->last;
        ++last;
    }
    first = intervals.erase(first, last);
    intervals.insert(first, pair);
}

bool RangeInfo::isInRange(unsigned long index) const {
    if (tailLength != 0) return false;
    if (intervals.empty()) return true;
    for (const IndexesPair& pair : intervals) {
        if (index < pair.first) return false;
        if (index <= pair.last) return true;
    }
    return false;
}

unsigned long RangeInfo::getSize() const {
    if (tailLength != 0) return (unsigned long)(tailLength);
    unsigned long size = 0;
    for (const IndexesPair& pair : intervals) size += (unsigned long)(pair.last - pair.first) + 1;
    return size;
}

unsigned long RangeInfo::getLastIndex() const {
    if (tailLength != 0) return (unsigned long)(tailLength - 1);
    return intervals.empty() ? 0 : intervals.back().last;
}

HandleRangeAdviser::~HandleRangeAdviser() {}

}  // namespace systemc
}  // namespace _jyx_telva_v2
