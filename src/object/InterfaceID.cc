// Interface identifiers and their registry.
#include "object/InterfaceID.h"

namespace _jyx_telva_object {

int32_t InterfaceID::getID() const {
    if (number >= 0) return number;
    return InterfaceIDManager::singleton().addInterfaceID(this);
}

InterfaceIDManager& InterfaceIDManager::singleton() {
    static InterfaceIDManager manager;
    return manager;
}

int32_t InterfaceIDManager::addInterfaceID(const InterfaceID* id) {
    // Returning the existing number keeps an identifier passed in twice to one registry entry.
    if (id->number >= 0) return id->number;
    registered.push_back(id);
    // The entry is already appended, so with two registered before it, size is 3 and the number 2.
    id->number = int32_t(registered.size() - 1);
    return id->number;
}

const InterfaceID* InterfaceIDManager::getInterfaceID(int32_t number) const {
    // The -1 of an unnumbered identifier also ends here.
    if (number < 0 || std::size_t(number) >= registered.size()) return nullptr;
    return registered[std::size_t(number)];
}

}  // namespace _jyx_telva_object
