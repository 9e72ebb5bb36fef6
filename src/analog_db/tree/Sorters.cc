// The orders of the summary and report tables (see Sorters.h).
#include "analog_db/tree/Sorters.h"

#include <atomic>
#include <cstring>

#include "analog_db/AnalogDatabase.h"
#include "dynamic_tree/NodeObject.h"
#include "object/Object.h"
#include "utl/OneTime.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace tree {

using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

// The sorter `make` gives, made on the first call and held for the life of
// the process.
template <class T, class Make>
T* keepOnce(std::atomic<uint32_t>& state, ObjRef<T>*& holder, Make make) {
    // The holder is a heap-allocated ObjRef that nothing here deletes, so its reference to the
    // sorter stays until the process ends. Later calls find the state set and return the same
    // object.
    _jyx_telva_utl::impl::createOnce(state, holder, [&] { return new ObjRef<T>(make()); });
    return *holder;
}

}  // namespace

// The state and holder are local statics, so each sorter class has its own pair. The lambda is
// written inside the member function because the constructor is not public and keepOnce could not
// call it.
SocketSorter* SocketSorter::singleton() {
    static std::atomic<uint32_t> state{0};
    static ObjRef<SocketSorter>* holder = nullptr;
    return keepOnce(state, holder, [] { return new SocketSorter; });
}

SocketSummarySorter* SocketSummarySorter::singleton() {
    static std::atomic<uint32_t> state{0};
    static ObjRef<SocketSummarySorter>* holder = nullptr;
    return keepOnce(state, holder, [] { return new SocketSummarySorter; });
}

AttributeSorter* AttributeSorter::singleton() {
    static std::atomic<uint32_t> state{0};
    static ObjRef<AttributeSorter>* holder = nullptr;
    return keepOnce(state, holder, [] { return new AttributeSorter; });
}

PowerSorter* PowerSorter::singleton() {
    static std::atomic<uint32_t> state{0};
    static ObjRef<PowerSorter>* holder = nullptr;
    return keepOnce(state, holder, [] { return new PowerSorter; });
}

// Takes the first token that reads as a number: "(A) 3.5\n(B) 7" is cut into ")", "3.5" and more,
// ")" is passed over and 3.5 is the result. When no token reads, `number` keeps the caller's
// value, so the return value has to be tested first.
bool GenericSorter::getNumber(const TclObject& value, long double& number) {
    _jyx_telva_utl::StringTokenizer tokens(value.getString(""), " \t\n\r(ABC");
    for (char* token = tokens.nextToken(); token != nullptr; token = tokens.nextToken()) {
        TclObject word(token);
        // The default doubles as the failure mark. A token that gives -123 is read again with
        // another default, and only one that follows the default both times is skipped.
        long double read = word.getLDouble(-123);
        // A real -123 reads as itself with any default.
        if (read == -123 && word.getLDouble(-345) == -345) continue;
        number = read;
        return true;
    }
    return false;
}

int32_t GenericSorter::doCompareNodes(NodeObject* left, NodeObject* right, const char* column) {
    long double a = 0, b = 0;
    bool hasA = getNumber(left->getNodeData(column), a);
    bool hasB = getNumber(right->getNodeData(column), b);
    // A negative result puts the left row first, so 12 against 3.5 gives -1. The cases below need
    // exactly one number: a row with a number, even a negative one, precedes an empty cell.
    if (hasA && hasB) return a > b ? -1 : b > a ? 1 : 0;
    if (hasA) return -1;
    if (hasB) return 1;
    return 0;
}

namespace {

// The label's name: a row of both runs is labelled "(A) name\n(B) name",
// its name starts after the first run letter.
const char* nameOf(const String& label) {
    const char* text = label.isNull() ? "" : label.c_str();
    // The tests run left to right and stop at the terminator, so a short label is never read past
    // its end. The result points into the label's own text, which must outlive it.
    if (text[0] == '(' && text[1] != '\0' && text[2] == ')' && text[3] == ' ') return text + 4;
    return text;
}

}  // namespace

// A row is backward only if it also has an arrow; a plain row whose name starts with "Backward"
// stays among the plain ones.
int32_t GenericSorter::putMonitorsLast(NodeObject* left, NodeObject* right) {
    String first = left->getLabel(), second = right->getLabel();
    bool firstMonitor = hasArrow(first), secondMonitor = hasArrow(second);
    bool firstBackward =
        firstMonitor && _jyx_telva_utl::StringUtilities::startsWith(nameOf(first), "Backward");
    bool secondBackward =
        secondMonitor && _jyx_telva_utl::StringUtilities::startsWith(nameOf(second), "Backward");
    if (firstBackward) return secondBackward ? 0 : 1;
    if (secondBackward) return -1;
    // Backward rows are settled above, so only plain rows and other monitors reach this test.
    if (firstMonitor == secondMonitor) return 0;
    return firstMonitor ? 1 : -1;
}

int32_t SocketSorter::compareNodes(NodeObject* left, NodeObject* right) {
    return doCompareNodes(left, right, "throughput_trans");
}

int32_t SocketSummarySorter::compareNodes(NodeObject* left, NodeObject* right) {
    // The group decides first, so a monitor with the largest throughput still stays below every
    // plain row.
    int32_t order = putMonitorsLast(left, right);
    return order != 0 ? order : doCompareNodes(left, right, "throughput_trans");
}

int32_t AttributeSorter::compareNodes(NodeObject* left, NodeObject* right) {
    return doCompareNodes(left, right, "attr_avg");
}

int32_t PowerSorter::compareNodes(NodeObject* left, NodeObject* right) {
    return doCompareNodes(left, right, "overall_power");
}

int32_t ColumnNameSorter::compareNodes(NodeObject* left, NodeObject* right) {
    const char* key = column.isNull() ? "" : column.c_str();
    long double a = 0, b = 0;
    // Both cells must have a number here: 2 against 5 gives -1. Otherwise control falls through to
    // doCompareNodes, which keeps rows without a number last; merely negating its result would
    // bring them to the top.
    if (smallestFirst && getNumber(left->getNodeData(key), a) &&
        getNumber(right->getNodeData(key), b))
        return a < b ? -1 : b < a ? 1 : 0;
    return doCompareNodes(left, right, key);
}

int32_t ColumnNameSummarySorter::compareNodes(NodeObject* left, NodeObject* right) {
    int32_t order = putMonitorsLast(left, right);
    // Only the order within a group follows `smallestFirst`; monitors stay last in either
    // direction.
    return order != 0 ? order : ColumnNameSorter::compareNodes(left, right);
}

}  // namespace tree
}  // namespace analog_db
}  // namespace _jyx_telva_v2
