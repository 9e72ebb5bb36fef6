// The description of one entry of an analysis database's track table: a
// node, a link, an attribute tree or a socket tree.
#ifndef ANALOG_DB_TREEDESCRIPTION_H
#define ANALOG_DB_TREEDESCRIPTION_H

#include <cstdint>

#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace analog_db {

class TreeDescription {
  public:
    // Record types of tree header records.
    static constexpr int32_t kNodeRecord = 1;     // an instance, socket or other named element
    static constexpr int32_t kLinkRecord = 2;     // a name that stands for another descriptor
    static constexpr int32_t kAttributeTree = 3;  // an attribute's values over time
    static constexpr int32_t kSocketTree = 4;     // a socket's transactions over time
    // The node kinds of the two tree records, and the value kind that
    // describes a socket tree.
    static constexpr int32_t kSocketTreeNodeKind = 3;
    static constexpr int32_t kAttributeTreeNodeKind = 4;
    static constexpr int32_t kSocketValueKind = 24;

    // The empty description: null descriptor, type 0.
    TreeDescription() : type(0), kind(0) {}
    TreeDescription(const _jyx_telva_utl::String& descriptor, int32_t type, int32_t kind,
                    const _jyx_telva_utl::String& linkDescriptor = _jyx_telva_utl::String())
        : descriptor(descriptor), type(type), kind(kind), linkDescriptor(linkDescriptor) {}

    // The stored node kind for nodes and links, 4 for an attribute tree, 3
    // for a socket tree, 0 otherwise.
    int32_t getNodeKind() const {
        switch (type) {
            case kNodeRecord:
            case kLinkRecord:
                return kind;
            case kAttributeTree:
                return kAttributeTreeNodeKind;
            case kSocketTree:
                return kSocketTreeNodeKind;
            default:
                return 0;
        }
    }
    // The value kind of an attribute tree, 24 for a socket tree, else 0.
    int32_t getAttributeTypeKind() const {
        return type == kAttributeTree ? kind : type == kSocketTree ? kSocketValueKind : 0;
    }
    // The link descriptor of a link, else the null String.
    _jyx_telva_utl::String getLinkDescriptorString() const {
        return type == kLinkRecord ? linkDescriptor : _jyx_telva_utl::String();
    }

    // The Tcl list that names the track or node.
    _jyx_telva_utl::String descriptor;
    int32_t type;
    // The node kind (types 1 and 2) or the value kind (type 3).
    int32_t kind;
    // Type 2 only: the descriptor the link stands for.
    _jyx_telva_utl::String linkDescriptor;
};

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_TREEDESCRIPTION_H
