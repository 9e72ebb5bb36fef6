// The description of one entry of an analysis database's track table: a
// node, a link, an attribute tree or a socket tree, and the descriptions of
// the companion trees that composite writers derive from it.
//
// A description is a small value: copying shares its two strings. Every
// operation is const and never fails; kinds and types that an operation does
// not serve give the zero description (null descriptor, type 0, kind 0, no
// link descriptor).
//
// Variants. The descriptor is a Tcl list in text form (a null, empty or
// malformed text counts as the list without elements). A socket (type 4) and
// a node (type 1) name their direction trees by the direction element and
// "@": {A B} gives {A B READ @}, type 4. An attribute (type 3) names its
// direction trees by the direction element alone: {A B hit_ratio} gives
// {A B hit_ratio READ}, type 3, the same value kind. The inverted variants of
// an attribute are the trees of the negated hit flag: the first element equal
// to "hit_ratio" becomes "miss_ratio" ({A B miss_ratio READ}). A descriptor
// without a "hit_ratio" element but with a "miss_ratio" element names its
// inverted trees by turning its first "miss_ratio" element into "hit_ratio",
// so that the inverted trees of two tracks never share a descriptor; with
// neither element the inverted variant is the direction element alone.
//
// The variants use Tcl lists: the Tcl library must be set up (stubs
// initialised) on the calling thread's process before they are called.
#ifndef ANALOG_DB_FORMAT_TREEDESCRIPTION_H
#define ANALOG_DB_FORMAT_TREEDESCRIPTION_H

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

    // The description of the same track's tree of one direction: "BOTH",
    // "READ" or "WRITE" appended (and "@" after it for nodes and sockets,
    // which give socket trees); the zero description for links and unknown
    // types.
    TreeDescription getBothDescription() const;
    TreeDescription getReadDescription() const;
    TreeDescription getWriteDescription() const;
    // The inverted tree of one direction of an attribute (type 3): see the
    // file comment; the zero description for every other type.
    TreeDescription getBothInvertedDescription() const;
    TreeDescription getReadInvertedDescription() const;
    TreeDescription getWriteInvertedDescription() const;

    // The plain and inverted variants with the direction element `suffix`.
    TreeDescription getDirectionDescription(const char* suffix) const;
    TreeDescription getInvertedDirectionDescription(const char* suffix) const;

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

#endif  // ANALOG_DB_FORMAT_TREEDESCRIPTION_H
