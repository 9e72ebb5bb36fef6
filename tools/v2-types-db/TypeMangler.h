// The names `typeid(T).name()` gives the classes, structs, unions and enums
// of a program, formed from its DWARF debug information by the Itanium C++
// ABI's rules for types: the keys under which `v2_types_db import` enters
// them (DwarfImporter.h), so that a type name read from the running program
// finds its type.
//
// What a name is made of (the ABI's <type> grammar, the parts a type name
// uses):
//   class or enum   its scopes outermost first: "N" components "E" when it
//                   lies in a namespace or class ("N5names5PlainE"), its
//                   source name alone at the top level ("8TopLevel"), "St"
//                   and the source name for a member of ::std
//                   ("St6vectorIiSaIiEE"); the anonymous namespace is
//                   "12_GLOBAL__N_1", inline namespaces are components
//                   ("NSt7__cxx114listIiSaIiEEE"); a local class is
//                   "Z" function "E" name, with "_<n>" for its namesakes in
//                   that function after the first
//   template args   "I" arguments "E": types; values "L" type value "E"
//                   (negative with "n", bool as 0 or 1, an enumerator with
//                   its enum's name), from the parameter's type and value,
//                   or, where a class has no parameters described (an
//                   explicit specialization), from the cast its name spells
//                   ("sc_writer_policy_check<(sc_core::sc_writer_policy)0>"
//                   is N7sc_core22sc_writer_policy_checkILNS_16sc_writer_policyE0EEE);
//                   packs "J" ... "E"; templates by name
//   other types     builtin codes, "P", "R", "O", qualifiers "r" "V" "K",
//                   "A<n>_", "F" return parameters "E", "M" class member
//   abbreviations   "Sa" std::allocator, "Sb" std::basic_string, "Ss"
//                   std::string, "Si", "So", "Sd" the char streams of the
//                   old library ABI (not those in std::__cxx11)
//   substitutions   every prefix, template name and non-builtin type, in the
//                   order the name completes them, is a candidate; a later
//                   one equal to a candidate is written "S_", "S0_", "S1_"
//                   ... (base 36) instead
// Equal entities are recognised by their written-out form (no substitutions,
// every name nested: "N3std6vectorIiN3std9allocatorIiEEEE").
//
// Not formed (the caller keeps its own name): types without a name of their
// own, arguments the debug information does not give (addresses, pointers
// to members of functions, floating values, templates whose arguments are
// only spelt in the name), local classes inside another type's name or in
// functions without a usable linkage name, types nested deeper than 64.
#ifndef TOOLS_V2_TYPES_DB_TYPEMANGLER_H
#define TOOLS_V2_TYPES_DB_TYPEMANGLER_H

#include <elfutils/libdw.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace _jyx_telva_v2 {
namespace types_db {

// The ABI's code of a builtin type by its DWARF name ("unsigned int": "j");
// null when unknown.
const char* builtinTypeCode(const char* dwarfName);

class TypeMangler {
  public:
    // `parents` maps each DIE offset to its parent's; `definitionOf` finds
    // the definition of a class that a DIE only declares, `named` the type
    // DIE of a qualified name as the debug information spells it
    // ("std::allocator<int>"); each answers false when there is none.
    typedef std::function<bool(Dwarf_Die* declaration, Dwarf_Die& definition)> DefinitionOf;
    typedef std::function<bool(const std::string& qualified, Dwarf_Die& die)> Named;
    TypeMangler(Dwarf* dwarf, const std::unordered_map<Dwarf_Off, Dwarf_Off>& parents,
                DefinitionOf definitionOf, Named named);

    // The ABI's name of the class, struct, union or enum `die`; false, with
    // what stood in the way in `why`, when it cannot be formed.
    bool mangle(Dwarf_Die* die, std::string& name, std::string& why);

  private:
    // A template argument known only by its spelling in a class's name
    // (some classes come without their template parameters): operators
    // outermost first ("P", "R", "O", a group of "r", "V", "K"), then a
    // builtin code, a type DIE or a literal.
    // A value spelt as a cast, "(TYPE)VALUE" (g++'s spelling of an
    // enumerator, "(sc_core::sc_writer_policy)0"), is the literal "L" TYPE
    // VALUE "E" of its type (a builtin code or a type DIE) and `literal`,
    // the ABI's number ("n" for a minus sign).
    struct SpeltArgument {
        std::vector<std::string> operators;
        std::string code;  // builtin or literal ("i", "Lb1E"); empty: `die`
        Dwarf_Off die = 0;
        std::string literal;  // the value of a cast; empty: a type
    };
    // One scope of a name: a namespace, class or enum.
    struct Component {
        std::string source;                // "3Box"
        std::string arguments;             // written out, "IiE"; empty when none
        Dwarf_Off die = 0;                 // the class whose arguments these are
        std::vector<SpeltArgument> spelt;  // or its arguments as spelt,
        bool speltInPack = false;          // or some of them (see chainOf)
        std::string key;                   // the entity up to here, written out
        std::string templateKey;           // the template's own name, for a template
    };
    struct Chain {
        bool formed = false;  // false: `why` tells what is missing
        std::string why;
        std::vector<Component> components;
        bool inStd = false;         // the first component is ::std
        Dwarf_Off function = 0;     // a local class: its function
        std::string encoding;       // and that function's encoding
        std::string discriminator;  // "_0", ... among its namesakes
    };

    bool fail(const std::string& why);
    Dwarf_Die dieAt(Dwarf_Off offset);
    // The scopes of a named class or enum, with the written-out keys.
    const Chain* chainOf(Dwarf_Die* die, unsigned depth);
    bool ownSource(Dwarf_Die* die, std::string& source);
    bool localRoot(Dwarf_Die* function, Dwarf_Die* die, Chain& chain);
    void append(Chain& chain, Component component);
    // Written-out forms (the keys of the substitution table).
    bool spell(Dwarf_Die* die, std::string& out, unsigned depth);
    bool literalValue(Dwarf_Die* parameter, Dwarf_Die* type, std::string& value);
    bool templateName(const char* qualified, Chain& chain);
    bool readSpelt(const std::string& text, SpeltArgument& argument, unsigned depth);
    // A spelt cast "(TYPE)VALUE" (readSpelt's, for a text that starts with "(").
    bool readCast(const std::string& text, SpeltArgument& argument, unsigned depth);
    bool spellSpelt(const SpeltArgument& argument, std::string& out, unsigned depth);
    bool emitSpelt(const SpeltArgument& argument, unsigned depth);

    // The compressed form, appended to `out`.
    bool emit(Dwarf_Die* die, unsigned depth);
    bool emitNamed(const Chain& chain, unsigned depth);
    // Template arguments, written out into `text` or compressed (then
    // `text` is `out`): the parameters of the component's class, with its
    // spelt arguments in the pack described without elements or after the
    // parameters.
    bool writeArguments(const Component& component, bool compressed, std::string& text,
                        unsigned depth);
    bool writeArgument(Dwarf_Die* parameter, bool compressed, std::string& text, unsigned depth);
    bool writeType(Dwarf_Die* die, bool compressed, std::string& text, unsigned depth);
    bool writeSpelt(const SpeltArgument& argument, bool compressed, std::string& text,
                    unsigned depth);
    // A candidate already named: its substitution is appended.
    bool substituted(const std::string& key);
    void add(const std::string& key);

    Dwarf* dwarf;
    const std::unordered_map<Dwarf_Off, Dwarf_Off>& parents;
    DefinitionOf definitionOf;
    Named named;
    std::unordered_map<Dwarf_Off, Chain> chains;
    std::unordered_map<Dwarf_Off, bool> building;  // chains under way (cycles)

    // The name being formed.
    std::string out;
    std::unordered_map<std::string, unsigned> candidates;
    std::string failure;
};

}  // namespace types_db
}  // namespace _jyx_telva_v2

#endif  // TOOLS_V2_TYPES_DB_TYPEMANGLER_H
