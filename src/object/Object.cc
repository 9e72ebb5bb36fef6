// Object headers, their lock operations and the brain-death of an object.
#include "object/Object.h"

#include <cstring>
#include <exception>
#include <new>

#include "object/Finalizer.h"
#include "utl/Debugger.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_object {

Object::Object() : strongCount(0), weakCount(0) { Finalizer::collectObject(this); }

Object::Object(const Object&) : Object() {}

void Object::lockObject() const { strongCount.fetch_add(1); }

void Object::unlockObject() const {
    if (strongCount.fetch_sub(1) == 1) Finalizer::collectObject(const_cast<Object*>(this));
}

Object::~Object() noexcept(false) {
    Finalizer::uncollectObject(this);
    impl::lastDestroyedHeader = this;
}

void Object::weakUnlock() const {
    if (weakCount.fetch_sub(1) == 1 && strongCount.load(std::memory_order_relaxed) <= 0) {
        Finalizer::collectWeakObject(const_cast<Object*>(this));
    }
}

void Object::brainDie() {
    // The header is rewritten after the object's lifetime has ended. Every
    // access from here on goes through `raw`, hidden from the optimiser by the
    // barrier below, so the stores cannot be dropped as dead (the build also
    // uses -fno-lifetime-dse).
    unsigned char* raw = reinterpret_cast<unsigned char*>(this);
    const std::ptrdiff_t strongOffset = reinterpret_cast<unsigned char*>(&strongCount) - raw;
    const std::ptrdiff_t weakOffset = reinterpret_cast<unsigned char*>(&weakCount) - raw;
    unsigned char saved[sizeof(Object)];
    std::memcpy(saved, static_cast<const void*>(raw), sizeof(Object));

    impl::current_deleted_pointer = nullptr;
    impl::current_deleted_size = 0;
    const Object* outerDying = impl::dyingObject;
    impl::dyingObject = this;
    impl::current_operator_delete = impl::collect_operator_delete;
    std::exception_ptr foreign;
    try {
        delete this;  // the deleting destructor of the complete object
    } catch (_jyx_telva_utl::Exception* e) {
        _jyx_telva_utl::StringBuffer text(80);
        e->print(text);
        _jyx_telva_utl::Debugger::userBreakpoint(text.makeString());
    } catch (...) {
        foreign = std::current_exception();
    }
    impl::current_operator_delete = impl::error_operator_delete;
    impl::dyingObject = outerDying;

    __asm__ volatile("" : "+r"(raw) : : "memory");
    // The weak count is taken as the destructors left it: a destructor may
    // drop weak references to its own object (a deleter taking it off a
    // weak list), and those units are gone.
    std::memcpy(saved + weakOffset, raw + weakOffset, sizeof(int32_t));
    std::memcpy(static_cast<void*>(raw), saved, sizeof(Object));
    int32_t information =
        impl::DeleteInformationEncoder::encodeDeleteInformation(reinterpret_cast<Object*>(raw));
    std::memcpy(raw + strongOffset, &information, sizeof information);
    if (foreign) std::rethrow_exception(foreign);
}

void Object::freeBrainDeadMemory() {
    void* block = impl::DeleteInformationEncoder::decodeDeleteInformation(this);
    if (block != nullptr) ::operator delete(block, impl::current_deleted_size);
}

DefaultObject::~DefaultObject() {}

namespace impl {
void ObjectAccess::lowLevelUnlock(const Object* o) {
    if (o->strongCount.fetch_sub(1) == 1) Finalizer::collectObject(const_cast<Object*>(o));
}
}  // namespace impl

CacheableObject::CacheableObject(Object* owner) : owner(owner) {}

CacheableObject::~CacheableObject() {}

void CacheableObject::lockObject() const {
    impl::ObjectAccess::lowLevelLock(this);
    // A finalized owner reads null and the reference turns released.
    if (Object* o = owner) o->lockObject();
}

void CacheableObject::unlockObject() const {
    impl::ObjectAccess::lowLevelUnlock(this);
    if (Object* o = owner) o->unlockObject();
}

}  // namespace _jyx_telva_object
