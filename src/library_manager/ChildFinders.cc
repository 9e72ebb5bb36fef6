// Child finders of the library tree (library_manager/ChildFinders.h).
#include "library_manager/ChildFinders.h"

#include <tcl.h>

#include <cstdio>
#include <cstring>

#include "afs/KindTexts.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace library_manager {

namespace {

// The prefix is put in front of the digits unchanged, with no separator between them.
String withPrefix(const String& prefix, const char* digits) {
    _jyx_telva_utl::StringBuffer text;
    text << prefix << digits;
    return String(text.makeString());
}

// The minus sign belongs to the digits, so it lands after the prefix: -3 with prefix "p" gives
// "p-3".
String signedDecimal(long value, const String& prefix) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters plus the terminator, so
    // snprintf never cuts the text short.
    char digits[32];
    std::snprintf(digits, sizeof digits, "%ld", value);
    return withPrefix(prefix, digits);
}

String unsignedDecimal(unsigned long value, const String& prefix) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%lu", value);
    return withPrefix(prefix, digits);
}

}  // namespace

// ---- ChildFinder ------------------------------------------------------------------

ChildFinder::ChildFinder(uint64_t kindMask, const String& name)
    : kindMask(kindMask), name(name.isNull() ? String("") : name) {}

ChildFinder::~ChildFinder() {}

bool ChildFinder::matchNameAsInteger(int value) const { return matchNameAsLong(value); }

bool ChildFinder::matchNameAsLong(long value) const {
    return matchName(signedDecimal(value, String("")));
}

// Unsigned values need their own path: with a 64-bit long, 18446744073709551615 sent through the
// signed one would be matched as "-1".
bool ChildFinder::matchNameAsULong(unsigned long value) const {
    return matchName(unsignedDecimal(value, String("")));
}

bool ChildFinder::matchNameAsIntegerWithPrefix(int value, const String& prefix) const {
    return matchNameAsLongWithPrefix(value, prefix);
}

bool ChildFinder::matchNameAsLongWithPrefix(long value, const String& prefix) const {
    return matchName(signedDecimal(value, prefix));
}

bool ChildFinder::matchNameAsULongWithPrefix(unsigned long value, const String& prefix) const {
    return matchName(unsignedDecimal(value, prefix));
}

String ChildFinder::computeName(const TclObject& element) { return afs::elementName(element); }

uint64_t ChildFinder::computeKey(const TclObject& element) {
    return afs::kindKeyOf(element, &getAFSKindKey);
}

String ChildFinder::findUnknownKind(const char* kinds) {
    return afs::unknownKind(kinds, &getAFSKindKey);
}

uint64_t ChildFinder::computeORKey(const TclObject& values) {
    return afs::kindKeyOfList(values, &getAFSKindKey);
}

// ---- ConcreteChildFinder ----------------------------------------------------------

ConcreteChildFinder::ConcreteChildFinder(uint64_t kindMask, const String& name)
    : ChildFinder(kindMask, name), result(nullptr) {}

// Both helpers run before the base class is constructed, so they may use the element but no state
// of this object.
ConcreteChildFinder::ConcreteChildFinder(const afs::AFSConcretePathElement& element)
    : ChildFinder(computeKey(element), computeName(element)), result(nullptr) {}

// Identical pointers settle the match without reading the text. Once the pointers differ, a null
// on either side is a mismatch, which also keeps null away from strcmp.
bool ConcreteChildFinder::matchStrings(const String& pattern, const String& candidate) const {
    if (pattern.c_str() == candidate.c_str()) return true;
    if (pattern.isNull() || candidate.isNull()) return false;
    return std::strcmp(pattern.c_str(), candidate.c_str()) == 0;
}

// Returns false only on a match, after storing the node in result; nodes passed over return true.
// A further call after a match could replace result.
bool ConcreteChildFinder::collect(const afs::AFSNode* node) {
    const auto* telva = dynamic_cast<const TelvaAFSNode*>(node);
    if (telva == nullptr) return true;
    // The mask has no exception for kAllKinds here, so a node whose key is 0 is never found. With
    // mask 6, key 4 goes on to the name test and key 1 does not.
    if ((telva->getNodeKey() & kindMask) != 0 && telva->matchNode(*this)) {
        result = telva;
        return false;
    }
    return true;
}

// ---- ChildrenFinderWithWildcards ----------------------------------------------------

ChildrenFinderWithWildcards::ChildrenFinderWithWildcards(const afs::AFSPathElement& element,
                                                         afs::AFSNodeCollector* next)
    : ChildrenFinderWithWildcards(computeKey(element), computeName(element), next) {}

ChildrenFinderWithWildcards::ChildrenFinderWithWildcards(uint64_t kindMask, const String& name,
                                                         afs::AFSNodeCollector* next)
    : ChildFinder(kindMask, name), CollectorFilter<const afs::AFSNode*>(next), found(false) {}

// Unlike the exact finder, this treats null as empty text. Tcl takes the candidate first and the
// pattern second, and the final 0 keeps case significant: "top*" matches "top_1" but not "Top_1".
bool ChildrenFinderWithWildcards::matchStrings(const String& pattern,
                                               const String& candidate) const {
    const char* p = pattern.isNull() ? "" : pattern.c_str();
    const char* c = candidate.isNull() ? "" : candidate.c_str();
    return Tcl_StringCaseMatch(c, p, 0) != 0;
}

bool ChildrenFinderWithWildcards::check(const afs::AFSNode* node) {
    const auto* telva = dynamic_cast<const TelvaAFSNode*>(node);
    if (telva == nullptr) return false;
    // kAllKinds skips the bit test, so even a node with key 0 reaches the name test.
    if (kindMask != kAllKinds && (telva->getNodeKey() & kindMask) == 0) return false;
    if (!telva->matchNode(*this)) return false;
    // Set only after kind and name both match, and not cleared here, so it records whether at
    // least one node has passed.
    found = true;
    return true;
}

}  // namespace library_manager
}  // namespace _jyx_telva_v2
