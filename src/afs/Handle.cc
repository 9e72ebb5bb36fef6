// Names, descriptors and paths of handles (afs/Handle.h).
#include "afs/Handle.h"

#include "utl/StringBuffer.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_utl::OutputStream;
using _jyx_telva_utl::StringBuffer;

const Handle* Handle::getParentHandle() const {
    const afs::AFSNode* parent = getAFSParent();
    return parent == nullptr ? nullptr : parent->getAFSHandle();
}

namespace {

// Whether `handle` lies below the top-most handle of its chain: its parent
// is a handle.
bool belowTop(const Handle* handle) {
    return handle != nullptr && handle->getParentHandle() != nullptr;
}

}  // namespace

String Handle::getVisibleName() const {
    StringBuffer text(80);
    printVisibleName(text);
    return text;
}

String Handle::getHandleAFSCanonicalName() const { return getSimpleVisibleName(); }

String Handle::getSimpleSystemCName() const { return getSimpleVisibleName(); }

TclObject Handle::getHandleDescriptor() const {
    String name = getHandleSerializationName();
    TclObject element;
    element << getHandleSerializationCode() << (name.isNull() ? "" : name.c_str());
    return element;
}

TclObject& Handle::pushDescriptorElements(TclObject& list) const {
    const Handle* parent = getParentHandle();
    if (parent != nullptr) parent->pushDescriptorElements(list);
    list << getHandleDescriptor();
    return list;
}

TclObject& Handle::pushVisibleNameDescriptorElements(TclObject& list) const {
    const Handle* parent = getParentHandle();
    if (belowTop(parent)) parent->pushVisibleNameDescriptorElements(list);
    list << getSimpleVisibleName();
    return list;
}

TclObject Handle::getHandleAFSDescriptor() const {
    TclObject descriptor;
    descriptor << getHandleAFSKind() << getHandleAFSCanonicalName();
    return descriptor;
}

TclObject Handle::getHandleAFSPath() const {
    const Handle* parent = getParentHandle();
    TclObject path;
    if (belowTop(parent))
        path = parent->getHandleAFSPath();
    else
        path.makeEmptyList();
    path << getHandleAFSDescriptor();
    return path;
}

String Handle::getHandleAFSPathString() const {
    char separator = getScPathSeparator();
    TclObject path = getHandleAFSPath();
    StringBuffer text(80);
    int count = path.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject descriptor = path.getElement(i);
        if (i > 0) text << separator;
        const char* kind = descriptor.getElement(0).getString();
        const char* name = descriptor.getElement(1).getString();
        if (*kind != '\0') text << "(" << kind << ")";
        text << name;
    }
    return text;
}

void Handle::printSystemCPath(OutputStream& out) const {
    const Handle* parent = getParentHandle();
    if (belowTop(parent)) {
        parent->printSystemCPath(out);
        out << getScPathSeparator();
    }
    out << getSimpleSystemCName();
}

String Handle::getSystemCPath() const {
    StringBuffer text(80);
    printSystemCPath(text);
    return text;
}

}  // namespace systemc
}  // namespace _jyx_telva_v2

using _jyx_telva_utl::SystemIO;
using _jyx_telva_v2::systemc::Handle;

extern "C" void jyx_telva_print_handle_short(const Handle* handle) {
    if (handle == nullptr) return;
    SystemIO::err() << " SystemCPath: " << handle->getSystemCPath() << "\n";
}

extern "C" void jyx_telva_print_handle_full(const Handle* handle) {
    if (handle == nullptr) return;
    _jyx_telva_utl::OutputStream& err = SystemIO::err();
    err << "Handle: " << long(handle) << "\n";
    err << " Parent: " << long(handle->getParentHandle()) << "\n";
    err << " SystemCPath: " << handle->getSystemCPath() << "\n";
    err << " SimpleVisibleName: " << handle->getSimpleVisibleName() << "\n";
    err << " SimpleSystemCName: " << handle->getSimpleSystemCName() << "\n";
    err << " VisibleName: " << handle->getVisibleName() << "\n";
}
