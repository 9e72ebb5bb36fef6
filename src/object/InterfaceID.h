// Process-wide interface identifiers, through which documents key their models
// and commands.
//
// Every identifier is a static object of the program; it holds -1 from static
// initialization until it is first used, when it is numbered (0, 1, ... in
// order of first use) and registered; its number never changes after. Its
// identity is its address; the number is used where an identifier crosses into
// Tcl, and getInterfaceID translates it back.
//
//   static InterfaceID ID;             // in the class that publishes a model
//   int n = ID.getID();                // numbered on first use
//   InterfaceIDManager::singleton().getInterfaceID(n) == &ID
//
// Identifiers are numbered on the main thread; the registry has no lock of its
// own beyond the guard of its singleton's construction.
#ifndef OBJECT_INTERFACEID_H
#define OBJECT_INTERFACEID_H

#include <cstdint>
#include <vector>

namespace _jyx_telva_object {

class InterfaceID {
  public:
    constexpr InterfaceID() : number(-1) {}
    InterfaceID(const InterfaceID&) = delete;
    InterfaceID& operator=(const InterfaceID&) = delete;

    // The identifier's number, numbering and registering it on first use.
    int32_t getID() const;

  private:
    friend class InterfaceIDManager;
    mutable int32_t number;
};

// An identifier that also names the class of the model registered under it,
// so that typed lookups (Document::getModel) can cast to that class. Model
// classes declare theirs as a static `ID`.
template <class T>
class ModelID : public InterfaceID {
  public:
    typedef T ModelType;
    constexpr ModelID() {}
};

class InterfaceIDManager {
  public:
    // The one registry, built on first call and destroyed at process exit.
    static InterfaceIDManager& singleton();

    // Numbers `id` when it has no number yet (the number of identifiers
    // registered before it) and registers it; returns its number.
    int32_t addInterfaceID(const InterfaceID* id);
    // The identifier numbered `number`; null when there is none.
    const InterfaceID* getInterfaceID(int32_t number) const;

  private:
    InterfaceIDManager() {}
    std::vector<const InterfaceID*> registered;  // entry i is numbered i
};

}  // namespace _jyx_telva_object

#endif  // OBJECT_INTERFACEID_H
