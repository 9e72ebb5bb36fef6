// The process environment: the one road by which the system changes its own
// environment, environment sets as values, and variables read lazily or
// exported on assignment.
//
//   Env               setenv / unsetenv of the process, logged to the debug
//                     stream ("setenv NAME VALUE", "unsetenv NAME") and
//                     routed through hooks that the Tcl runtime installs so
//                     that Tcl's ::env array follows.
//   Environ           a set of variables (name to value) with a shared,
//                     reference-counted snapshot of the process environment
//                     and the operations that apply a set to the process.
//   EnvString         one variable whose value is read at its first use.
//   AutoexportString  an EnvString that exports itself on assignment and
//                     keeps every registered instance of its name up to date.
//   WithoutEnv        removes one variable for the extent of a scope.
//
// Concurrency: only the snapshot is guarded (a spin lock held while it is
// looked up or rebuilt). Env, EnvString, AutoexportString, WithoutEnv and the
// registry take no lock; like the C library's environment calls they belong
// to the main thread.
#ifndef UTL_ENV_H
#define UTL_ENV_H

#include <memory>

#include "utl/Collector.h"
#include "utl/HashMap.h"
#include "utl/OutputStream.h"
#include "utl/String.h"

namespace _jyx_telva_utl {

class Env {
  public:
    typedef void (*SetenvFunction)(const char* name, const char* value);
    typedef void (*UnsetenvFunction)(const char* name);

    // Hooks called in place of the C library's setenv / unsetenv when set.
    // An installed hook must leave the process environment changed as asked
    // (the next Env::setenv compares against getenv). Set once by the Tcl
    // runtime, never cleared.
    static SetenvFunction setenvFunction;
    static UnsetenvFunction unsetenvFunction;

    // Sets `name` to `value` (a null value unsets it). Nothing happens, and
    // nothing is logged, when the name is null or the value equals the
    // current one (both unset counts as equal). Otherwise logs
    // "setenv " name " " value "\n" to the debug stream, then calls the hook
    // or ::setenv with overwrite.
    static void setenv(const char* name, const char* value);
    // Removes `name`. Nothing happens, and nothing is logged, for a null name
    // or one that is not set. Otherwise logs "unsetenv " name "\n", then calls
    // the hook or ::unsetenv.
    static void unsetenv(const char* name);
};

class Environ;
// The snapshot of the process environment. Shared: a refresh replaces the
// snapshot for later requests and never frees one still held here.
typedef std::shared_ptr<const Environ> EnvironSnapshot;

// A set of environment variables. A name may be present with a null value.
// Iteration order is the hash table's and carries no meaning.
class Environ : public StringGetter {
  public:
    Environ();
    Environ(const Environ& other);
    Environ& operator=(const Environ& other);
    ~Environ() override;

    // The value of `name`; null for a null or empty name, an absent name or
    // a name present without a value.
    String get(const String& name) const override;
    // Whether `name` is present, whatever its value; false for null.
    bool exists(const char* name) const;

    // Stores `value` (null allowed) under `name`; a null name does nothing. A
    // name beginning with "=" asks for a default: the name without it keeps
    // its value when that is present and not empty, else takes `value`.
    Environ& set(const char* name, const char* value);
    // Removes `name`; null does nothing.
    Environ& unset(const char* name);
    // Removes every name.
    Environ& unset();
    // `set` of every pair of `other`.
    Environ& operator+=(const Environ& other);
    // A copy of this set with `other` added.
    Environ operator+(const Environ& other) const;

    // Pushes every name / every (name, value) pair.
    void getKeys(OutIterator<String>& out) const;
    void getKeysAndValues(OutIterator<Pair<String, String>>& out) const;
    // Writes name "=" value "\n" for every pair (nothing for a null value).
    void print(OutputStream& out) const;

    // ShellUtilities::substituteEnvVariables with this set answering.
    String substituteEnvVariables(const char* text) const;

    // The snapshot of the process environment, built at the first request
    // and rebuilt when `refresh` is true. Env::setenv and Env::unsetenv do
    // not update it. Thread-safe.
    static EnvironSnapshot updateProcessEnviron(bool refresh);

    // Gives every variable of this set its value in the process (a null
    // value unsets it), leaving other variables alone. Returns the refreshed
    // snapshot.
    EnvironSnapshot setToCurrentProcess() const;
    // Makes the process environment equal to this set: first unsets every
    // process variable that this set does not hold with a non-empty value,
    // then does setToCurrentProcess. Returns the refreshed snapshot.
    EnvironSnapshot applyToCurrentProcess() const;

  private:
    typedef HashMap<String, String> Table;
    std::unique_ptr<Table> table;
};

// One variable whose value is read from the process environment at its first
// use (while `stale`) and cached after.
class EnvString {
  public:
    // Stale: the value is read at first use.
    explicit EnvString(const String& name);
    // Not stale: `value` is the value until assigned.
    EnvString(const String& name, const String& value);

    // Reads the process value into the cache when stale; no longer stale.
    void update() const;

    const String& getName() const { return name; }
    // The cached value (updated first); null when the variable is not set.
    const String& getValue() const {
        update();
        return value;
    }
    bool isStale() const { return stale; }

  private:
    friend class AutoexportString;
    String name;
    mutable String value;
    mutable bool stale;
};

class AutoexportString;
// The registry of auto-exported strings: several instances may share a name,
// one instance may be registered more than once. Pointers are not owned.
typedef HashMultiMap<String, AutoexportString*> AutoexportRegistry;

// A variable that exports itself when assigned and updates every registered
// instance of the same name. Registration is explicit (register_autoexport);
// destruction unregisters once and leaves the environment alone.
class AutoexportString {
  public:
    // Stale: the value is read from the environment at first use.
    explicit AutoexportString(const String& name) : variable(name) {}
    AutoexportString(const String& name, const String& value) : variable(name, value) {}
    ~AutoexportString();
    AutoexportString(const AutoexportString&) = delete;
    AutoexportString& operator=(const AutoexportString&) = delete;

    // Stores `value` and exports it (setenv below).
    AutoexportString& operator=(const String& value);
    // Exports the value (read from the environment first when stale) with
    // Env::setenv (a null value unsets) and gives it to every registered
    // instance of this name, which are then not stale.
    void setenv();

    void register_autoexport();
    // Removes the first registration of this instance; nothing when none.
    void unregister_autoexport();
    // The process-wide registry, created at first use and never freed.
    static AutoexportRegistry& getAllAutoexportStrings();

    const String& getName() const { return variable.getName(); }
    const String& getValue() const { return variable.getValue(); }
    bool isStale() const { return variable.isStale(); }
    void update() const { variable.update(); }

  private:
    EnvString variable;
};

// Removes a variable from the environment (Env::unsetenv) for the life of
// the guard and restores it (Env::setenv, or Env::unsetenv when it was not
// set) at the end.
class WithoutEnv {
  public:
    explicit WithoutEnv(const char* name);
    ~WithoutEnv();
    WithoutEnv(const WithoutEnv&) = delete;
    WithoutEnv& operator=(const WithoutEnv&) = delete;

  private:
    String name;
    String savedValue;
};

}  // namespace _jyx_telva_utl

#endif  // UTL_ENV_H
