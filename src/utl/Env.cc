// The process environment, environment sets and exported variables.
#include "utl/Env.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "utl/OneTime.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"
#include "utl/StringUtilities.h"
#include "utl/SystemIO.h"

// The C library's array of "NAME=value" strings, ended by a null pointer; readProcessEnvironment
// walks it.
extern char** environ;

namespace _jyx_telva_utl {

// ---------------------------------------------------------------- Env

Env::SetenvFunction Env::setenvFunction = nullptr;
// Both hooks have constant initialisers, so they are already null when static constructors run. A
// call made that early, such as the one in Debugger::Init, therefore goes to the C library.
Env::UnsetenvFunction Env::unsetenvFunction = nullptr;

void Env::setenv(const char* name, const char* value) {
    if (name == nullptr) return;
    if (value == nullptr) {
        unsetenv(name);
        return;
    }
    // Comparing first keeps a repeated assignment from reaching the log and the hook.
    if (StringUtilities::equal(value, std::getenv(name))) return;
    V2_DEBUG(env) << "setenv " << name << " " << value << "\n";
    if (setenvFunction != nullptr) {
        setenvFunction(name, value);
    } else {
        ::setenv(name, value, 1);
    }
}

void Env::unsetenv(const char* name) {
    if (name == nullptr || std::getenv(name) == nullptr) return;
    V2_DEBUG(env) << "unsetenv " << name << "\n";
    if (unsetenvFunction != nullptr) {
        unsetenvFunction(name);
    } else {
        ::unsetenv(name);
    }
}

// ---------------------------------------------------------------- Environ

Environ::Environ() : table(new Table()) {}

// Copies the whole table, so changes to either set do not show in the other.
Environ::Environ(const Environ& other) : StringGetter(), table(new Table(*other.table)) {}

Environ& Environ::operator=(const Environ& other) {
    // The copy is complete before the swap, so self-assignment works and a failed copy leaves this
    // set as it was. The old table is freed when `copy` goes out of scope.
    std::unique_ptr<Table> copy(new Table(*other.table));
    table.swap(copy);
    return *this;
}

Environ::~Environ() {}

// A null result does not tell an absent name from one held with a null value; `exists` does.
String Environ::get(const String& name) const {
    if (name.isEmpty()) return String();
    Table::const_iterator found = table->find(name);
    return found == table->end() ? String() : found->second;
}

bool Environ::exists(const char* name) const {
    return name != nullptr && table->find(String(name)) != table->end();
}

Environ& Environ::set(const char* name, const char* value) {
    if (name == nullptr) return *this;
    // `set("=PATH", "/bin")` stores "/bin" under PATH only when PATH is absent or empty. One "="
    // is removed, and the rest is the name.
    if (name[0] == '=') {
        ++name;
        Table::const_iterator found = table->find(String(name));
        if (found != table->end() && !found->second.isEmpty()) return *this;
    }
    (*table)[String(name)] = String(value);
    return *this;
}

Environ& Environ::unset(const char* name) {
    if (name != nullptr) table->erase(String(name));
    return *this;
}

Environ& Environ::unset() {
    table->clear();
    return *this;
}

namespace impl {
namespace {

// `set` of every pair into another environment set.
class Plus : public OutIterator<Pair<String, String>> {
  public:
    explicit Plus(Environ& target) : target(target) {}
    // Going through `set` means that the added set wins for a name present in both, even when its
    // value is null.
    void push(Pair<String, String> pair) override { target.set(pair.first, pair.second); }

  private:
    Environ& target;
};

class Print : public OutIterator<Pair<String, String>> {
  public:
    explicit Print(OutputStream& out) : out(out) {}
    void push(Pair<String, String> pair) override {
        out << pair.first << "=" << pair.second << "\n";
    }

  private:
    OutputStream& out;
};

// Exports every pair whose value differs from the snapshot's.
class Set : public OutIterator<Pair<String, String>> {
  public:
    // Keeps only a reference, so the caller must hold the snapshot for the whole walk, as
    // setToCurrentProcess does with `before`.
    explicit Set(const Environ& snapshot) : snapshot(snapshot) {}
    void push(Pair<String, String> pair) override {
        String current = snapshot.get(pair.first);
        if (StringUtilities::equal(current, pair.second)) return;
        // A null value that differs from the snapshot ends up in Env::unsetenv.
        Env::setenv(pair.first, pair.second);
    }

  private:
    const Environ& snapshot;
};

// Unsets every process variable that `wanted` lacks or holds empty.
class Clear : public OutIterator<Pair<String, String>> {
  public:
    explicit Clear(const Environ& wanted) : wanted(wanted) {}
    // Runs over the pairs of a snapshot, not over `environ`, so unsetting variables does not
    // disturb the walk.
    void push(Pair<String, String> pair) override {
        if (wanted.get(pair.first).isEmpty()) Env::unsetenv(pair.first);
    }

  private:
    const Environ& wanted;
};

}  // namespace
}  // namespace impl

Environ& Environ::operator+=(const Environ& other) {
    impl::Plus plus(*this);
    other.getKeysAndValues(plus);
    return *this;
}

Environ Environ::operator+(const Environ& other) const {
    Environ sum(*this);
    sum += other;
    return sum;
}

void Environ::getKeys(OutIterator<String>& out) const {
    for (const auto& entry : *table) out.push(entry.first);
}

void Environ::getKeysAndValues(OutIterator<Pair<String, String>>& out) const {
    for (const auto& entry : *table) out.push(Pair<String, String>(entry.first, entry.second));
}

void Environ::print(OutputStream& out) const {
    impl::Print print(out);
    getKeysAndValues(print);
}

String Environ::substituteEnvVariables(const char* text) const {
    return ShellUtilities::substituteEnvVariables(text, *this);
}

namespace impl {
namespace {

// Releases the snapshot spin lock however the holder's scope ends.
class SpinLockHolder {
  public:
    explicit SpinLockHolder(std::atomic<uint32_t>& word) : word(word) {
        // A failed exchange stores the value it saw, 1, in `expected`. Without the reset to 0 the
        // next attempt would match a held lock and let two holders in. The acquire here pairs with
        // the release in the destructor, so a new holder sees the snapshot pointer the previous
        // one wrote.
        uint32_t expected = 0;
        while (!word.compare_exchange_weak(expected, 1, std::memory_order_acquire)) expected = 0;
    }
    ~SpinLockHolder() { word.store(0, std::memory_order_release); }

  private:
    std::atomic<uint32_t>& word;
};

// Builds a new set instead of altering the old one, because holders of earlier snapshots may still
// be reading theirs. A null `environ` gives an empty set.
std::shared_ptr<Environ> readProcessEnvironment() {
    std::shared_ptr<Environ> snapshot = std::make_shared<Environ>();
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        // Splits at the first "=", so "A=b=c" becomes name "A" with value "b=c". Entries without
        // "=" are skipped.
        const char* equals = std::strchr(*entry, '=');
        if (equals == nullptr) continue;
        String name(*entry, unsigned(equals - *entry));
        snapshot->set(name, equals + 1);
    }
    return snapshot;
}

}  // namespace
}  // namespace impl

EnvironSnapshot Environ::updateProcessEnviron(bool refresh) {
    static std::atomic<uint32_t> lock{0};
    static EnvironSnapshot* snapshot = new EnvironSnapshot();  // never freed
    // Held during a rebuild too, so other callers spin until it ends. The shared pointer to return
    // is copied before `hold` is destroyed, hence still under the lock. The lock covers the
    // snapshot pointer only, not changes to `environ` itself.
    impl::SpinLockHolder hold(lock);
    if (*snapshot && !refresh) return *snapshot;
    *snapshot = impl::readProcessEnvironment();
    return *snapshot;
}

EnvironSnapshot Environ::setToCurrentProcess() const {
    // `Set` skips values equal to the snapshot's, so an outdated snapshot could hide a variable
    // that needs changing.
    EnvironSnapshot before = updateProcessEnviron(true);
    impl::Set set(*before);
    getKeysAndValues(set);
    // Env::setenv leaves the snapshot alone, so it has to be rebuilt for the result to show the
    // new values.
    return updateProcessEnviron(true);
}

EnvironSnapshot Environ::applyToCurrentProcess() const {
    // A fresh picture, so variables set since the last one are cleared too.
    EnvironSnapshot current = updateProcessEnviron(true);
    impl::Clear clear(*this);
    // With A=1 and B=2 in the process and only A=3 in this set, this step unsets B and the next
    // sets A to 3. `current` keeps the walked snapshot alive while the process changes.
    current->getKeysAndValues(clear);
    return setToCurrentProcess();
}

// ---------------------------------------------------------------- EnvString

EnvString::EnvString(const String& name) : name(name), value(), stale(true) {}

EnvString::EnvString(const String& name, const String& value)
    : name(name), value(value), stale(false) {}

void EnvString::update() const {
    // An unset variable is cached as null and is no longer stale, so it is not looked up again
    // even if it is set later.
    if (stale) value = String(name.isNull() ? nullptr : std::getenv(name));
    stale = false;
}

// ---------------------------------------------------------------- AutoexportString

AutoexportString::~AutoexportString() { unregister_autoexport(); }

AutoexportString& AutoexportString::operator=(const String& value) {
    variable.value = value;
    // Must be cleared before setenv(), whose update() would otherwise replace the assigned value
    // with the one in the process.
    variable.stale = false;
    setenv();
    return *this;
}

void AutoexportString::setenv() {
    variable.update();
    Env::setenv(variable.name, variable.value);
    // Copy first: an instance of the registry may share this value's block.
    String value = variable.value;
    AutoexportRegistry& registry = getAllAutoexportStrings();
    auto range = registry.equal_range(variable.name);
    // Writes the other instances' fields directly instead of calling their setenv(), so the
    // variable is exported once and the calls do not recurse.
    for (auto it = range.first; it != range.second; ++it) {
        it->second->variable.value = value;
        it->second->variable.stale = false;
    }
}

// Does not check for an earlier registration. The destructor removes just one, so an instance
// registered twice needs one unregister_autoexport call before it dies, or the registry keeps a
// dangling pointer.
void AutoexportString::register_autoexport() {
    getAllAutoexportStrings().insert(std::make_pair(variable.name, this));
}

void AutoexportString::unregister_autoexport() {
    AutoexportRegistry& registry = getAllAutoexportStrings();
    auto range = registry.equal_range(variable.name);
    for (auto it = range.first; it != range.second; ++it) {
        // Compares the pointer because other instances may share the name. The return must follow
        // the erase at once, as `it` is no longer valid.
        if (it->second == this) {
            registry.erase(it);
            return;
        }
    }
}

// Since the registry is never destroyed, AutoexportString objects with static lifetime can still
// unregister while the program exits.
AutoexportRegistry& AutoexportString::getAllAutoexportStrings() {
    static std::atomic<uint32_t> state{0};
    static AutoexportRegistry* registry = nullptr;
    return *impl::createOnce(state, registry, [] { return new AutoexportRegistry(); });
}

// ---------------------------------------------------------------- WithoutEnv

WithoutEnv::WithoutEnv(const char* name)
    : name(name), savedValue(name == nullptr ? nullptr : std::getenv(name)) {
    // The old value has to be read before this call, which is why it is saved in the initialiser
    // list.
    if (name != nullptr) Env::unsetenv(name);
}

WithoutEnv::~WithoutEnv() {
    if (name.isNull()) return;
    // Null means the variable was not set on entry. With nested guards on one name, the inner one
    // saved null and unsets again, and the outer one then restores the original value.
    if (!savedValue.isNull()) {
        Env::setenv(name, savedValue);
    } else {
        Env::unsetenv(name);
    }
}

}  // namespace _jyx_telva_utl
