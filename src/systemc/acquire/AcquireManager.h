// The acquire manager: the acquisition values (CscValues.h) of the objects a
// simulation session acquires. An acquired object has exactly the members a
// trace of it would record: the manager walks the handle with the trace walk
// (Handle::trace, afs/TraceVisitor.h) through a visitor of its own.
//
//   operation                                  result
//   getCscObjectValue(h)                       h's value tree, or none
//   getPipelineCscObjectValue(socket, pair, stages, filter, withAttributes)
//                                              one stage: the one-stage socket
//                                              value; more (or 0): the array
//                                              of stages
//   getGroupCscObjectValue(description, handles)
//                                              a record of the handles' values
//
// The value of one handle. A traceable scalar gives a non-compound value
// (its descriptor, visible name, value kind and type name); any other
// handle a compound (a record for kind 16) of its members' values, each a
// record component named with the member's simple visible name, the upper
// bound the component count less one. A compound without components is
// dropped; in its place a process gives a leaf of kind 13 (named with the
// simple visible name for a dynamic process), an event a leaf of kind 2, a
// handle that can have traced attributes a leaf of kind 5 with an empty
// type name; anything else nothing.
//
// Socket values. With attributes, the one-stage value is a record (the
// pair's descriptor and type name, the socket's visible name) whose first
// component is the pair's value (named with the pair's simple visible name,
// visible name set to the socket's), followed by the socket's traced object
// attributes that the filter lets through (an empty filter lets all
// through; else the attribute's descriptor must be an element of it). A
// record that gets no attribute is replaced by the pair's plain value.
// Several stages give an array (kind 15) of such records, one per stage
// i, named socket[i]; for i > 0 the stage's values carry the descriptors
// PAIR {@ i} and PAIR {@ i} {a NAME}, made with list operations (a name
// holding blanks or braces stays one element). When stage 0 gets no
// attribute, or without attributes, the socket-only array: the pair's
// value per stage (none when the pair gives no non-compound value).
//
// Ownership: every value returned is new and the caller's; every value
// built and not returned (an attribute the filter refuses, the records
// given up for the socket-only form, the compounds of a walk that throws)
// is deleted here. Errors the handles raise pass through unchanged.
//
// The manager keeps no state; any instance gives the same results.
#ifndef SYSTEMC_ACQUIRE_ACQUIREMANAGER_H
#define SYSTEMC_ACQUIRE_ACQUIREMANAGER_H

#include <vector>

#include "object/Object.h"
#include "systemc/acquire/CscValues.h"
#include "tcl/TclObject.h"

namespace _jyx_telva_v2 {
namespace systemc {

class Handle;
using _jyx_telva_tcl::utl::TclObject;

class AcquireManager : public virtual _jyx_telva_object::DefaultObject {
  public:
    AcquireManager() {}
    ~AcquireManager() override;

    // The value tree of `handle` (see the top), or null.
    csc::CscObjectValue* getCscObjectValue(const Handle* handle) const;
    // The socket's value with its pair (see the top); null when either is
    // missing, or the socket-only form has no value.
    csc::CscObjectValue* getPipelineCscObjectValue(const Handle* socket, const Handle* pair,
                                                   unsigned long stages, const TclObject& filter,
                                                   bool withAttributes) const;
    // The one-stage socket value.
    csc::CscObjectValue* buildSocketWithAttributesCscObjectValue(const Handle* socket,
                                                                 const Handle* pair,
                                                                 const TclObject& filter,
                                                                 bool withAttributes) const;
    // The array of stage records, or the socket-only form.
    csc::CscObjectValue* getPipelineCscObjectValueForSocketWithAttributes(
        const Handle* socket, const Handle* pair, unsigned long stages, const TclObject& filter,
        bool withAttributes) const;
    // The record of stage `stage`: the pair's value, then the attributes.
    csc::CscCompoundValue* buildSocketWithAttributesCscObjectValueForPipeline(
        const Handle* socket, const Handle* pair, unsigned long stage,
        const TclObject& filter) const;
    // The array of the pair's value per stage, or null.
    csc::CscObjectValue* getPipelineCscObjectValueForSocketOnly(const Handle* socket,
                                                                const Handle* pair,
                                                                unsigned long stages) const;
    // A record of the handles' values (null entries skipped): element 0 of
    // `description` its descriptor, element 2 its name and type name ("group"
    // and element 1 of the descriptor when empty); null for a description of
    // 3 elements or fewer.
    csc::CscObjectValue* getGroupCscObjectValue(const TclObject& description,
                                                std::vector<const Handle*>& handles) const;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_ACQUIRE_ACQUIREMANAGER_H
