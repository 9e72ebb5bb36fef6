/*
 * Decides from a datum's type whether it is a container and builds the matching root handle.
 * classify reads the type name, and for vectors the layout too, and returns a kind; makeRoot turns
 * that kind into a root over the handle class B. makeRoot does not check the kind against the
 * path, so both must belong to the same datum.
 */
#include "systemc/containers/StlContainers.h"

#include <cstring>

#include "systemc/containers/StlBitVectorHandle.h"
#include "systemc/containers/StlDequeHandle.h"
#include "systemc/containers/StlListHandle.h"
#include "systemc/containers/StlVectorHandle.h"
#include "systemc/containers/TlmFifoHandle.h"

namespace _jyx_telva_v2 {
namespace systemc {

StlContainers::Kind StlContainers::classify(const types::LambdaAndType* path) {
    if (path == nullptr) return None;
    types::TypePointer type = path->getTypePointer();
    // Done before the null test and the name lookups, so that they see the updated type.
    type.update();
    if (type.isNull()) return None;
    String name = type.getTypePhysicalName();
    // The names are mangled: "St" stands for std:: and 6 is the length of "vector", so
    // std::vector<int>, "St6vectorIiSaIiEE", matches on its first 9 characters. Both vector forms
    // share this prefix, so the layout decides between them.
    if (!name.isNull() && std::strncmp(name.c_str(), "St6vector", 9) == 0)
        return StlBitVectorStorage::isBitVector(path) ? BitVector : Vector;
    // clang-format off
    static const struct {
        // The length digit makes a prefix cover the whole identifier: "St5stack" does not match a
        // longer name such as "St10stacktrace".
        const char* prefix;
        Kind kind;
    } sequences[] = {{"St5deque", Deque}, {"St4list", List},
                     {"St5stack", Adaptor}, {"St5queue", Adaptor}};
    // clang-format on
    for (const auto& sequence : sequences) {
        if (!name.isNull() &&
            std::strncmp(name.c_str(), sequence.prefix, std::strlen(sequence.prefix)) == 0)
            return sequence.kind;
    }
    // Also reached when the physical name is null. The template name comes without arguments, so
    // it is compared whole and not by prefix.
    String bare = type.getBareTypeTemplateName();
    if (!bare.isNull() && bare == "8tlm_fifo") return TlmFifo;
    return None;
}

namespace {

// TLM FIFO roots exist for members only.
template <class B>
const Handle* makeTlmFifo(const Handle*, const String&, const types::LambdaAndType*) {
    return nullptr;
}
// Keeping this case in a specialization means makeRoot compiles for every B without instantiating
// TlmFifoHandle over the others. It must stay ahead of the makeRoot instantiations below, which
// use it.
template <>
const Handle* makeTlmFifo<FieldHandle>(const Handle* parent, const String& name,
                                       const types::LambdaAndType* path) {
    return new TlmFifoHandle<FieldHandle>(parent, name, path);
}

}  // namespace

template <class B>
const Handle* StlContainers::makeRoot(Kind kind, const Handle* parent, const String& name,
                                      unsigned long index, const types::LambdaAndType* path) {
    // The maker receives both name and index because B decides which one its constructor needs.
    switch (kind) {
        case Vector:
            return StlRootMaker<B>::template make<StlVectorHandle<B>>(parent, name, index, path);
        case BitVector:
            return StlRootMaker<B>::template make<StlBitVectorHandle<B>>(parent, name, index, path);
        case Deque:
            return StlRootMaker<B>::template make<StlDequeHandle<B>>(parent, name, index, path);
        case List:
            return StlRootMaker<B>::template make<StlListHandle<B>>(parent, name, index, path);
        case Adaptor:
            return StlRootMaker<B>::template make<StlDequeAdaptorHandle<B>>(parent, name, index,
                                                                            path);
        case TlmFifo:
            // No index is passed, as a member is identified by its name.
            return makeTlmFifo<B>(parent, name, path);
        // Listed in place of a default label, so a compiler that checks enum switches can report a
        // kind added later.
        case None:
            break;
    }
    return nullptr;
}

// The template's body is in this source file, so other sources can link only against the
// instantiations listed here; a new handle class B needs its own entry.
template const Handle* StlContainers::makeRoot<FieldHandle>(Kind, const Handle*, const String&,
                                                            unsigned long,
                                                            const types::LambdaAndType*);
template const Handle* StlContainers::makeRoot<IndexHandle>(Kind, const Handle*, const String&,
                                                            unsigned long,
                                                            const types::LambdaAndType*);
template const Handle* StlContainers::makeRoot<ParameterHandle>(Kind, const Handle*, const String&,
                                                                unsigned long,
                                                                const types::LambdaAndType*);
template const Handle* StlContainers::makeRoot<VariableHandle>(Kind, const Handle*, const String&,
                                                               unsigned long,
                                                               const types::LambdaAndType*);
template const Handle* StlContainers::makeRoot<ReturnValueHandle>(Kind, const Handle*,
                                                                  const String&, unsigned long,
                                                                  const types::LambdaAndType*);

}  // namespace systemc
}  // namespace _jyx_telva_v2
