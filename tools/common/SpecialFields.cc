/*
 * Makes watches of values that are no plain member: the sizes of standard containers, single bits
 * of a bit vector, payload data and memory. A name is turned into a kind, the kind's member paths
 * are looked up in the object's type, and the expressions found go into a SpecialFields, from
 * which an access creator and then the watch are made. The order of the expressions in
 * SpecialFields::fields ties the two halves together: the creator side takes them by index without
 * a check. It must therefore be given the same kind that the lookup succeeded with.
 */
#include "common/SpecialFields.h"

#include <initializer_list>

#include "access/SpecialAccessCreator.h"
#include "object/Object.h"

namespace _jyx_telva_v2 {
namespace tools {

using _jyx_telva_object::ConstObjRef;
using types::LambdaAndType;
namespace w = access::watch;

namespace {

// A new kind needs a row here to be reachable by name, and a case in both switches below.
const struct {
    const char* name;
    Special kind;
} kNames[] = {{"list-size", Special::listSize},
              {"deque-size", Special::dequeSize},
              {"vector-size", Special::vectorSize},
              {"bits-size", Special::bitsSize},
              {"bit", Special::bit},
              {"bit-back", Special::bitBack},
              {"payload", Special::payload},
              {"memory", Special::memory}};

// The path along the dotted member names, or null (with the reason) at the
// first one the type lacks.
ConstObjRef<LambdaAndType> member(const LambdaAndType* object, const std::string& names,
                                  std::string* why) {
    // For "_M_impl._M_node" the first turn takes "_M_impl" (dot at 7) and the second "_M_node"
    // (dot set to the length, 15). Then `from` is 16, past the end, and the loop stops.
    ConstObjRef<LambdaAndType> path(object);
    size_t from = 0;
    while (path != nullptr && from <= names.size()) {
        size_t dot = names.find('.', from);
        if (dot == std::string::npos) dot = names.size();
        const std::string name = names.substr(from, dot - from);
        path = path->accessField(name.c_str());
        // The reason gives the path up to and including the missing name, which shows how far the
        // walk came.
        if (path == nullptr) *why = "no member " + names.substr(0, dot);
        from = dot + 1;
    }
    return path;
}

// The members' expressions appended to `out`; false when one is missing.
bool members(const LambdaAndType* object, std::initializer_list<const char*> names,
             SpecialFields* out, std::string* why) {
    // Stops at the first missing member, which leaves the earlier expressions in `out`; after
    // false its contents are not to be used.
    for (const char* name : names) {
        ConstObjRef<LambdaAndType> path = member(object, name, why);
        if (path == nullptr) return false;
        out->fields.push_back(lambda::LambdaRef(path->getLambda()));
    }
    return true;
}

// The size of what the pointer member points to; 0 when unknown.
uint32_t targetSize(const LambdaAndType* object, const char* pointer, std::string* why) {
    ConstObjRef<LambdaAndType> path = member(object, pointer, why);
    if (path == nullptr) return 0;
    // The pointer's own size would be that of an address, so its type is dereferenced first.
    return path->getTypePointer().dereferenceAddressTypePointer().getTypeSize();
}

}  // namespace

// Needs an exact match. On false `*kind` is left as it was.
bool specialKind(const std::string& name, Special* kind) {
    for (const auto& entry : kNames) {
        if (name == entry.name) {
            *kind = entry.kind;
            return true;
        }
    }
    return false;
}

// Clears `out` first, so one object can serve several lookups. The order in which each case lists
// its members is the order createSpecialCreator indexes them in.
bool findSpecialFields(Special kind, const LambdaAndType* object, SpecialFields* out,
                       std::string* why) {
    *out = SpecialFields();
    switch (kind) {
        case Special::listSize:
            return members(object, {"_M_impl._M_node"}, out, why);
        case Special::dequeSize:
            // `_M_cur` points to an element, whereas `_M_node` points into the deque's table of
            // buffers and would give the size of a pointer.
            out->elementSize = targetSize(object, "_M_impl._M_start._M_cur", why);
            // An element size of 0 ends the lookup here. The six fields become f[0] to f[5]: node,
            // last and cur of the start, then node, cur and first of the finish.
            return out->elementSize != 0 &&
                   members(object,
                           {"_M_impl._M_start._M_node", "_M_impl._M_start._M_last",
                            "_M_impl._M_start._M_cur", "_M_impl._M_finish._M_node",
                            "_M_impl._M_finish._M_cur", "_M_impl._M_finish._M_first"},
                           out, why);
        case Special::vectorSize:
            out->elementSize = targetSize(object, "_M_impl._M_start", why);
            return out->elementSize != 0 &&
                   members(object, {"_M_impl._M_start", "_M_impl._M_finish"}, out, why);
        case Special::bitsSize:
        case Special::bit:
        case Special::bitBack:
            // In a vector<bool> a position is a word and a bit offset within it, so both ends take
            // four fields. The size and the single bits need the same ones.
            return members(object,
                           {"_M_impl._M_start._M_p", "_M_impl._M_finish",
                            "_M_impl._M_start._M_offset", "_M_impl._M_finish._M_offset"},
                           out, why);
        case Special::payload:
            return members(object, {"m_data", "m_length"}, out, why);
        case Special::memory: {
            ConstObjRef<LambdaAndType> data = member(object, "m_data", why);
            if (data == nullptr) return false;
            // The creator for memory gets the expression of what `m_data` points to, while the
            // payload case passes the pointer member itself.
            ConstObjRef<LambdaAndType> first(data->accessAddressed());
            if (first == nullptr) {
                *why = "m_data is no pointer";
                return false;
            }
            ConstObjRef<LambdaAndType> length = member(object, "m_length", why);
            if (length == nullptr) return false;
            out->fields.push_back(lambda::LambdaRef(first->getLambda()));
            out->fields.push_back(lambda::LambdaRef(length->getLambda()));
            // Only this kind fills lengthSize; the type of `m_length` decides it.
            out->lengthSize = length->getTypePointer().getTypeSize();
            return true;
        }
    }
    // Each case returns, so only a value without a case gets here.
    return false;
}

// The caller owns the new object. `number` matters only to the bit, payload and memory kinds; the
// size kinds ignore it.
systemc::AccessCreator* createSpecialCreator(Special kind, const SpecialFields& s,
                                             const access::trace::TraceableWatchable* handle,
                                             uint32_t number) {
    const std::vector<lambda::LambdaRef>& f = s.fields;
    switch (kind) {
        case Special::listSize:
            return new systemc::StlListSizeAccessCreator(handle, f[0]);
        case Special::dequeSize:
            return new systemc::StlDequeSizeAccessCreator(handle, f[0], f[1], f[2], f[3], f[4],
                                                          f[5], s.elementSize);
        case Special::vectorSize:
            return new systemc::StlVectorSizeAccessCreator(handle, f[0], f[1], s.elementSize);
        case Special::bitsSize:
            return new systemc::StlBitVectorSizeAccessCreator(handle, f[0], f[1], f[2], f[3]);
        case Special::bit:
        case Special::bitBack:
            // The two bit kinds differ only in the last argument, which tells the creator that the
            // bit was asked for as "bit-back".
            return new systemc::StlBitVectorElementAccessCreator(handle, f[0], f[1], f[2], f[3],
                                                                 number, kind == Special::bitBack);
        case Special::payload:
            return new systemc::PayloadDataAccessCreator(handle, f[0], f[1], number);
        case Special::memory:
            return new systemc::MemoryAccessCreator(handle, f[0], f[1], s.lengthSize, number);
    }
    return nullptr;
}

w::Watch* createSpecialWatch(Special kind, const SpecialFields& fields, char radix,
                             uint32_t number) {
    // There is no traced handle, hence the null. The reference holds the creator just for this
    // call and lets go of it once the watch is made.
    const _jyx_telva_object::ObjRef<systemc::AccessCreator> creator(
        createSpecialCreator(kind, fields, nullptr, number));
    return creator->createWatch(radix);
}

}  // namespace tools
}  // namespace _jyx_telva_v2
