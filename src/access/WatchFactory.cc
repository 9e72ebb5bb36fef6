// The factory of every kind of watch and the registration of every kind's
// rebuilder.
#include "access/WatchFactory.h"

#include <cstring>
#include <string>

#include "access/RegisterWatch.h"
#include "access/SpecialWatches.h"
#include "access/Watchable.h"
#include "lambda/LambdaTemplates.h"
#include "object/Object.h"
#include "types/CppTypeName.h"

namespace _jyx_telva_v2 {
namespace access {
namespace watch {

using _jyx_telva_utl::String;

void registerWatchTemplates() {
    lambda::registerLambdaTemplates();
    registerAccessWatchTemplates();
    registerSpecialWatchTemplates();
    registerRegisterWatchTemplates();
}

namespace {

// Whether the type spelled `type` (types::debuggerTypeName, perhaps quoted)
// is one of SystemC's or TLM's own.
bool librarysOwn(const std::string& type) {
    const size_t start = type.compare(0, 1, "'") == 0 ? 1 : 0;
    for (const char* space : {"sc_core::", "sc_dt::", "tlm::", "tlm_utils::"})
        if (type.compare(start, std::strlen(space), space) == 0) return true;
    return false;
}

// An sc_semaphore's count (its m_value, in the radix) and an sc_mutex's
// owner (MutexOwnerWatch: m_owner and, through it, the process's name), of
// the classes themselves or of a class of the program's derived from them;
// null for anything else.
Watch* synchronisationWatch(const types::LambdaAndType* path, char radix) {
    using Path = _jyx_telva_object::ConstObjRef<types::LambdaAndType>;
    const Path semaphore(path->accessClassInHierarchy("12sc_semaphore"));
    if (semaphore) {
        const Path value(semaphore->accessField("m_value"));
        if (!value || value->getLambda() == nullptr) return nullptr;
        return createWatch(value, Accessible::classify(value->getTypePointer()), radix);
    }
    const Path mutex(path->accessClassInHierarchy("8sc_mutex"));
    if (!mutex) return nullptr;
    const Path owner(mutex->accessField("m_owner"));
    const Path process(owner ? owner->accessAddressed() : nullptr);
    const Path text(process ? process->accessField("m_name") : nullptr);
    const Path plus(text ? text->accessField("_M_dataplus") : nullptr);
    const Path chars(plus ? plus->accessField("_M_p") : nullptr);
    if (!owner || !chars || owner->getLambda() == nullptr || chars->getLambda() == nullptr)
        return nullptr;
    return new MutexOwnerWatch(owner->getLambda(), chars->getLambda());
}

}  // namespace

Watch* createWatch(const types::LambdaAndType* path, Accessible::AccessType code, char radix) {
    if (path == nullptr) return nullptr;
    const lambda::Lambda* lambda = path->getLambda();
    if (lambda == nullptr) return nullptr;
    switch (code) {
        case 44:
        case 45:
        case 46: {
            // SystemC's fixed-point types: as gdb prints them (their
            // representation; a trace records their decimal value).
            const std::string type = types::debuggerTypeName(path->getTypePointer());
            if (type.empty()) return nullptr;
            return new AggregateWatch(lambda, String(type.c_str()), radix);
        }
        case 32:
        case 33:
        case 34: {
            // An array, a structure or a union of the program's data: the
            // debugger prints it. A SystemC object (a module, a channel, a
            // port, a socket) and the library's own classes have no value
            // text: their rows are their parts; a mutex and a semaphore
            // show what they hold.
            if (code != 32) {
                if (Watch* held = synchronisationWatch(path, radix)) return held;
                const _jyx_telva_object::ConstObjRef<types::LambdaAndType> object(
                    path->accessClassInHierarchy("9sc_object"));
                if (object) return nullptr;
            }
            // The type as the debugger's expressions spell it: a class by
            // its mangled name demangled ("std::vector<int,
            // std::allocator<int> >", where the types database's visible
            // name is "vector<int>"), an array as its element's spelling and
            // its length ("unsigned int [16]").
            const std::string type = types::debuggerTypeName(path->getTypePointer());
            if (type.empty() || librarysOwn(type)) return nullptr;
            return new AggregateWatch(lambda, String(type.c_str()), radix);
        }
        default:
            return createAccessWatch(path, code, radix);
    }
}

Watch* createWatch(const types::LambdaAndType* path, char radix) {
    if (path == nullptr) return nullptr;
    return createWatch(path, Accessible::classify(path->getTypePointer()), radix);
}

}  // namespace watch

namespace watchable {

watch::Watch* Watchable::createWatch(char radix) const {
    return watch::createWatch(getAccessPath(), getAccessType(), radix);
}

Watchable::~Watchable() {}

}  // namespace watchable

}  // namespace access
}  // namespace _jyx_telva_v2
