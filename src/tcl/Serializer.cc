#include "tcl/Serializer.h"

#include <typeinfo>

namespace _jyx_telva_tcl {
namespace utl {

using _jyx_telva_utl::String;

// ---- Serializer ---------------------------------------------------------------

Serializer::Serializer(const OutStringsCache& cache)
    : identities(new Identities()), ownsIdentities(true), cache(&cache) {
    result.makeEmptyList();
}

Serializer::Serializer(Serializer& other)
    : identities(other.identities), ownsIdentities(false), cache(other.cache) {
    result.makeEmptyList();
}

Serializer::~Serializer() {
    if (ownsIdentities) delete identities;
}

Serializer& Serializer::operator<<(const Serializable& object) {
    Serializer entry(*this);
    // The most derived object's address: one object is one identity through
    // whichever base it is reached.
    const void* address = dynamic_cast<const void*>(&object);
    auto known = identities->numbers.find(address);
    if (known != identities->numbers.end()) {
        entry.result << known->second;
    } else {
        int code = cache->cacheOutString(String(typeid(object).name()));
        unsigned number = identities->next++;
        identities->numbers[address] = number;
        entry.result << number << (unsigned)code;
        object.serialize(entry);
    }
    result << entry.result;
    return *this;
}

Serializer& Serializer::serialize(const Serializable* object) {
    if (object == nullptr) {
        result << TclObject();
        return *this;
    }
    return *this << *object;
}

// ---- Deserializer --------------------------------------------------------------

Deserializer::Deserializer(const InStringsCache& cache) : cache(&cache) {}

_jyx_telva_utl::StringHashMap<const Deserializer::Template*>& Deserializer::templates() {
    // Lives for the process; templates may be added from static initializers.
    static auto* registry = new _jyx_telva_utl::StringHashMap<const Template*>();
    return *registry;
}

void Deserializer::addTemplate(const String& typeName, const Template* t) {
    templates()[typeName] = t;
}

Serializable* Deserializer::restore(const TclObject& entry) {
    int number = entry.getElement(0).getInteger(0);
    if (number == 0) return nullptr;
    // A reference is the number alone; an entry with fields is rebuilt from
    // them even when its number was used before (a batch that reuses a
    // number means the new object by it from then on, never the old one).
    if (entry.getElementCount() == 1) {
        auto done = rebuilt.find(unsigned(number));
        return done != rebuilt.end() ? done->second : nullptr;
    }
    int code = entry.getElement(1).getInteger(0);
    if (code == 0) return nullptr;
    String typeName = cache->getInString(code);
    if (typeName.isEmpty()) return nullptr;
    auto found = templates().find(typeName);
    if (found == templates().end() || found->second == nullptr) return nullptr;
    // Marked before the fields are read: a reference back to this object
    // (a cycle) rebuilds as null.
    rebuilt[unsigned(number)] = nullptr;
    TclObject fields(entry);
    fields.deleteElements(0, 2);
    Serializable* object = found->second->restore(*this, fields);
    rebuilt[unsigned(number)] = object;
    return object;
}

}  // namespace utl
}  // namespace _jyx_telva_tcl
