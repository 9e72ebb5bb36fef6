// The ABI's type names from DWARF (see TypeMangler.h).
#include "v2-types-db/TypeMangler.h"

#include <dwarf.h>

#include <cstring>
#include <unordered_map>

#include "abi/ManglingParser.h"

namespace _jyx_telva_v2 {
namespace types_db {

namespace {

// Bounds the recursion over types as well as the loops that peel typedefs and qualifiers, so a
// reference cycle in the debug information ends in a refusal or a stop instead of endless work.
// The failure texts spell out the number 64, so they must change with it.
constexpr unsigned kMaxDepth = 64;
// Bounds the climb through enclosing lexical blocks in chainOf and the descent into them in
// localRoot.
constexpr unsigned kMaxScopes = 256;

// The abbreviations of the ABI by the written-out names they stand for: the
// whole types of the old library ABI, then the templates.
struct Abbreviation {
    // The key has exactly the form that append builds, with "3std" written out and nothing
    // substituted. A change to the key format must be made in both tables too, or the lookups
    // silently stop matching.
    const char* key;
    const char* code;
};
// clang-format off
const Abbreviation kWholeAbbreviations[] = {
    {"N3std12basic_stringIcN3std11char_traitsIcEEN3std9allocatorIcEEEE", "Ss"},
    {"N3std13basic_istreamIcN3std11char_traitsIcEEEE",                    "Si"},
    {"N3std13basic_ostreamIcN3std11char_traitsIcEEEE",                    "So"},
    {"N3std14basic_iostreamIcN3std11char_traitsIcEEEE",                   "Sd"},
};
// These keys are template names without arguments, the form kept in Component::templateKey, so
// "N3std9allocatorE" matches allocator whatever its arguments are.
const Abbreviation kTemplateAbbreviations[] = {
    {"N3std9allocatorE",     "Sa"},
    {"N3std12basic_stringE", "Sb"},
};
// clang-format on

template <std::size_t N>
const char* abbreviation(const Abbreviation (&table)[N], const std::string& key) {
    for (const Abbreviation& a : table) {
        if (key == a.key) return a.code;
    }
    return nullptr;
}

// Expects the key of a complete type. A string class inside a further namespace such as
// std::__cxx11 has one more component in its key, so it does not match and is written in full.
const char* wholeAbbreviation(const std::string& key) {
    return abbreviation(kWholeAbbreviations, key);
}

const char* templateAbbreviation(const std::string& key) {
    return abbreviation(kTemplateAbbreviations, key);
}

// Forms the ABI's source name: "vector" becomes "6vector".
std::string lengthPrefixed(const std::string& text) { return std::to_string(text.size()) + text; }

// Enumerations are not included, because callers use this test to decide whether template
// arguments may exist; where enums count as well, they are tested beside it.
bool isClassTag(int tag) {
    return tag == DW_TAG_structure_type || tag == DW_TAG_class_type || tag == DW_TAG_union_type;
}

bool isTemplateParameter(int tag) {
    return tag == DW_TAG_template_type_parameter || tag == DW_TAG_template_value_parameter ||
           tag == DW_TAG_GNU_template_template_param || tag == DW_TAG_GNU_template_parameter_pack;
}

// Looks the attribute up with integration, so one that sits on the DIE's abstract origin or
// specification is found too. `target` may be used only when this returns true.
bool attributeDie(Dwarf_Die* die, unsigned attribute, Dwarf_Die& target) {
    Dwarf_Attribute a;
    return dwarf_attr_integrate(die, attribute, &a) != nullptr &&
           dwarf_formref_die(&a, &target) != nullptr;
}

bool hasTemplateParameters(Dwarf_Die* die) {
    Dwarf_Die child;
    // A nonzero result covers both a DIE without children and a read error; either way there are
    // no parameters to use.
    if (dwarf_child(die, &child) != 0) return false;
    do {
        if (isTemplateParameter(dwarf_tag(&child))) return true;
    } while (dwarf_siblingof(&child, &child) == 0);
    return false;
}

// A group of const, volatile and restrict DIEs (typedefs between them
// looked through): the ABI's letters in its order, and the type they
// qualify (`isVoid` when there is none).
void qualifierGroup(Dwarf_Die* die, std::string& letters, Dwarf_Die& inner, bool& isVoid) {
    // Collecting flags instead of appending letters makes the result independent of the DIE order
    // and drops repeats: const over a typedef of a const volatile int gives "VK" once, with int as
    // the inner type.
    bool r = false, v = false, k = false;
    inner = *die;
    isVoid = false;
    for (unsigned n = 0; n < kMaxDepth; ++n) {
        const int tag = dwarf_tag(&inner);
        if (tag == DW_TAG_const_type) {
            k = true;
        } else if (tag == DW_TAG_volatile_type) {
            v = true;
        } else if (tag == DW_TAG_restrict_type) {
            r = true;
        } else if (tag != DW_TAG_typedef || n == 0) {
            break;
        }
        Dwarf_Die next;
        // A qualifier or typedef without a type stands for void. `inner` then still holds that
        // last DIE, so callers must test isVoid before they use it.
        if (!attributeDie(&inner, DW_AT_type, next)) {
            isVoid = true;
            break;
        }
        inner = next;
    }
    letters = std::string(r ? "r" : "") + (v ? "V" : "") + (k ? "K" : "");
}

// The arguments between the first "<" of a name and its last ">", split at
// the commas outside brackets and trimmed; false when the name has none.
bool splitArguments(const std::string& name, std::vector<std::string>& arguments) {
    // The outermost brackets delimit the list: "vector<int, std::allocator<int> >" yields "int"
    // and "std::allocator<int>", as the inner comma-free brackets only raise the nesting. Empty
    // brackets yield one empty string, not an empty list, and chainOf handles that case itself.
    const std::size_t open = name.find('<');
    const std::size_t close = name.rfind('>');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    int nesting = 0;
    std::string current;
    auto finish = [&]() {
        const std::size_t first = current.find_first_not_of(' ');
        arguments.push_back(first == std::string::npos
                                ? std::string()
                                : current.substr(first, current.find_last_not_of(' ') - first + 1));
        current.clear();
    };
    for (std::size_t i = open + 1; i < close; ++i) {
        const char c = name[i];
        if (c == '<' || c == '(' || c == '[') ++nesting;
        if (c == '>' || c == ')' || c == ']') --nesting;
        if (c == ',' && nesting == 0) {
            finish();
        } else {
            current.push_back(c);
        }
    }
    // The last argument has no comma after it, so it is stored here.
    finish();
    return true;
}

bool endsWith(const std::string& text, const char* suffix) {
    const std::size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// The key of the chain up to its last component without the closing "E".
std::string openKey(const std::string& key) { return key.substr(0, key.size() - 1); }

// Base 36 with digits and capital letters, as substitutions number.
std::string base36(unsigned value) {
    std::string digits;
    // Runs at least once, so 0 gives "0"; 10 gives "A", 35 gives "Z" and 36 gives "10".
    do {
        const unsigned digit = value % 36;
        digits.insert(digits.begin(), char(digit < 10 ? '0' + digit : 'A' + digit - 10));
        value /= 36;
    } while (value != 0);
    return digits;
}

}  // namespace

// Maps the name of a base type, in the word order the table spells ("long unsigned int", not
// "unsigned long"), to its ABI code. A null or unknown name gives a null pointer, which callers
// treat either as a refusal or as a sign to look for a named type instead.
const char* builtinTypeCode(const char* name) {
    static const std::unordered_map<std::string, const char*> codes{
        {"void", "v"},
        {"bool", "b"},
        {"char", "c"},
        {"signed char", "a"},
        {"unsigned char", "h"},
        {"short int", "s"},
        {"short unsigned int", "t"},
        {"int", "i"},
        {"unsigned int", "j"},
        {"long int", "l"},
        {"long unsigned int", "m"},
        {"long long int", "x"},
        {"long long unsigned int", "y"},
        {"__int128", "n"},
        {"__int128 unsigned", "o"},
        {"wchar_t", "w"},
        {"char8_t", "Du"},
        {"char16_t", "Ds"},
        {"char32_t", "Di"},
        {"float", "f"},
        {"double", "d"},
        {"long double", "e"},
        {"__float128", "g"},
        {"_Float128", "g"},
        {"complex float", "Cf"},
        {"complex double", "Cd"},
        {"complex long double", "Ce"},
        {"decltype(nullptr)", "Dn"},
    };
    if (name == nullptr) return nullptr;
    auto found = codes.find(name);
    return found == codes.end() ? nullptr : found->second;
}

TypeMangler::TypeMangler(Dwarf* dwarf, const std::unordered_map<Dwarf_Off, Dwarf_Off>& parents,
                         DefinitionOf definitionOf, Named named)
    : dwarf(dwarf),
      parents(parents),
      definitionOf(std::move(definitionOf)),
      named(std::move(named)) {}

// Keeps the first reason, since the later ones are mostly consequences met while the recursion
// unwinds. It returns false so that callers can write `return fail(...)`.
bool TypeMangler::fail(const std::string& why) {
    if (failure.empty()) failure = why;
    return false;
}

Dwarf_Die TypeMangler::dieAt(Dwarf_Off offset) {
    Dwarf_Die die;
    // An offset that cannot be read gives a zeroed DIE, not an indeterminate one.
    if (dwarf_offdie(dwarf, offset, &die) == nullptr) std::memset(&die, 0, sizeof die);
    return die;
}

// Works in two stages: chainOf collects the scopes and written-out keys of the type, then
// emitNamed writes the compressed name into `out`. The result has no "_Z" prefix, for example
// "St6vectorIiSaIiEE". On failure `name` is left alone and `why` gets the first reason.
bool TypeMangler::mangle(Dwarf_Die* die, std::string& name, std::string& why) {
    // Substitution numbers count from the start of one name, so the candidates must be emptied for
    // each call. The chains are kept, since their keys hold no substitutions and serve for later
    // names too.
    out.clear();
    candidates.clear();
    failure.clear();
    const Chain* chain = chainOf(die, 0);
    if (chain == nullptr || !emitNamed(*chain, 0)) {
        why = failure.empty() ? "no name" : failure;
        return false;
    }
    name = out;
    return true;
}

// ------------------------------------------------------------------ scopes

bool TypeMangler::ownSource(Dwarf_Die* die, std::string& source) {
    const char* name = dwarf_diename(die);
    // Only a namespace may be nameless here; it gets the fixed source name that the ABI's names
    // show for an anonymous namespace.
    if (name == nullptr && dwarf_tag(die) == DW_TAG_namespace) {
        source = "12_GLOBAL__N_1";
        return true;
    }
    if (name != nullptr) {
        std::string text = name;
        const std::size_t open = text.find('<');
        if (open == 0) return fail("a name that is no identifier");
        // The arguments are handled apart from the name, so "vector<int, std::allocator<int> >"
        // leaves "6vector" here.
        if (open != std::string::npos) text.erase(open);
        source = lengthPrefixed(text);
        return true;
    }
    // An unnamed class named for linkage by a typedef: the compiler gives
    // the name it mangles under.
    Dwarf_Attribute a;
    // This looks at the DIE's own attribute only, without integration.
    const char* linkage =
        dwarf_attr(die, DW_AT_linkage_name, &a) != nullptr ? dwarf_formstring(&a) : nullptr;
    if (linkage == nullptr) return fail("a type without a name");
    _jyx_telva_abi::ClassNameParser parser(linkage);
    parser.Parse();
    if (parser.getSourceName().isEmpty()) return fail("a linkage name that is not read");
    source = parser.getSourceName().c_str();
    return true;
}

void TypeMangler::append(Chain& chain, Component component) {
    // Must be worked out before the push, as it extends the key of the current last component.
    // With "N3stdE" in place, "9allocator" and "IcE" give "N3std" + "9allocator" + "IcE" + "E".
    // For a local class the function's DIE offset is part of the key, which keeps equal names in
    // different functions apart.
    const std::string base =
        chain.components.empty()
            ? (chain.function != 0 ? "Z" + std::to_string(chain.function) + "EN" : "N")
            : openKey(chain.components.back().key);
    component.key = base + component.source + component.arguments + "E";
    // Set only for a component with arguments; the template's name is a substitution candidate of
    // its own, so std::vector<int> needs "N3std6vectorE" beside its full key.
    if (!component.arguments.empty()) component.templateKey = base + component.source + "E";
    chain.components.push_back(std::move(component));
}

// Starts the chain of a type declared in a function: it stores the function's encoding, its offset
// for the keys, and the discriminator that tells equally named local types apart. chainOf then
// appends the type itself.
bool TypeMangler::localRoot(Dwarf_Die* function, Dwarf_Die* die, Chain& chain) {
    Dwarf_Attribute a;
    const char* linkage = nullptr;
    for (unsigned attribute : {unsigned(DW_AT_linkage_name), unsigned(DW_AT_MIPS_linkage_name)}) {
        if (linkage == nullptr && dwarf_attr_integrate(function, attribute, &a) != nullptr)
            linkage = dwarf_formstring(&a);
    }
    if (linkage != nullptr) {
        // The encoding is pasted into the type's name as it stands, so it has to be a C++
        // mangling, and one with a dot carries a suffix that is no part of the encoding.
        if (std::strncmp(linkage, "_Z", 2) != 0 || std::strchr(linkage, '.') != nullptr)
            return fail("a local class of a function whose linkage name is not usable");
        chain.encoding = linkage + 2;
    } else {
        // A function without a linkage name is encoded by its plain name, so main gives "4main".
        const char* name = dwarf_diename(function);
        if (name == nullptr) return fail("a local class of an unnamed function");
        chain.encoding = lengthPrefixed(name);
    }
    chain.function = dwarf_dieoffset(function);
    // Its namesakes among the function's local types before it, in the
    // order of the source (blocks entered where they stand).
    const char* name = dwarf_diename(die);
    unsigned before = 0;
    bool found = false;
    std::function<void(Dwarf_Die*, unsigned)> scan = [&](Dwarf_Die* scope, unsigned depth) {
        Dwarf_Die child;
        if (depth >= kMaxScopes || dwarf_child(scope, &child) != 0) return;
        do {
            const int tag = dwarf_tag(&child);
            // Entering a block before looking at its next sibling makes the count follow the order
            // in which the types stand. Members of local classes are not entered, as they are no
            // local types of the function itself.
            if (tag == DW_TAG_lexical_block) scan(&child, depth + 1);
            // Also stops the outer levels once a nested block has met the type, so namesakes that
            // come after it are not counted.
            if (found) return;
            if (!(isClassTag(tag) || tag == DW_TAG_enumeration_type)) continue;
            if (dwarf_dieoffset(&child) == dwarf_dieoffset(die)) {
                found = true;
                return;
            }
            const char* other = dwarf_diename(&child);
            // Unnamed types never count as namesakes, so they get no discriminator.
            if (name != nullptr && other != nullptr && std::strcmp(name, other) == 0) ++before;
        } while (dwarf_siblingof(&child, &child) == 0);
    };
    scan(function, 0);
    if (before > 0) {
        const unsigned index = before - 1;
        // The first type of a name has no discriminator, the second gets "_0", the eleventh "_9",
        // and the twelfth the longer form "__10_".
        chain.discriminator =
            index < 10 ? "_" + std::to_string(index) : "__" + std::to_string(index) + "_";
    }
    return true;
}

// Returns the chain of components from the outermost scope to this type, or null with a reason in
// `failure`. Results are cached by DIE offset, failures included. The pointer refers to the entry
// in `chains`, so entries must not be erased or moved while callers still hold it.
const TypeMangler::Chain* TypeMangler::chainOf(Dwarf_Die* die, unsigned depth) {
    const Dwarf_Off offset = dwarf_dieoffset(die);
    auto cached = chains.find(offset);
    if (cached != chains.end()) {
        // A cached failure repeats its reason, so that each type depending on it reports the real
        // cause.
        if (!cached->second.formed) fail(cached->second.why);
        return cached->second.formed ? &cached->second : nullptr;
    }
    if (depth >= kMaxDepth) {
        fail("types nested deeper than 64");
        return nullptr;
    }
    // Marks the offset as being built. A template argument can lead back to the class whose key is
    // still being formed, and without this mark the recursion would go on until the depth limit.
    if (!building.emplace(offset, true).second) {
        fail("a name that depends on itself");
        return nullptr;
    }
    // The reason is cleared so that chain.why records what went wrong with this chain alone. It is
    // put back below, which keeps an earlier reason of the caller in first place.
    const std::string failedBefore = failure;
    failure.clear();
    Chain chain;
    auto build = [&]() -> bool {
        // The scope: that of the declaration an out-of-line definition
        // completes.
        Dwarf_Die scopeOf = *die;
        Dwarf_Die declaration;
        if (attributeDie(die, DW_AT_specification, declaration)) scopeOf = declaration;
        Dwarf_Off at = dwarf_dieoffset(&scopeOf);
        Dwarf_Die parent;
        bool haveParent = false;
        for (unsigned n = 0; n < kMaxScopes; ++n) {
            auto up = parents.find(at);
            if (up == parents.end()) break;
            parent = dieAt(up->second);
            at = up->second;
            const int tag = dwarf_tag(&parent);
            // The ABI does not name blocks; a type inside one belongs to the function around it.
            if (tag == DW_TAG_lexical_block) continue;
            // A compile unit ends the climb and means global scope, as does a DIE without an entry
            // in `parents`.
            haveParent = tag != DW_TAG_compile_unit;
            break;
        }
        if (haveParent) {
            const int tag = dwarf_tag(&parent);
            if (tag == DW_TAG_subprogram) {
                if (!localRoot(&parent, die, chain)) return false;
            } else if (tag == DW_TAG_namespace || isClassTag(tag)) {
                const Chain* outer = chainOf(&parent, depth + 1);
                if (outer == nullptr) return false;
                // The outer chain is copied, because the cached one is shared by all types in that
                // scope. The copy also hands down inStd and the function, if there is one.
                chain = *outer;
                // The copy is not complete until this type's own component has been appended.
                chain.formed = false;
                chain.discriminator.clear();
            } else {
                return fail("a type in a scope no name can show");
            }
        }
        Component own;
        if (!ownSource(die, own.source)) return false;
        if (isClassTag(dwarf_tag(die))) {
            Dwarf_Die arguments = *die;
            const char* name = dwarf_diename(die);
            const bool spelt = name != nullptr && std::strchr(name, '<') != nullptr;
            Dwarf_Die definition;
            // A declaration may spell arguments in its name without describing them. The
            // parameters of its definition are preferred then, since DIEs name types exactly where
            // a spelling has to be looked up.
            if (!hasTemplateParameters(&arguments) && spelt && definitionOf(die, definition) &&
                hasTemplateParameters(&definition))
                arguments = definition;
            if (hasTemplateParameters(&arguments)) {
                // Records which DIE describes the arguments, so that writeArguments can walk it
                // again for the compressed form.
                own.die = dwarf_dieoffset(&arguments);
                // A parameter pack described without its elements (g++ does
                // so for class templates): the elements as spelt, after the
                // arguments of the parameters before it.
                int before = 0;
                bool emptyPack = false, afterPack = false;
                Dwarf_Die child;
                if (dwarf_child(&arguments, &child) == 0) {
                    do {
                        const int tag = dwarf_tag(&child);
                        if (!isTemplateParameter(tag)) continue;
                        Dwarf_Die element;
                        if (tag == DW_TAG_GNU_template_parameter_pack) {
                            if (dwarf_child(&child, &element) != 0) {
                                emptyPack = true;
                                continue;
                            }
                            // Its elements, as many as the name spells.
                            do {
                                // `before` counts the arguments that DIEs describe, pack elements
                                // one by one, so it is also the index of the first spelt argument
                                // without a description.
                                ++before;
                            } while (dwarf_siblingof(&element, &element) == 0);
                            // A parameter that follows a pack without elements makes the spelt
                            // arguments ambiguous: nothing shows how many belong to the pack. Such
                            // a class is refused below.
                            if (emptyPack) afterPack = true;
                        } else if (emptyPack) {
                            afterPack = true;
                        } else {
                            ++before;
                        }
                    } while (dwarf_siblingof(&child, &child) == 0);
                }
                // Unnamed parameters are left out altogether: the arguments
                // the name spells after those described.
                std::vector<std::string> texts;
                if (spelt) splitArguments(name, texts);
                // "tuple<>" is split into one empty text, which here means no arguments at all.
                if (texts.size() == 1 && texts[0].empty()) texts.clear();
                if (emptyPack && (afterPack || int(texts.size()) < before))
                    return fail("a parameter pack whose elements are not told apart");
                // Tells writeArguments where the spelt arguments go: inside the pack's "J...E" or
                // after all described arguments. For "tuple<int, char>" with an elementless pack,
                // `before` is 0 and the result is "IJicEE".
                own.speltInPack = emptyPack;
                for (std::size_t i = std::size_t(before); i < texts.size(); ++i) {
                    SpeltArgument argument;
                    if (!readSpelt(texts[i], argument, depth + 1)) return false;
                    own.spelt.push_back(argument);
                }
                // Comes after own.spelt is filled, since writeArguments reads it. The written-out
                // form is needed for the key; the compressed one depends on what stands earlier in
                // each name and is made afresh in emitNamed.
                if (!writeArguments(own, false, own.arguments, depth)) return false;
            } else if (spelt) {
                // Described without its template parameters: the arguments
                // as the name spells them.
                std::vector<std::string> texts;
                if (!splitArguments(name, texts))
                    return fail("a name whose arguments are not read");
                own.arguments = "I";
                for (const std::string& text : texts) {
                    SpeltArgument argument;
                    if (!readSpelt(text, argument, depth + 1) ||
                        !spellSpelt(argument, own.arguments, depth + 1))
                        return false;
                    own.spelt.push_back(argument);
                }
                own.arguments += "E";
            }
        }
        // Only an outermost namespace std counts, so the test has to run before append makes the
        // list non-empty. A namespace "a::std" keeps its written-out name.
        if (chain.components.empty() && chain.function == 0 && dwarf_tag(die) == DW_TAG_namespace &&
            own.source == "3std")
            chain.inStd = true;
        append(chain, std::move(own));
        return true;
    };
    chain.formed = build();
    // Stored with the chain, formed or not, so that a later request can report the same reason
    // without building again.
    chain.why = failure;
    // The mark has to go on success and failure alike, or the offset would look as if it were
    // still being built.
    building.erase(offset);
    Chain& entered = chains.emplace(offset, std::move(chain)).first->second;
    failure = failedBefore.empty() ? entered.why : failedBefore;
    return entered.formed ? &entered : nullptr;
}

// Builds a chain from the qualified name of a template template argument, which is only given as a
// string. "std::allocator" gives the components "3std" and "9allocator" and the key
// "N3std9allocatorE". The chain belongs to the caller and is not cached.
bool TypeMangler::templateName(const char* qualified, Chain& chain) {
    if (qualified == nullptr) return fail("a template argument that is a template without a name");
    std::string text = qualified;
    // Arguments within the name could contain "::" themselves and would be split in the wrong
    // places.
    if (text.find('<') != std::string::npos)
        return fail("a template argument that is a member template of a class template");
    std::size_t from = 0;
    for (;;) {
        const std::size_t next = text.find("::", from);
        std::string part = text.substr(from, next == std::string::npos ? next : next - from);
        if (part.empty()) return fail("a template argument with an empty name");
        Component component;
        component.source =
            part == "(anonymous namespace)" ? "12_GLOBAL__N_1" : lengthPrefixed(part);
        if (chain.components.empty() && part == "std") chain.inStd = true;
        append(chain, std::move(component));
        if (next == std::string::npos) break;
        from = next + 2;
    }
    chain.formed = true;
    return true;
}

// ------------------------------------------------------- written-out forms

bool TypeMangler::spell(Dwarf_Die* die, std::string& text, unsigned depth) {
    // Appends the type's full form without substitutions. This form is the identity of a type in
    // `candidates`, so two DIEs for the same type must spell alike; that is why typedefs vanish
    // and qualifiers are put in one order. After a failure `text` may hold a part of the name.
    if (depth >= kMaxDepth) return fail("types nested deeper than 64");
    Dwarf_Die target;
    const bool hasTarget = attributeDie(die, DW_AT_type, target);
    switch (dwarf_tag(die)) {
        case DW_TAG_base_type: {
            const char* code = builtinTypeCode(dwarf_diename(die));
            if (code == nullptr) return fail("a builtin type the ABI has no code for");
            text += code;
            return true;
        }
        case DW_TAG_unspecified_type:
            text += "Dn";
            return true;
        case DW_TAG_typedef:
        case DW_TAG_atomic_type:
            // Unlike a pointer or a qualifier, a typedef without a type is refused and not read as
            // void.
            if (!hasTarget) return fail("a typedef of nothing");
            return spell(&target, text, depth + 1);
        case DW_TAG_const_type:
        case DW_TAG_volatile_type:
        case DW_TAG_restrict_type: {
            std::string letters;
            Dwarf_Die inner;
            bool isVoid;
            // Qualifiers that stand together form one unit, so the group is taken at once: the
            // target of `const char*` spells "Kc" and the pointer "PKc".
            qualifierGroup(die, letters, inner, isVoid);
            text += letters;
            if (isVoid) {
                text += "v";
                return true;
            }
            return spell(&inner, text, depth + 1);
        }
        case DW_TAG_pointer_type:
        case DW_TAG_reference_type:
        case DW_TAG_rvalue_reference_type: {
            const int tag = dwarf_tag(die);
            text += tag == DW_TAG_pointer_type ? "P" : tag == DW_TAG_reference_type ? "R" : "O";
            if (!hasTarget) {
                text += "v";
                return true;
            }
            return spell(&target, text, depth + 1);
        }
        case DW_TAG_structure_type:
        case DW_TAG_class_type:
        case DW_TAG_union_type:
        case DW_TAG_enumeration_type: {
            const Chain* chain = chainOf(die, depth + 1);
            if (chain == nullptr) return false;
            // The key always has the "N...E" form, even for a global class: "N3FooE", while the
            // compressed name is just "3Foo".
            text += chain->components.back().key;
            return true;
        }
        case DW_TAG_array_type: {
            Dwarf_Die child;
            if (dwarf_child(die, &child) == 0) {
                do {
                    if (dwarf_tag(&child) != DW_TAG_subrange_type) continue;
                    Dwarf_Attribute a;
                    Dwarf_Word count = 0;
                    // An element count is used as it is, while an upper bound is the last index: 9
                    // gives "A10_". A bound that is missing or not a constant gives "A_". Several
                    // dimensions follow each other, as in "A2_A3_i".
                    if (dwarf_attr(&child, DW_AT_count, &a) != nullptr &&
                        dwarf_formudata(&a, &count) == 0) {
                        text += "A" + std::to_string(count) + "_";
                    } else if (dwarf_attr(&child, DW_AT_upper_bound, &a) != nullptr &&
                               dwarf_formudata(&a, &count) == 0) {
                        text += "A" + std::to_string(count + 1) + "_";
                    } else {
                        text += "A_";
                    }
                } while (dwarf_siblingof(&child, &child) == 0);
            }
            if (!hasTarget) return fail("an array of nothing");
            return spell(&target, text, depth + 1);
        }
        case DW_TAG_subroutine_type: {
            text += "F";
            if (hasTarget) {
                if (!spell(&target, text, depth + 1)) return false;
            } else {
                text += "v";
            }
            // Collected apart from `text`, because an empty list has to be written as "v": void()
            // gives "FvvE", int(char) gives "FicE" and int(...) gives "FizE".
            std::string parameters;
            Dwarf_Die child;
            if (dwarf_child(die, &child) == 0) {
                do {
                    const int tag = dwarf_tag(&child);
                    if (tag == DW_TAG_unspecified_parameters) parameters += "z";
                    if (tag != DW_TAG_formal_parameter) continue;
                    Dwarf_Attribute a;
                    bool artificial = false;
                    if (dwarf_attr(&child, DW_AT_artificial, &a) != nullptr)
                        dwarf_formflag(&a, &artificial);
                    // An artificial parameter is the implicit object pointer, which a plain
                    // function type cannot express.
                    if (artificial) return fail("a pointer to a member function");
                    Dwarf_Die type;
                    if (!attributeDie(&child, DW_AT_type, type))
                        return fail("a parameter without a type");
                    if (!spell(&type, parameters, depth + 1)) return false;
                } while (dwarf_siblingof(&child, &child) == 0);
            }
            text += (parameters.empty() ? "v" : parameters) + "E";
            return true;
        }
        case DW_TAG_ptr_to_member_type: {
            Dwarf_Die owner;
            if (!attributeDie(die, DW_AT_containing_type, owner) || !hasTarget)
                return fail("a pointer to member without its class or type");
            text += "M";
            // The class comes first and the member's type second; emit keeps the same order.
            return spell(&owner, text, depth + 1) && spell(&target, text, depth + 1);
        }
        default:
            return fail("a type the ABI's type names do not cover");
    }
}

bool TypeMangler::literalValue(Dwarf_Die* parameter, Dwarf_Die* type, std::string& value) {
    // Only constants are read. An argument without this attribute has no number to write.
    Dwarf_Attribute a;
    if (dwarf_attr(parameter, DW_AT_const_value, &a) == nullptr)
        return fail("a template argument that is an address");
    // The type's encoding, through typedefs and qualifiers; an enum by the
    // type it is based on.
    Dwarf_Die peeled = *type;
    for (unsigned n = 0; n < kMaxDepth; ++n) {
        // Ends at the base type, or at an enumeration that does not state its underlying type.
        const int tag = dwarf_tag(&peeled);
        if (tag != DW_TAG_typedef && tag != DW_TAG_const_type && tag != DW_TAG_volatile_type &&
            tag != DW_TAG_enumeration_type)
            break;
        Dwarf_Die next;
        if (!attributeDie(&peeled, DW_AT_type, next)) break;
        peeled = next;
    }
    // The default serves such an enumeration, and also a base type without an encoding: the value
    // is read as signed.
    Dwarf_Word encoding = DW_ATE_signed;
    const int tag = dwarf_tag(&peeled);
    if (tag == DW_TAG_base_type) {
        Dwarf_Attribute e;
        if (dwarf_attr(&peeled, DW_AT_encoding, &e) != nullptr) dwarf_formudata(&e, &encoding);
    } else if (tag != DW_TAG_enumeration_type) {
        return fail("a template value that is no integer");
    }
    switch (encoding) {
        case DW_ATE_boolean: {
            Dwarf_Word number = 0;
            dwarf_formudata(&a, &number);
            // Whatever nonzero number is stored, true is written as "1".
            value = number != 0 ? "1" : "0";
            return true;
        }
        case DW_ATE_signed:
        case DW_ATE_signed_char: {
            Dwarf_Sword number = 0;
            if (dwarf_formsdata(&a, &number) != 0) return fail("a template value not read");
            // The ABI marks a negative number with "n", so -5 becomes "n5". The magnitude is
            // computed unsigned, as negating the smallest signed value would overflow.
            value = number < 0 ? "n" + std::to_string(0 - (unsigned long long)number)
                               : std::to_string((long long)number);
            return true;
        }
        case DW_ATE_unsigned:
        case DW_ATE_unsigned_char:
        case DW_ATE_UTF: {
            Dwarf_Word number = 0;
            if (dwarf_formudata(&a, &number) != 0) return fail("a template value not read");
            value = std::to_string((unsigned long long)number);
            return true;
        }
        default:
            return fail("a template value that is no integer");
    }
}

// Turns the spelling of an argument into operators, then a builtin code or a DIE. "char const*"
// loses "*" and then " const", which records P and K and leaves "char", so it is written as "PKc".
// Spellings that start with a parenthesis are values and go to readCast.
bool TypeMangler::readSpelt(const std::string& spelling, SpeltArgument& argument, unsigned depth) {
    std::string text = spelling;
    if (!text.empty() && text[0] == '(') return readCast(text, argument, depth);
    for (unsigned n = 0; n < kMaxDepth; ++n) {
        // Operators, outermost first: the last one spelt applies last.
        struct Operator {
            const char* spelt;
            const char* code;
        };
        bool found = false;
        // "&&" has to be tried before "&", which is a suffix of it.
        for (const Operator& op : {Operator{"&&", "O"}, Operator{"&", "R"}, Operator{"*", "P"},
                                   Operator{" const", "K"}, Operator{" volatile", "V"}}) {
            if (!endsWith(text, op.spelt)) continue;
            text.erase(text.size() - std::strlen(op.spelt));
            while (!text.empty() && text.back() == ' ') text.pop_back();
            argument.operators.push_back(op.code);
            found = true;
            break;
        }
        // A leading const applies to the innermost type, so it is taken only once no operator is
        // left at the end: "const char*" gives P first, then K.
        if (!found && text.compare(0, 6, "const ") == 0) {
            text.erase(0, 6);
            argument.operators.push_back("K");
            found = true;
        }
        if (!found) break;
    }
    // Qualifiers next to each other are one group, in the ABI's order.
    std::vector<std::string> grouped;
    // The text may give both orders: "int const volatile" records V, K and "int volatile const"
    // records K, V. Both become the single entry "VK", which matches the letters that
    // qualifierGroup makes for DIEs and counts as one substitution level.
    for (const std::string& op : argument.operators) {
        const bool qualifier = op == "K" || op == "V";
        if (qualifier && !grouped.empty() &&
            grouped.back().find_first_not_of("VK") == std::string::npos) {
            const std::string both = grouped.back() + op;
            grouped.back() = both.find('V') != std::string::npos
                                 ? (both.find('K') != std::string::npos ? "VK" : "V")
                                 : "K";
        } else {
            grouped.push_back(op);
        }
    }
    argument.operators = grouped;
    if (const char* code = builtinTypeCode(text.c_str())) {
        argument.code = code;
        return true;
    }
    if (text == "true" || text == "false") {
        // The whole literal is stored as a code with `literal` left empty, so the writers copy it
        // unchanged.
        argument.code = text == "true" ? "Lb1E" : "Lb0E";
        return true;
    }
    Dwarf_Die die;
    if (!named(text, die)) return fail("a template argument known only by its spelling");
    // The offset is kept and not the DIE; dieAt fetches it again when the argument is written.
    argument.die = dwarf_dieoffset(&die);
    std::string probe;
    // The text is thrown away. The call only makes sure that the type can be written, so that an
    // argument which cannot be is refused while it is read.
    return spell(&die, probe, depth + 1);
}

bool TypeMangler::readCast(const std::string& text, SpeltArgument& argument, unsigned depth) {
    // "(TYPE)VALUE": the type runs to the parenthesis that closes the first.
    int open = 0;
    // Zero can mean "not found", because index 0 holds the opening parenthesis. Counting the
    // nesting lets the type contain parentheses, as in "((anonymous namespace)::E)1".
    std::size_t close = 0;
    for (std::size_t i = 0; i < text.size() && close == 0; ++i) {
        if (text[i] == '(') ++open;
        if (text[i] == ')' && --open == 0) close = i;
    }
    if (close == 0) return fail("a template argument known only by its spelling");
    const std::string type = text.substr(1, close - 1);
    std::string value = text.substr(close + 1);
    const bool negative = !value.empty() && value[0] == '-';
    if (negative) value.erase(0, 1);
    // Only plain decimal digits are accepted; character literals and numbers with a suffix are
    // refused.
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
        return fail("a template value spelt as " + text);
    // Leading zeros go but one digit stays: "007" becomes "7" and "000" becomes "0". `literal` is
    // therefore never empty for a value, and the writers rely on that to tell values from types.
    value.erase(0, std::min(value.find_first_not_of('0'), value.size() - 1));
    argument.literal = (negative && value != "0" ? "n" : "") + value;
    if (const char* code = builtinTypeCode(type.c_str())) {
        argument.code = code;
        return true;
    }
    Dwarf_Die die;
    if (!named(type, die)) return fail("a template argument known only by its spelling");
    // Typedefs are peeled only for this check. The offset stored is that of the DIE found, and
    // spell and emit look through typedefs on their own.
    Dwarf_Die peeled = die;
    for (unsigned n = 0; n < kMaxDepth && dwarf_tag(&peeled) == DW_TAG_typedef; ++n) {
        Dwarf_Die next;
        if (!attributeDie(&peeled, DW_AT_type, next)) break;
        peeled = next;
    }
    if (dwarf_tag(&peeled) != DW_TAG_enumeration_type && dwarf_tag(&peeled) != DW_TAG_base_type)
        return fail("a template value of a type that is no integer");
    argument.die = dwarf_dieoffset(&die);
    std::string probe;
    return spell(&die, probe, depth + 1);
}

// Writes the argument without substitutions, for use in keys. A value 2 of a global enum Color
// gives "LN5ColorE2E", where emitSpelt would write "L5Color2E" if Color had not occurred before.
bool TypeMangler::spellSpelt(const SpeltArgument& argument, std::string& text, unsigned depth) {
    for (const std::string& op : argument.operators) text += op;
    if (!argument.literal.empty()) text += "L";
    if (!argument.code.empty()) {
        text += argument.code;
    } else {
        Dwarf_Die die = dieAt(argument.die);
        if (!spell(&die, text, depth + 1)) return false;
    }
    if (!argument.literal.empty()) text += argument.literal + "E";
    return true;
}

bool TypeMangler::emitSpelt(const SpeltArgument& argument, unsigned depth) {
    if (!argument.literal.empty()) {
        // A literal is no candidate; its type is.
        out += "L";
        if (!argument.code.empty()) {
            out += argument.code;
        } else {
            Dwarf_Die die = dieAt(argument.die);
            if (!emit(&die, depth + 1)) return false;
        }
        out += argument.literal + "E";
        return true;
    }
    std::string base;
    SpeltArgument bare = argument;
    bare.operators.clear();
    // The base is spelt as in DIE-based keys, so a type met once as a spelling and once as a DIE
    // shares one candidate.
    if (!spellSpelt(bare, base, depth)) return false;
    // The key of each operator level, outermost first.
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < argument.operators.size(); ++i) {
        std::string key;
        // For the operators P, K over "c" the keys are "PKc" and "Kc".
        for (std::size_t j = i; j < argument.operators.size(); ++j) key += argument.operators[j];
        keys.push_back(key + base);
    }
    std::size_t written = 0;
    for (; written < keys.size(); ++written) {
        // Operators are written from the outside in until some level has been named before. With
        // "Kc" known as S_, the pointer comes out as "PS_" and neither "K" nor "c" is written.
        if (substituted(keys[written])) break;
        out += argument.operators[written];
    }
    if (written == keys.size()) {
        if (!argument.code.empty()) {
            out += argument.code;
        } else {
            Dwarf_Die die = dieAt(argument.die);
            if (!emit(&die, depth + 1)) return false;
        }
    }
    while (written-- > 0) add(keys[written]);
    return true;
}

// --------------------------------------------------------- compressed form

bool TypeMangler::substituted(const std::string& key) {
    // Has a side effect: on a match it writes the substitution to `out` at once, so it may be
    // called only where the type itself would be written. The first candidate is "S_", the second
    // "S0_", the twelfth "SA_" and the 38th "S10_".
    auto found = candidates.find(key);
    if (found == candidates.end()) return false;
    out += found->second == 0 ? std::string("S_") : "S" + base36(found->second - 1) + "_";
    return true;
}

void TypeMangler::add(const std::string& key) {
    // The number is the count of candidates so far. A key that is already there keeps its first
    // number and leaves no gap for the next one.
    candidates.emplace(key, unsigned(candidates.size()));
}

// The compressed counterpart of spell. It writes to `out` and records candidates, so types have to
// be visited exactly in the order they appear in the name.
bool TypeMangler::emit(Dwarf_Die* die, unsigned depth) {
    if (depth >= kMaxDepth) return fail("types nested deeper than 64");
    const int tag = dwarf_tag(die);
    // Builtin types are never candidates, so their written-out form is final.
    if (tag == DW_TAG_base_type || tag == DW_TAG_unspecified_type) return spell(die, out, depth);
    Dwarf_Die target;
    const bool hasTarget = attributeDie(die, DW_AT_type, target);
    if (tag == DW_TAG_typedef || tag == DW_TAG_atomic_type) {
        if (!hasTarget) return fail("a typedef of nothing");
        return emit(&target, depth + 1);
    }
    if (isClassTag(tag) || tag == DW_TAG_enumeration_type) {
        const Chain* chain = chainOf(die, depth + 1);
        // emitNamed does the lookup and the adding for named types, as each of their prefixes may
        // be a candidate too.
        return chain != nullptr && emitNamed(*chain, depth + 1);
    }
    std::string key;
    // The key is formed before anything is written, for two reasons: the whole type may be known
    // already, and spell refuses what cannot be named, so the cases below need not repeat its
    // checks.
    if (!spell(die, key, depth)) return false;
    if (substituted(key)) return true;
    switch (tag) {
        case DW_TAG_const_type:
        case DW_TAG_volatile_type:
        case DW_TAG_restrict_type:
        case DW_TAG_pointer_type:
        case DW_TAG_reference_type:
        case DW_TAG_rvalue_reference_type: {
            // The qualifiers or the pointer, then the type they apply to.
            Dwarf_Die inner = target;
            // `target` is not set when there is no type; isVoid keeps it from being read. For
            // qualifiers, qualifierGroup sets both variables again.
            bool isVoid = !hasTarget;
            if (tag == DW_TAG_pointer_type) {
                out += "P";
            } else if (tag == DW_TAG_reference_type) {
                out += "R";
            } else if (tag == DW_TAG_rvalue_reference_type) {
                out += "O";
            } else {
                std::string letters;
                qualifierGroup(die, letters, inner, isVoid);
                out += letters;
            }
            if (isVoid) {
                out += "v";
            } else if (!emit(&inner, depth + 1)) {
                return false;
            }
            break;
        }
        case DW_TAG_array_type:
        case DW_TAG_subroutine_type:
        case DW_TAG_ptr_to_member_type: {
            // The parts before the element, return or member type, then
            // those types in turn.
            if (tag == DW_TAG_array_type) {
                // One dimension: the inner ones have no DIE of their own.
                const std::size_t end = key.find('_');
                // A second "A" within the leading run of bounds, as in "A2_A3_i", shows an inner
                // array. That inner array would have to be a candidate of its own, "A3_i", so the
                // type is refused.
                if (end == std::string::npos ||
                    key.find('A', 1) < key.find_first_not_of("A0123456789_"))
                    return fail("an array of several dimensions");
                // Copies the bound from the key, for example "A10_" from "A10_i"; the element type
                // follows through emit so that it can be substituted.
                out += key.substr(0, end + 1);
                if (!hasTarget || !emit(&target, depth + 1)) return false;
            } else if (tag == DW_TAG_ptr_to_member_type) {
                Dwarf_Die owner;
                if (!attributeDie(die, DW_AT_containing_type, owner)) return false;
                out += "M";
                if (!emit(&owner, depth + 1) || !emit(&target, depth + 1)) return false;
            } else {
                out += "F";
                if (hasTarget) {
                    if (!emit(&target, depth + 1)) return false;
                } else {
                    out += "v";
                }
                bool any = false;
                Dwarf_Die child;
                if (dwarf_child(die, &child) == 0) {
                    do {
                        const int childTag = dwarf_tag(&child);
                        if (childTag == DW_TAG_unspecified_parameters) {
                            out += "z";
                            any = true;
                        }
                        if (childTag != DW_TAG_formal_parameter) continue;
                        Dwarf_Die type;
                        // Parameters go straight to `out`, as each may use or add candidates;
                        // hence the flag, where spell tests for an empty string.
                        if (!attributeDie(&child, DW_AT_type, type) || !emit(&type, depth + 1))
                            return false;
                        any = true;
                    } while (dwarf_siblingof(&child, &child) == 0);
                }
                if (!any) out += "v";
                out += "E";
            }
            break;
        }
        default:
            return fail("a type the ABI's type names do not cover");
    }
    // Comes after the parts, so inner types get the lower numbers: `const char*` records "Kc" as
    // S_ and "PKc" as S0_.
    add(key);
    return true;
}

// Writes a named type in compressed form. It tries, in this order, a substitution for the whole,
// the local form, an abbreviation for the whole, the unscoped form and the nested form. The order
// matters, because an abbreviated type must return before it is added as a candidate.
bool TypeMangler::emitNamed(const Chain& chain, unsigned depth) {
    const std::vector<Component>& parts = chain.components;
    const std::string& whole = parts.back().key;
    if (substituted(whole)) return true;
    if (chain.function != 0) {
        // The function's encoding is copied with its own substitutions, which count from an empty
        // table, and the candidates in it are not recorded here. Anything written before or after
        // it could get wrong numbers, so a local class may only be the outermost name.
        if (!candidates.empty() || depth > 1)
            return fail("a local class inside another type's name");
        // A struct S in main gives "Z4mainE1S", a second S there "Z4mainE1S_0", and a class T
        // inside the first S "Z4mainEN1S1TE".
        out += "Z" + chain.encoding + "E";
        if (parts.size() > 1) out += "N";
        for (const Component& part : parts) {
            if (!part.arguments.empty()) return fail("a template in a function");
            out += part.source;
        }
        if (parts.size() > 1) out += "E";
        out += chain.discriminator;
        add(whole);
        return true;
    }
    if (const char* code = wholeAbbreviation(whole)) {
        out += code;
        return true;
    }
    // "std" itself is never a candidate and is written as "St", so it is left out of the
    // components handled below.
    const std::size_t first = chain.inStd ? 1 : 0;
    if (parts.size() == first + 1) {
        // Unscoped: the name alone, or after "St".
        const Component& part = parts.back();
        const std::string& name = part.arguments.empty() ? part.key : part.templateKey;
        // For std::allocator<char> this writes "Sa", then "IcE" follows. "Sa" is not added to the
        // candidates, but the complete "SaIcE" is.
        if (const char* code = chain.inStd ? templateAbbreviation(name) : nullptr) {
            out += code;
            if (part.arguments.empty()) return true;  // the template itself
        } else if (part.arguments.empty() || !substituted(part.templateKey)) {
            out += (chain.inStd ? "St" : "") + part.source;
            // The template's name is added before its arguments are written. In std::vector<int>
            // it is S_, allocator<int> becomes S0_ and the complete vector S1_.
            if (!part.arguments.empty()) add(part.templateKey);
        }
        if (!part.arguments.empty() && !writeArguments(part, true, out, depth)) return false;
        add(whole);
        return true;
    }
    // Nested: the longest prefix named before (or abbreviated), then the
    // components after it, each a new candidate. Pieces: per component its
    // template's name (when it has arguments), then the component.
    struct Piece {
        const std::string* key;
        const Component* part;
        bool isTemplateName;
    };
    std::vector<Piece> pieces;
    for (std::size_t i = first; i < parts.size(); ++i) {
        if (!parts[i].arguments.empty()) pieces.push_back({&parts[i].templateKey, &parts[i], true});
        pieces.push_back({&parts[i].key, &parts[i], false});
    }
    out += "N";
    std::size_t next = 0;
    // Searches from the longest proper prefix down to the shortest. The last piece is skipped,
    // since the whole type was looked up at the start.
    for (std::size_t p = pieces.size() - 1; p-- > 0;) {
        const std::string& key = *pieces[p].key;
        const char* code = nullptr;
        // Abbreviations cover only names directly in std, so only the first component after it is
        // tried. A class "_Rep" in the old library's std::string thus gives "NSs4_RepE".
        if (chain.inStd && pieces[p].part == &parts[first]) {
            code = pieces[p].isTemplateName ? templateAbbreviation(key) : wholeAbbreviation(key);
        }
        if (code != nullptr) {
            out += code;
        } else if (!substituted(key)) {
            continue;
        }
        next = p + 1;
        break;
    }
    // With a prefix found, "std" is part of it and must not be written again.
    if (next == 0 && chain.inStd) out += "St";
    for (std::size_t p = next; p < pieces.size(); ++p) {
        const Piece& piece = pieces[p];
        const bool argumentsOnly = !piece.isTemplateName && !piece.part->arguments.empty();
        if (argumentsOnly) {
            // Its template's name was written (or substituted) just before.
            if (!writeArguments(*piece.part, true, out, depth)) return false;
        } else {
            out += piece.part->source;
        }
        // Each further prefix becomes a candidate in turn, the last being the type itself. For
        // "N3tlm19tlm_generic_payloadE" the namespace is S_ and the class S0_.
        add(*piece.key);
    }
    out += "E";
    return true;
}

// ------------------------------------------------------- template arguments

bool TypeMangler::writeType(Dwarf_Die* die, bool compressed, std::string& text, unsigned depth) {
    // emit writes to `out` and ignores `text`, so callers that ask for the compressed form must
    // pass `out` as `text`; otherwise the surrounding letters and the types would end up in
    // different strings.
    return compressed ? emit(die, depth) : spell(die, text, depth);
}

bool TypeMangler::writeSpelt(const SpeltArgument& argument, bool compressed, std::string& text,
                             unsigned depth) {
    return compressed ? emitSpelt(argument, depth) : spellSpelt(argument, text, depth);
}

// Writes "I", the arguments and "E" in either form. Described arguments come from the children of
// component.die, spelt ones from component.spelt. chainOf uses it for keys and emitNamed for
// names, so both forms have the same arguments in the same order.
bool TypeMangler::writeArguments(const Component& component, bool compressed, std::string& text,
                                 unsigned depth) {
    text += "I";
    auto spelt = [&]() {
        for (const SpeltArgument& argument : component.spelt) {
            if (!writeSpelt(argument, compressed, text, depth + 1)) return false;
        }
        return true;
    };
    Dwarf_Die die = dieAt(component.die);
    Dwarf_Die child;
    // An offset of 0 means that no DIE describes the arguments; then all of them come from the
    // spelling.
    if (component.die != 0 && dwarf_child(&die, &child) == 0) {
        do {
            Dwarf_Die element;
            if (dwarf_tag(&child) == DW_TAG_GNU_template_parameter_pack &&
                dwarf_child(&child, &element) != 0) {
                // The pack described without its elements: those spelt.
                text += "J";
                if (!spelt()) return false;
                text += "E";
                continue;
            }
            if (isTemplateParameter(dwarf_tag(&child)) &&
                !writeArgument(&child, compressed, text, depth + 1))
                return false;
        } while (dwarf_siblingof(&child, &child) == 0);
    }
    // Spelt arguments that were written inside a pack must not appear a second time here.
    if (!component.speltInPack && !spelt()) return false;
    text += "E";
    return true;
}

bool TypeMangler::writeArgument(Dwarf_Die* parameter, bool compressed, std::string& text,
                                unsigned depth) {
    if (depth >= kMaxDepth) return fail("types nested deeper than 64");
    Dwarf_Die type;
    const bool hasType = attributeDie(parameter, DW_AT_type, type);
    switch (dwarf_tag(parameter)) {
        case DW_TAG_template_type_parameter:
            // An argument without a type is void.
            if (!hasType) {
                text += "v";
                return true;
            }
            return writeType(&type, compressed, text, depth + 1);
        case DW_TAG_GNU_template_template_param: {
            Dwarf_Attribute a;
            const char* name = dwarf_attr(parameter, DW_AT_GNU_template_name, &a) != nullptr
                                   ? dwarf_formstring(&a)
                                   : nullptr;
            Chain chain;
            if (!templateName(name, chain)) return false;
            // The local chain is emitted like any named type, so std::allocator as a template
            // argument comes out as "Sa".
            if (compressed) return emitNamed(chain, depth + 1);
            text += chain.components.back().key;
            return true;
        }
        case DW_TAG_GNU_template_parameter_pack: {
            // A pack that has elements, nested packs included; the callers accept only template
            // parameter tags, so other children are passed over.
            text += "J";
            Dwarf_Die child;
            if (dwarf_child(parameter, &child) == 0) {
                do {
                    if (isTemplateParameter(dwarf_tag(&child)) &&
                        !writeArgument(&child, compressed, text, depth + 1))
                        return false;
                } while (dwarf_siblingof(&child, &child) == 0);
            }
            text += "E";
            return true;
        }
        // Since the callers filter by tag, only value parameters get here. The int value 5 gives
        // "Li5E" and -5 gives "Lin5E"; the type in between may be substituted, the literal as a
        // whole is not a candidate.
        default: {
            // A value: "L" type value "E".
            std::string value;
            if (!hasType) return fail("a template value without a type");
            if (!literalValue(parameter, &type, value)) return false;
            text += "L";
            if (!writeType(&type, compressed, text, depth + 1)) return false;
            text += value + "E";
            return true;
        }
    }
}

}  // namespace types_db
}  // namespace _jyx_telva_v2
