// Child finders and the kind and name filters (afs/ChildFinder.h).
#include "afs/ChildFinder.h"

#include <cstdio>
#include <cstring>

#include "afs/KindTexts.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace systemc {

namespace {

String decimal(long value, const String& prefix) {
    // A 64-bit long needs at most 20 characters, sign included, plus the terminator, so 32 bytes
    // leave room.
    char digits[32];
    std::snprintf(digits, sizeof digits, "%ld", value);
    _jyx_telva_utl::StringBuffer text;
    text << prefix << digits;
    return text;
}

// Kept apart from the signed form because values above the largest long would come out negative
// with its format.
String unsignedDecimal(unsigned long value, const String& prefix) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%lu", value);
    _jyx_telva_utl::StringBuffer text;
    text << prefix << digits;
    return text;
}

}  // namespace

// ---- ChildFinder --------------------------------------------------------------

ChildFinder::ChildFinder(uint64_t key, const String& name)
    : key(key), name(name.isNull() ? String("") : name), consulted(false) {}

ChildFinder::~ChildFinder() {}

bool ChildFinder::matchNameAsULong(unsigned long value) const {
    // The number is compared as text under the subclass's own rule, so a wildcard finder named
    // "1*" accepts 12 while a concrete finder needs exactly "12".
    return matchName(unsignedDecimal(value, String("")));
}

bool ChildFinder::matchNameAsLong(long value) const {
    return matchName(decimal(value, String("")));
}

bool ChildFinder::matchNameAsULongWithPrefix(unsigned long value, const String& prefix) const {
    return matchName(unsignedDecimal(value, prefix));
}

bool ChildFinder::matchNameAsLongWithPrefix(long value, const String& prefix) const {
    return matchName(decimal(value, prefix));
}

uint64_t ChildFinder::computeKey(const TclObject& value) {
    return afs::kindKeyOf(value, &getAFSKindKey);
}

uint64_t ChildFinder::computeORKey(const TclObject& values) {
    return afs::kindKeyOfList(values, &getAFSKindKey);
}

String ChildFinder::computeName(const TclObject& element) { return afs::elementName(element); }

// ---- ChildrenFinderWithWildcards ------------------------------------------------

ChildrenFinderWithWildcards::ChildrenFinderWithWildcards(const afs::AFSPathElement& element,
                                                         afs::AFSNodeCollector* next)
    : ChildrenFinderWithWildcards(computeKey(element), computeName(element), next) {}

ChildrenFinderWithWildcards::ChildrenFinderWithWildcards(uint64_t key, const String& name,
                                                         afs::AFSNodeCollector* next)
    : ChildFinder(key, name), CollectorFilter<const afs::AFSNode*>(next), matched(false) {}

bool ChildrenFinderWithWildcards::check(const afs::AFSNode* node) {
    const Handle* handle = node == nullptr ? nullptr : node->getAFSHandle();
    if (handle == nullptr) return false;
    // The test for all kinds comes first so that a handle whose key has no bits set still passes
    // then; the bit test alone would refuse it.
    if (key != kAllKinds && (handle->getHandleAFSKey() & key) == 0) return false;
    if (!handle->matchHandle(*this)) return false;
    matched = true;
    return true;
}

bool ChildrenFinderWithWildcards::matchStrings(const String& pattern, const String& text) const {
    const char* p = pattern.isNull() ? "" : pattern.c_str();
    const char* t = text.isNull() ? "" : text.c_str();
    // Tcl's matcher takes the text first and the pattern second, the reverse of this method's
    // parameters. The last argument 0 keeps the match case sensitive.
    return Tcl_StringCaseMatch(t, p, 0) != 0;
}

// ---- ConcreteChildFinder ----------------------------------------------------------

ConcreteChildFinder::ConcreteChildFinder(const String& name)
    : ChildFinder(kAllKinds, name),
      result(nullptr),
      methodCandidate(nullptr),
      designNodeCandidate(nullptr),
      ambiguous(false) {}

ConcreteChildFinder::ConcreteChildFinder(uint64_t key, const String& name)
    : ConcreteChildFinder(name) {
    // The parameter hides the member of the same name, so the member needs the explicit this. It
    // replaces the all-kinds key set by the constructor delegated to.
    this->key = key;
}

ConcreteChildFinder::ConcreteChildFinder(const afs::AFSConcretePathElement& element)
    : ConcreteChildFinder(computeName(element)) {
    key = computeKey(element);
}

bool ConcreteChildFinder::collect(const afs::AFSNode* node) {
    const Handle* handle = node == nullptr ? nullptr : node->getAFSHandle();
    if (handle == nullptr) return true;
    // The order matters: matchHandle may record a candidate in this finder even when it answers
    // false, so a handle outside the key must not get that far.
    if ((handle->getHandleAFSKey() & key) != 0 && handle->matchHandle(*this)) {
        result = handle;
        return false;
    }
    return true;
}

bool ConcreteChildFinder::matchStrings(const String& pattern, const String& text) const {
    // This has to come before the null test, which would otherwise refuse two null texts.
    if (pattern.c_str() == text.c_str()) return true;
    if (pattern.isNull() || text.isNull()) return false;
    return std::strcmp(pattern.c_str(), text.c_str()) == 0;
}

bool ConcreteChildFinder::reportDesignNodeCandidate(const Handle* handle) {
    if (ambiguous) return false;
    if (designNodeCandidate != nullptr)
        ambiguous = true;
    else
        designNodeCandidate = handle;
    // Answering false lets the walk go on after a secondary match, so that a later child with a
    // matching primary name can still become the result.
    return false;
}

bool ConcreteChildFinder::reportMethodCandidate(const Handle* handle) {
    if (ambiguous) return false;
    // Methods have a slot of their own, so one method beside one design node is not ambiguous; a
    // second method is.
    if (methodCandidate != nullptr)
        ambiguous = true;
    else
        methodCandidate = handle;
    return false;
}

const Handle* ConcreteChildFinder::getResult() const {
    // The exact match is looked at before the ambiguity flag, so two secondary matches met earlier
    // do not hide it.
    if (result != nullptr) return result;
    if (ambiguous) return nullptr;
    return designNodeCandidate != nullptr ? designNodeCandidate : methodCandidate;
}

// ---- LookupNamesProbe -------------------------------------------------------------

LookupNamesProbe::LookupNamesProbe()
    : ChildFinder(kAllKinds, String("")), names(nullptr), opaque(false) {}

bool LookupNamesProbe::readNames(const Handle* handle, std::vector<String>& found) {
    names = &found;
    opaque = false;
    // One probe may serve many handles, so what the previous handle left in the flags has to be
    // cleared first.
    consulted = false;
    const bool answer = handle->matchHandle(*this);
    // The caller's vector is borrowed for the duration of the call; a comparison made outside it
    // finds null and marks the probe opaque.
    names = nullptr;
    return !answer && !opaque && !consulted;
}

bool LookupNamesProbe::matchStrings(const String& pattern, const String& text) const {
    // The addresses are compared, not the texts: matchName hands over the finder's own name
    // member, so another address shows that the handle brought a pattern of its own.
    if (&pattern != &name || names == nullptr)
        opaque = true;
    else if (!text.isNull())
        names->push_back(text);
    // The refusal makes a handle that tries its names in turn go on to the next one, so that they
    // are all recorded.
    return false;
}

bool LookupNamesProbe::reportDesignNodeCandidate(const Handle*) {
    opaque = true;
    return false;
}

bool LookupNamesProbe::reportMethodCandidate(const Handle*) {
    opaque = true;
    return false;
}

// ---- The filters ---------------------------------------------------------------------

bool AFSKindFilter::check(const afs::AFSNode* node) {
    const Handle* handle = node == nullptr ? nullptr : node->getAFSHandle();
    // Unlike the wildcard finder, this makes no exception for all kinds: a handle whose key has no
    // bits set is refused under every key.
    return handle != nullptr && (handle->getHandleAFSKey() & key) != 0;
}

AFSNameFilter::AFSNameFilter(afs::AFSNodeCollector* next, const TclObject& patterns)
    : ChildrenFinderWithWildcards(kAllKinds, String(""), next), patterns(patterns) {}

bool AFSNameFilter::check(const afs::AFSNode* node) {
    int count = patterns.getElementCount();
    if (count == 0) return true;
    for (int i = 0; i < count; ++i) {
        // The inherited name is overwritten for each try, since the base check compares through
        // it. With patterns "a*" and "b*", a node named b1 fails the first round and passes in the
        // second.
        name = String(patterns.getElement(i).getString());
        // The class must be named here; a plain call to check would be dispatched back to this
        // method and recurse without end.
        if (ChildrenFinderWithWildcards::check(node)) return true;
    }
    return false;
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
