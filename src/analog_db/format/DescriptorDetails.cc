/*
 * Builds and takes apart track descriptors as Tcl lists, and converts between a run's name and its
 * database file path. Nothing is kept between calls. The functions that extend a descriptor append
 * to a list from copyAsList, and those that treat socket pairs specially share one test of the
 * last element, so both rules are kept in one place.
 */
#include "analog_db/format/DescriptorDetails.h"

#include <cstring>

#include "shell/Shell.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::ShellUtilities;
using _jyx_telva_utl::String;

namespace {

// The descriptor as a list of its own (a new empty list when it has no
// elements), safe to change.
TclObject copyAsList(const TclObject& descriptor) {
    TclObject list;
    if (descriptor.getElementCount() > 0) list = descriptor;
    if (list.isNull()) list.makeEmptyList();
    return list;
}

// The caller passes the list's own element count, which it has usually fetched already; zero is
// answered before count - 1 could become a negative index.
bool lastElementIsPair(const TclObject& list, int count) {
    if (count == 0) return false;
    TclObject last = list.getElement(count - 1);
    return !last.isNull() && std::strcmp(last.getString(), "@") == 0;
}

}  // namespace

TclObject DescriptorDetails::getChildDescriptor(const TclObject& descriptor,
                                                const TclObject& name) {
    TclObject child = copyAsList(descriptor);
    child << name;
    return child;
}

TclObject DescriptorDetails::getParentDescriptor(const TclObject& descriptor) {
    int count = descriptor.getElementCount();
    // Handling counts of 0 and 1 here also keeps count - 2 below from going negative and wrapping
    // to a huge unsigned index.
    if (count <= 1 || lastElementIsPair(descriptor, count)) {
        TclObject empty;
        empty.makeEmptyList();
        return empty;
    }
    // The last index is inclusive: for "a b c" the count is 3, so the range 0 to 1 gives "a b".
    return descriptor.lrange(0, unsigned(count - 2));
}

String DescriptorDetails::getDescriptorLeaf(const TclObject& descriptor) {
    int count = descriptor.getElementCount();
    if (count == 0) return String();
    // The bare element "@" would be the same leaf for every socket pair, so the whole text is
    // returned.
    if (lastElementIsPair(descriptor, count)) return String(descriptor.getString());
    return String(descriptor.getElement(count - 1).getString());
}

String DescriptorDetails::getSimpleName(const TclObject& descriptor) {
    int count = descriptor.getElementCount();
    if (count == 0) return String();
    TclObject last = descriptor.getElement(count - 1);
    if (last.isEmpty()) return String("");
    // A last element that is no list names itself.
    if (last.getElementCount() == 0) return String(last.getString());
    return String(last.getElement(0).getString());
}

bool DescriptorDetails::isSocketPairDescriptor(const String& descriptor) {
    if (descriptor.isEmpty()) return false;
    TclObject list(descriptor);
    return lastElementIsPair(list, list.getElementCount());
}

// An "@" already at the end is not looked for, so a second call appends another one. Text without
// elements gives just "@".
String DescriptorDetails::makeSocketPairDescriptor(const String& descriptor) {
    TclObject pair = copyAsList(TclObject(descriptor));
    pair << "@";
    return String(pair.getString());
}

// "a b c" gives "a b T". A single element or a socket pair has an empty parent, so the result is
// "T" alone.
TclObject DescriptorDetails::getTSibling(const TclObject& descriptor) {
    return getChildDescriptor(getParentDescriptor(descriptor), TclObject("T"));
}

TclObject DescriptorDetails::getBothDescriptor(const TclObject& descriptor) {
    return getChildDescriptor(descriptor, TclObject("BOTH"));
}

String DescriptorDetails::getAnalogDatabaseFileNameByDatabaseSpecification(
    const char* specification) {
    if (specification == nullptr) return String();
    // The answer depends on the file system at the time of the call: the same name maps
    // differently once its directory exists.
    if (!_jyx_telva_shell::Shell::isDirectory(specification)) return String(specification);
    _jyx_telva_utl::StringBuffer path(80);
    path << specification;
    path.chainPathElement(kDatabaseFileName);
    return String(path.makeString());
}

String DescriptorDetails::getAnalogDatabaseSpecificationByDatabaseFileName(const char* path) {
    if (path == nullptr) return String();
    String text(path);
    String last = ShellUtilities::basename(text);
    // Only the text of the path is compared here, with no directory test; the null check must come
    // first because strcmp needs a valid string.
    if (last.isNull() || std::strcmp(last.c_str(), kDatabaseFileName) != 0) return text;
    return ShellUtilities::dirname(text);
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
