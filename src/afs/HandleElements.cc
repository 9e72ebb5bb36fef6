// Elements, ranges and backward elements of arrays and pointers
// (afs/Handle.h).
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <vector>

#include "afs/Handle.h"
#include "afs/HandleAFSKinds.h"
#include "afs/HandleWithIndex.h"
#include "types/LambdaAndType.h"
#include "types/TypePointer.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_object::ConstObjRef;
using _jyx_telva_object::ConstWeakObjRef;
using _jyx_telva_object::ObjRef;
using types::LambdaAndType;

namespace {

// Every walk over elements makes at most this many; a walk whose indexes
// give no element also stops after this many of them.
const unsigned long kMaxElements = 1024;
// The largest 32-bit index. In setRange an interval whose last index still has this value after
// the array clamp is taken as open-ended, and getLastIndexInRange supplies the real end.
const uint32_t kEndIndex = 4294967295u;

// Makes the name under which getIndex looks for an element, so children have to be named by their
// plain decimal index to be found again by number.
String decimal(unsigned long index) {
    _jyx_telva_utl::StringBuffer text(24);
    text << index;
    return text;
}

// The text of a String, "" for null.
const char* textOf(const String& s) { return s.isNull() ? "" : s.c_str(); }

// The access path of element `index` of `path`: the element of an array,
// else the one a pointer points at; null for neither. The caller holds it.
const LambdaAndType* elementPath(const LambdaAndType* path, unsigned long index) {
    // The array form is tried first and the pointer form only when it gives nothing, so callers
    // need not know the shape of the path.
    const LambdaAndType* element = path->accessIndexElement(index);
    return element != nullptr ? element : path->accessIndexed(int(index));
}

// The number after the first '-' of `text` (0 without one); false when it
// does not read as an element number.
bool backwardIndexOf(const String& text, unsigned long& index) {
    // Text without a dash, such as "end", leaves this 0, meaning the last element. "end-3" gives
    // 3, and "end--1" fails because the number after the first dash is itself negative.
    index = 0;
    const char* dash = std::strchr(textOf(text), '-');
    if (dash == nullptr) return true;
    uint32_t value;
    if (!Handle::readElementNumber(dash + 1, value)) return false;
    index = value;
    return true;
}

// Walks the indexes of a copy of `intervals` in order, the last index of
// each lowered to `hi` for an array, and calls `make` on each (true: an
// element was made). Stops after kMaxElements elements made or kMaxElements
// indexes where nothing was made. Answers the number made.
template <class Make>
unsigned long walkIntervals(std::vector<IndexesPair> intervals, bool array, unsigned long hi,
                            Make make) {
    // Both counts run across all the intervals, not per interval, so together they bound the whole
    // walk even when a pointer's interval has a huge last index.
    unsigned long count = 0, misses = 0;
    for (const IndexesPair& interval : intervals) {
        // With hi 9, an interval 5 to 4294967295 becomes 5 to 9, and one starting at 12 gives no
        // index at all. A pointer has no known upper bound, so its interval is left as it is and
        // the two limits end the walk.
        unsigned long last = array ? std::min<unsigned long>(interval.last, hi) : interval.last;
        for (unsigned long index = interval.first;
             index <= last && count < kMaxElements && misses < kMaxElements; ++index) {
            if (make(index))
                ++count;
            else
                ++misses;
        }
    }
    return count;
}

}  // namespace

// ---- Shape and range -----------------------------------------------------------------

Handle::Shape Handle::getShape() const {
    // Stays neither array nor pointer when there is no access path or the type is null, so callers
    // can test the two flags without checking the path themselves.
    Shape shape;
    const LambdaAndType* path = getAccessPath();
    if (path == nullptr) return shape;
    types::TypePointer type = path->getTypePointer();
    type.update();
    if (type.isNull()) return shape;
    unsigned long lo, hi;
    if (type.getArrayTypeBounds(&lo, &hi)) {
        shape.array = true;
        shape.lo = uint32_t(lo);
        shape.hi = uint32_t(hi);
    } else {
        // Reached only when the type has no array bounds, so a shape is never both array and
        // pointer.
        shape.pointer = type.isAddressTypePointer();
    }
    return shape;
}

// Range changes and child creation run on const handles, yet the access type is part of the
// handle's state; the cast lets them set it.
void Handle::setPointerAccessType(int code) const {
    const_cast<Handle*>(this)->setAccessType(AccessType(code));
}

bool Handle::canHaveRange() const {
    Shape shape = getShape();
    return shape.array || shape.pointer;
}

bool Handle::hasPartialRange() const {
    // A range with neither intervals nor a tail counts as the whole, just like having no range
    // object. A true answer also guarantees that range is not null, which RangeClearIterator
    // relies on.
    return range != nullptr && (!range->getIntervals().empty() || range->getTailLength() != 0);
}

String Handle::getRangeString() const { return range == nullptr ? String() : range->getText(); }

// Takes the range from the context at most once. Without a context the flag stays clear, so a
// later call tries again. An empty, null or "all" text leaves range null but still counts as
// computed.
void Handle::computeRange() const {
    if (flags.rangeComputed) return;
    const HandleContext* context = getHandleContext();
    if (context == nullptr) return;
    String text = context->getHandleRangeString(this);
    flags.rangeComputed = 1;
    if (text.isNull() || *text.c_str() == '\0' || text == "all") return;
    range = new RangeInfo(text);
    context->addHandleWithRange(this);
    if (getShape().pointer) setPointerAccessType(32);
}

// Answers whether the range was changed. The comparison is on the text, so two spellings of the
// same indexes count as a change. "all" is no change when there is no range, but replaces an
// existing one; empty or null text drops the range.
bool Handle::setRange(const String& text) const {
    if (range != nullptr && std::strcmp(textOf(range->getText()), textOf(text)) == 0) return false;
    if (range == nullptr && text == "all") return false;
    if (*textOf(text) != '\0') {
        // The reference owns the new object during the call, before and after the handle takes its
        // own reference.
        ObjRef<RangeInfo> parsed(new RangeInfo(text));
        setRange(parsed);
        return true;
    }
    if (range == nullptr) return false;
    // The cast selects the RangeInfo overload, the one that does the actual change.
    setRange(static_cast<const RangeInfo*>(nullptr));
    return true;
}

// Chooses the element handles that a range change removes: every element
// handle pushed that is not traced and, for a partial range, not in it.
class Handle::RangeClearIterator : public _jyx_telva_utl::OutIterator<const Handle*> {
  public:
    RangeClearIterator(const Handle* handle, bool partial) : handle(handle), partial(partial) {}
    // weakTraverseTree pushes the starting handle and everything that exists below it, so handles
    // that are not elements are passed over here. Traced elements are kept out of the removal even
    // when the new range excludes them.
    void push(const Handle* h) override {
        const HandleWithIndex* element = dynamic_cast<const HandleWithIndex*>(h);
        if (element == nullptr) return;
        if (partial && handle->getRange()->isInRange(element->getElementIndex())) return;
        if (h->isTraced()) return;
        kept.emplace_back(h);
    }
    // Removes the kept handles that are still alive and direct children.
    void removeKept() {
        // Removal waits until the walk is over, so the child lists are not altered while they are
        // being traversed.
        for (const ConstWeakObjRef<Handle>& h : kept) {
            ConstObjRef<Handle> alive(static_cast<const Handle*>(h));
            // Removing an earlier handle may have released this one, so each is checked and then
            // held through its own removal.
            if (alive == nullptr) continue;
            handle->replaceAFSChild(alive, nullptr);
            handle->elementRemoved(alive);
        }
    }

  private:
    const Handle* handle;
    bool partial;
    // Weak references, so that this list does not itself keep alive elements that are being
    // dropped.
    std::vector<ConstWeakObjRef<Handle>> kept;
};

void Handle::removeUntracedChild(const Handle* child) const {
    if (child == nullptr || child->isTraced()) return;
    // The parent's child list may own the last reference; the hold keeps the child alive for
    // elementRemoved.
    ConstObjRef<Handle> hold(child);
    replaceAFSChild(child, nullptr);
    elementRemoved(child);
}

// Hook called after an element has been taken out of the child list; the default does nothing.
void Handle::elementRemoved(const Handle*) const {}

// Reads optional blanks, an optional plus and digits, and ignores what follows: "7abc" gives 7,
// and null or text without digits gives 0. A minus sign or a value above 4294967295 fails and
// leaves number unchanged.
bool Handle::readElementNumber(const char* text, uint32_t& number) {
    const char* p = text == nullptr ? "" : text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p == '-') return false;
    if (*p == '+') ++p;
    uint64_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        value = value * 10 + uint64_t(*p - '0');
        // Testing after each digit keeps value within 32 bits before the next multiplication, so
        // the 64-bit arithmetic cannot overflow.
        if (value > UINT32_MAX) return false;
    }
    number = uint32_t(value);
    return true;
}

// Replaces the range, then removes elements, then creates those to show. The text overload and its
// callers rely on this order: elements are judged against the new range, and traced ones survive.
void Handle::setRange(const RangeInfo* newRange) const {
    const HandleContext* context = getHandleContext();
    ObjRef<RangeInfo> old = range;  // held until the change is done
    if (context != nullptr) {
        // The context is told only when the handle goes from no range to one or back; replacing
        // one range by another leaves its registration alone.
        if (newRange != nullptr && old == nullptr) context->addHandleWithRange(this);
        if (newRange == nullptr && old != nullptr) context->removeHandleWithRange(this);
    }
    // Must precede the removal below, since hasPartialRange and RangeClearIterator read the range
    // from the handle.
    range = const_cast<RangeInfo*>(newRange);
    unsigned long newTail = newRange == nullptr ? 0 : unsigned(newRange->getTailLength());
    unsigned long oldTail = old == nullptr ? 0 : unsigned(old->getTailLength());
    Shape shape = getShape();

    // Removal of the elements no longer shown. Without an old range every
    // element was shown: those outside the new range go as well.
    if (old != nullptr && newTail < oldTail) {
        // The test comes before the decrement, so j runs from oldTail - 1 down to newTail and the
        // unsigned value ends cleanly at 0. Going from a tail of 5 to one of 2 removes offsets 4,
        // 3 and 2 from the end.
        for (unsigned long j = oldTail; j-- > newTail;)
            removeUntracedChild(getBackwardElementByIndex(j));
    } else {
        RangeClearIterator clear(this, hasPartialRange());
        weakTraverseTree(clear);
        clear.removeKept();
    }

    // Creation of the elements shown.
    if (newRange != nullptr) {
        if (newTail != 0) {
            // Counting from the end needs a known last index, which a pointer does not have.
            if (shape.pointer) return;
            unsigned long n = std::min(newTail, kMaxElements);
            if (shape.array) n = std::min(n, shape.hi + 1);
            for (unsigned long k = 0; k < n; ++k) getOrCreateBackwardElementByIndex(k);
            return;
        }
        // Every index counts, whether or not an element was made.
        unsigned long count = 0;
        std::vector<IndexesPair> intervals = newRange->getIntervals();
        for (const IndexesPair& interval : intervals) {
            unsigned long first = interval.first, last = interval.last;
            if (shape.array) last = std::min(last, shape.hi);
            if (last == kEndIndex) {
                // An answer of -1 means no end is known, and only the first index is made. For an
                // interval starting at 3, an end of 7 gives 3 to 7, while an end of 1 skips the
                // interval.
                int32_t end = getLastIndexInRange();
                if (end == -1)
                    last = first;
                else if (static_cast<unsigned long>(end) < first)
                    continue;
                else
                    last = static_cast<unsigned long>(end);
            }
            for (unsigned long index = first; index <= last && count < kMaxElements;
                 ++index, ++count)
                getOrCreateElementByIndex(index);
        }
        // When no interval yielded an index, control falls through to the default treatment below,
        // as if there were no range.
        if (count > 0) {
            if (shape.pointer) setPointerAccessType(32);
            return;
        }
    }

    // No range, or a range that made nothing.
    if (shape.array) {
        // An array without a usable range gets at least its element 0 back after the removal
        // above.
        getOrCreateElementByIndex(0);
    } else if (shape.pointer) {
        // The access path cannot be null here: getShape sets pointer only after finding one.
        types::TypePointer type = getAccessPath()->getTypePointer();
        setPointerAccessType(type.isStringTypePointer() ? 17 : 19);
    }
}

// ---- Element children -----------------------------------------------------------------

void Handle::createIndexChildren() const {
    const LambdaAndType* path = getAccessPath();
    Shape shape = getShape();
    if (path == nullptr || !(shape.array || shape.pointer)) return;
    // The stored range is fetched here, on first need, because it decides which elements are made.
    if (range == nullptr) computeRange();
    if (range == nullptr || (range->getIntervals().empty() && range->getTailLength() == 0)) {
        // Without a range the extent of a pointer is unknown, so it gets no element children.
        if (shape.pointer) return;
        unsigned long hi = std::min(shape.hi, kMaxElements);
        for (unsigned long index = shape.lo; index <= hi; ++index) {
            ConstObjRef<LambdaAndType> element(path->accessIndexElement(index));
            if (element != nullptr) createIndexChild(element, index);
        }
        return;
    }
    unsigned long tail = unsigned(range->getTailLength());
    if (tail == 0) {
        unsigned long count =
            walkIntervals(range->getIntervals(), shape.array, shape.hi, [&](unsigned long index) {
                // Holds the path until the handle for it has been made.
                ConstObjRef<LambdaAndType> element(elementPath(path, index));
                const Handle* made =
                    element == nullptr ? nullptr : createAppropriateIndexHandle(index, element);
                // createAFSChildren calls this method while children are being made, so they are
                // appended directly; addChild would first ask for the child list to be made and
                // filled.
                if (made != nullptr) addAFSChild(made);
                return made != nullptr;
            });
        // The access type follows the result: a range that produced no element puts the pointer in
        // the same state setRange gives a non-string pointer without one.
        if (shape.pointer) setPointerAccessType(count > 0 ? 32 : 19);
        return;
    }
    if (shape.pointer) return;
    // The last elements, the last first; never below the array's first.
    unsigned long n = std::min(std::min(tail, kMaxElements), shape.hi - shape.lo + 1);
    // With bounds 0 to 9 and a tail of 3 this makes 9, 8 and 7.
    for (unsigned long i = 0; i < n; ++i) {
        ConstObjRef<LambdaAndType> element(path->accessIndexElement(shape.hi - i));
        if (element != nullptr) createIndexChild(element, shape.hi - i);
    }
}

void Handle::createIndexChild(const LambdaAndType* path, unsigned long index) const {
    if (path == nullptr) return;
    const Handle* made = createAppropriateIndexHandle(index, path);
    if (made != nullptr) addAFSChild(made);
}

// By default a handle makes no elements; the walks then count every index as a miss and stop at
// the limit.
const Handle* Handle::createAppropriateIndexHandle(unsigned long, const LambdaAndType*) const {
    return nullptr;
}

const Handle* Handle::createIndexHandle(unsigned long, const LambdaAndType*) const {
    return nullptr;
}

bool Handle::getOrCreateElementsInRange(const String& text,
                                        afs::AFSNodeCollector& collector) const {
    // This range serves the one request only; the handle's own range and its registration are not
    // touched.
    ObjRef<RangeInfo> parsed(new RangeInfo(text));
    Shape shape = getShape();
    bool answer = true;
    // A collector that said stop gets nothing more; the elements are still
    // made, as the range asks.
    auto give = [&](const Handle* element) {
        if (answer) answer = collector.collect(element);
    };
    // Intervals are delivered in ascending order within each interval, a tail from the last
    // element backwards.
    unsigned long tail = unsigned(parsed->getTailLength());
    if (tail == 0) {
        unsigned long count =
            walkIntervals(parsed->getIntervals(), shape.array, shape.hi, [&](unsigned long index) {
                const Handle* element = getOrCreateElementByIndex(index);
                if (element != nullptr) give(element);
                return element != nullptr;
            });
        if (count > 0 && shape.pointer) setPointerAccessType(32);
        return answer;
    }
    if (shape.pointer) return answer;
    unsigned long n = std::min(tail, kMaxElements);
    if (shape.array) n = std::min(n, shape.hi + 1);
    for (unsigned long k = 0; k < n; ++k) {
        const Handle* element = getOrCreateBackwardElementByIndex(k);
        if (element != nullptr) give(element);
    }
    return answer;
}

// ---- Elements by index ---------------------------------------------------------------------

const Handle* Handle::getElementByIndex(unsigned long index) const {
    return getIndex(decimal(index));
}

// Looks for an existing child first, so repeated calls do not add a second element of the same
// index. Null means there is no access path, no element at that index, or no handle made for it.
const Handle* Handle::getOrCreateElementByIndex(unsigned long index) const {
    const Handle* existing = getIndex(decimal(index));
    if (existing != nullptr) return existing;
    const LambdaAndType* path = getAccessPath();
    if (path == nullptr) return nullptr;
    ConstObjRef<LambdaAndType> element(elementPath(path, index));
    if (element == nullptr) return nullptr;
    const Handle* made = createAppropriateIndexHandle(index, element);
    // addChild, unlike addAFSChild alone, first makes sure that a live child list exists, since
    // this can be called at any time.
    if (made != nullptr) addChild(made);
    return made;
}

// The path searches come here when no existing child matched. They set creatingChild around the
// call, so a nested search by name does not start another creation.
const Handle* Handle::getOrCreateHandleForIndexKey(const String& key) const {
    return getOrCreateIndex(key);
}

const Handle* Handle::getOrCreateIndex(const String& key) const {
    // A key starting with "end" counts backwards: on an array with last index 9, "end" gives
    // element 9 and "end-2" gives element 7. The result is returned only if its key has the index
    // bit.
    if (std::strncmp(textOf(key), "end", 3) == 0) {
        unsigned long n;
        if (!backwardIndexOf(key, n)) return nullptr;
        const Handle* element = getOrCreateBackwardElementByIndex(n);
        bool isIndex = element != nullptr &&
                       (element->getHandleAFSKey() &
                        HandleAFSKinds::getAFSKindKey(HandleAFSKinds::INDEX_AFS_KIND)) != 0;
        return isIndex ? element : nullptr;
    }
    // INT_MIN stands for "not an integer", so a key that does not read as a number makes nothing.
    int index = TclObject(textOf(key)).getInteger(INT_MIN);
    if (index == INT_MIN) return nullptr;
    const Handle* existing = getIndex(key);
    if (existing != nullptr) return existing;
    const LambdaAndType* path = getAccessPath();
    if (path == nullptr) return nullptr;
    ConstObjRef<LambdaAndType> element(path->accessIndexElement(static_cast<unsigned long>(index)));
    if (element == nullptr) return nullptr;
    // An explicit key uses createIndexHandle, whereas the range walks and
    // getOrCreateElementByIndex use createAppropriateIndexHandle; a subclass can treat the two
    // differently.
    const Handle* made = createIndexHandle(static_cast<unsigned long>(index), element);
    if (made != nullptr) addChild(made);
    return made;
}

unsigned long Handle::parseBackwardElementIndex(const String& text) {
    unsigned long index;
    // Unreadable text gives 0, the same as plain "end"; getOrCreateBackwardElement answers null
    // for it instead.
    return backwardIndexOf(text, index) ? index : 0;
}

const Handle* Handle::getOrCreateBackwardElement(const String& text) const {
    unsigned long index;
    return backwardIndexOf(text, index) ? getOrCreateBackwardElementByIndex(index) : nullptr;
}

const Handle* Handle::getBackwardElementByIndex(unsigned long n) const {
    Shape shape = getShape();
    // Only finds, never creates, which is why the removal in setRange uses it. The check of hi
    // against n prevents unsigned wrap-around: with hi 9, n = 9 gives element 0 and n = 10 gives
    // null.
    return shape.array && shape.hi >= n ? getElementByIndex(shape.hi - n) : nullptr;
}

const Handle* Handle::getOrCreateBackwardElementByIndex(unsigned long n) const {
    Shape shape = getShape();
    return shape.array && shape.hi >= n ? getOrCreateElementByIndex(shape.hi - n) : nullptr;
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
