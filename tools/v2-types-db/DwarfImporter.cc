// The DWARF 4 importer of `v2_types_db import` (see DwarfImporter.h).
#include "v2-types-db/DwarfImporter.h"

#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dwarf2/DwarfUtil.h"
#include "types/SetCurrentTypesData.h"
#include "utl/Exception.h"
#include "v2-types-db/TypeMangler.h"

namespace _jyx_telva_v2 {
namespace types_db {

using _jyx_telva_utl::Exception;
using namespace types::ondisk;

namespace {

// Keys of records that have no DIE of their own, above every DIE offset.
constexpr uint64_t kInnerDimensionKey = 1ull << 48;  // + dimension << 40 + offset
// The key of the type record made for a member function. A method DIE is a subprogram and no type,
// so its function type needs a key that no DIE offset can equal: the method at offset 0x2f0 gets
// 0x01000000000002f0. addMethod both defines and refers to the type under this key.
constexpr uint64_t kMethodTypeKey = 1ull << 56;      // + method DIE offset
// DWARF has no DIE for void, it just leaves DW_AT_type out, so the one void record needs an
// invented key. voidReference makes the record at its first use, and later uses share it.
constexpr uint64_t kVoidKey = 1ull << 60;
// Bounds the recursion over nested DIEs and the loops that climb to enclosing scopes, so that
// damaged or absurdly deep input ends in a skip or a shortened name and not in an exhausted stack.
constexpr unsigned kMaxNesting = 256;
// Bounds the recursion that spells template arguments. A type that runs in a circle through its
// own DW_AT_type references reaches this depth and is then spelt "7unknown".
constexpr unsigned kMaxMangleDepth = 64;

// Visibility codes as stored: DWARF's accessibility codes.
constexpr unsigned kPublic = DW_ACCESS_public;
constexpr unsigned kPrivate = DW_ACCESS_private;

// The form in which an Itanium mangled name writes an identifier: its length in bytes, then the
// text, so "vector" becomes "6vector". An empty text gives "0".
std::string lengthPrefixed(const std::string& text) { return std::to_string(text.size()) + text; }

// The readable form of a linkage name; a name that is no C++ mangling (a C
// function "Ss", a global "i") stays as it is.
std::string demangled(const char* mangled) {
    if (mangled == nullptr) return std::string();
    // Without this test the demangler would also take bare type codes: a C global called "i" would
    // come back as "int".
    if (std::strncmp(mangled, "_Z", 2) != 0) return mangled;
    int status = 0;
    char* text = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // When the demangler gives up, the mangled name itself is the readable name, so the result is
    // empty only for a null or empty input. The text comes from malloc, hence the free, which also
    // accepts null.
    std::string result = status == 0 && text != nullptr ? text : mangled;
    std::free(text);
    return result;
}

// `path` with its "." components, empty components and "NAME/.." pairs
// folded away; ".." at the root of an absolute path stays at the root, and a
// relative path keeps the ".." it starts with.
std::string foldedPath(const std::string& path) {
    const bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> kept;
    std::size_t start = 0;
    // The loop runs once more when `start` equals the length, which handles the empty component
    // after a final "/". At the last component `end` is the length, so `start` becomes length + 1
    // and the loop stops.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            // "NAME/.." drops the name kept last. A kept ".." must not be dropped by another "..",
            // or "../../a" would wrongly fold to "a". "/b/out/../src/a.cc" keeps b, then out,
            // drops out again, and ends as "/b/src/a.cc".
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
                continue;
            }
            if (absolute) continue;
        }
        kept.push_back(component);
    }
    // A relative path that folds away entirely, such as "a/..", becomes "." so that the result is
    // never an empty name; an absolute one is left as "/".
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) result += (i == 0 ? "" : "/") + kept[i];
    return result.empty() ? std::string(".") : result;
}

// The tags that walk and fillBlock hand to makeType, and the ones referenceTo accepts as targets.
// DW_TAG_unspecified_type is included so that makeType can count it as skipped, although
// referenceTo gives no reference to it. A tag added here needs a case in makeType as well: a type
// that is referenced but has no record makes run refuse the file.
bool isTypeTag(int tag) {
    switch (tag) {
        case DW_TAG_base_type:
        case DW_TAG_pointer_type:
        case DW_TAG_reference_type:
        case DW_TAG_rvalue_reference_type:
        case DW_TAG_const_type:
        case DW_TAG_volatile_type:
        case DW_TAG_typedef:
        case DW_TAG_structure_type:
        case DW_TAG_class_type:
        case DW_TAG_union_type:
        case DW_TAG_enumeration_type:
        case DW_TAG_array_type:
        case DW_TAG_subroutine_type:
        case DW_TAG_ptr_to_member_type:
        case DW_TAG_restrict_type:
        case DW_TAG_atomic_type:
        case DW_TAG_unspecified_type:
            return true;
        default:
            return false;
    }
}

// Classes, structs and unions are the types whose children are walked again after the record is
// made, because they can hold nested types. They also count as scopes when names are put together.
bool isClassTag(int tag) {
    return tag == DW_TAG_structure_type || tag == DW_TAG_class_type || tag == DW_TAG_union_type;
}

// A tag's name for the report of what was skipped.
std::string tagName(int tag) {
    // The macro returns a tag's own spelling as the report key. Tags outside the list are shown in
    // hexadecimal, so distinct unknown tags are still counted apart.
    switch (tag) {
#define V2_TAG(name) \
    case name:       \
        return #name;
        V2_TAG(DW_TAG_inlined_subroutine)
        V2_TAG(DW_TAG_GNU_call_site)
        V2_TAG(DW_TAG_call_site)
        V2_TAG(DW_TAG_label)
        V2_TAG(DW_TAG_imported_declaration)
        V2_TAG(DW_TAG_imported_module)
        V2_TAG(DW_TAG_imported_unit)
        V2_TAG(DW_TAG_unspecified_type)
        V2_TAG(DW_TAG_partial_unit)
        V2_TAG(DW_TAG_type_unit)
        V2_TAG(DW_TAG_dwarf_procedure)
        V2_TAG(DW_TAG_GNU_template_parameter_pack)
        V2_TAG(DW_TAG_GNU_formal_parameter_pack)
        V2_TAG(DW_TAG_variant_part)
        V2_TAG(DW_TAG_namelist)
#undef V2_TAG
        default: {
            // The text is at most 17 characters, 9 for "DW_TAG 0x" and 8 hexadecimal digits, so it
            // fits with its closing NUL.
            char text[32];
            std::snprintf(text, sizeof text, "DW_TAG 0x%x", unsigned(tag));
            return text;
        }
    }
}

// The children of a DIE, in order.
std::vector<Dwarf_Die> childrenOf(Dwarf_Die* die) {
    // The DIEs are copied into a vector, so callers may recurse or move about the debug
    // information while they loop over it. A DIE without children and one whose children cannot be
    // read both give an empty vector.
    std::vector<Dwarf_Die> children;
    Dwarf_Die child;
    if (dwarf_child(die, &child) != 0) return children;
    do {
        children.push_back(child);
    } while (dwarf_siblingof(&child, &child) == 0);
    return children;
}

// Closes what the importer opened, in reverse order.
struct Resources {
    // Fields start out as "not opened", so the destructor closes just what open managed to open
    // before a refusal. The order matters: the Dwarf handle reads through the Elf handle, which
    // maps the file. A Dwarf made by dwarf_begin_elf does not own its Elf, so both are ended here.
    int fd = -1;
    Elf* elf = nullptr;
    Dwarf* dwarf = nullptr;
    ~Resources() {
        if (dwarf != nullptr) dwarf_end(dwarf);
        if (elf != nullptr) elf_end(elf);
        if (fd >= 0) close(fd);
    }
};

// Turns one ELF file's DWARF into records of the writer. A first pass over the units fills
// `parents` and `namedTypes`, which the naming methods need; a second one makes the records. Types
// are known to the writer by key, mostly the offset of their DIE, so a record can refer to a type
// that has none yet; `pending` lists the types still to be made. An object serves a single run.
class Importer {
  public:
    Importer(const std::string& path, TypesDbWriter& writer, ImportReport& report)
        : path(path), writer(writer), report(report) {}

    void run();

  private:
    // Ends the import with an exception whose text starts with the file's path. It does not
    // return, which callers rely on: dieAt, for example, has no other way out for an offset that
    // finds nothing.
    [[noreturn]] void refuse(const std::string& message) const {
        Exception::throwException((path + ": " + message).c_str());
    }
    // Counts something left out or only approximated, by its description. The import goes on, so
    // this is for losses that leave the remaining records usable; damage goes to refuse.
    void skip(const std::string& what) { ++report.skipped[what]; }

    void open();
    void checkUnits();
    void loadLocationSection();
    void recordParents(Dwarf_Die* die, unsigned depth);

    // ---- Names -------------------------------------------------------------
    Dwarf_Die dieAt(Dwarf_Off offset);
    // False for a unit's top DIE and for DIEs below the nesting limit, which have no entry in
    // `parents`. The loops that climb the scopes end on that.
    bool parentOf(Dwarf_Off offset, Dwarf_Die& parent);
    // The Itanium components of the scope enclosing `die` (outermost first)
    // and the local-name prefix "Z<function>E" when it lies in a function.
    void scopeOf(Dwarf_Die* die, std::vector<std::string>& components, std::string& local);
    // The enclosing scopes as the source spells them ("std",
    // "(anonymous namespace)::Outer"); empty at the top level.
    std::string qualifiedScope(Dwarf_Die* die);
    // Enters the named types of a unit under their qualified names, for
    // template arguments that are only spelt out in a class's name.
    void recordNamedTypes(Dwarf_Die* die, unsigned depth);
    // The source name and template arguments of a class or enum.
    std::string ownComponent(Dwarf_Die* die);
    std::string templateArguments(Dwarf_Die* die, unsigned depth);
    std::string templateArgument(Dwarf_Die* die, unsigned depth);
    // The mangling of a template argument as the DWARF name spells it.
    std::string mangledTypeText(std::string text, unsigned depth);
    // The full mangled name of a class or enum (a temporary name with "._"
    // for an anonymous one inside a scope; empty at the top level).
    const std::string& className(Dwarf_Die* die);
    // The Itanium mangling of any type DIE, for template arguments.
    std::string mangledType(Dwarf_Die* die, unsigned depth);
    std::string mangledTypeOf(Dwarf_Die* die, unsigned depth);
    // The key of a class, struct, union or enum: the name `typeid` gives it
    // (TypeMangler); where that cannot be formed, the name above (counted
    // in the report); an unnamed one's is left to the naming step.
    std::string typeKey(Dwarf_Die* die);

    // ---- References -------------------------------------------------------
    // The reference word of the type `die`'s attribute names (through
    // specifications); void when the attribute is missing and `voidWhenMissing`.
    uint32_t typeReference(Dwarf_Die* die, unsigned attribute = DW_AT_type,
                           bool voidWhenMissing = true);
    // `depth` counts just the restrict and atomic qualifiers followed so far, so that a circle of
    // them ends with no reference.
    uint32_t referenceTo(Dwarf_Die* target, unsigned depth = 0);
    uint32_t voidReference();

    // ---- Records -------------------------------------------------------------
    void walk(Dwarf_Die* die, unsigned depth);
    void makeType(Dwarf_Die* die);
    void makeBase(Dwarf_Die* die);
    void makeCompound(Dwarf_Die* die);
    void makeEnum(Dwarf_Die* die);
    void makeArray(Dwarf_Die* die);
    void makeFunctionType(Dwarf_Die* die, uint64_t key, Type::Kind kind, uint32_t classReference);
    void addMethod(uint32_t compound, Dwarf_Die* method, uint32_t classReference, bool isClass);
    void addTypeName(const char* name, uint32_t type, Dwarf_Die* die, uint8_t kind);
    void makeFunction(Dwarf_Die* die);
    void fillBlock(uint32_t function, uint32_t block, Dwarf_Die* scope, unsigned depth);
    void makeGlobal(Dwarf_Die* die);

    // ---- Attributes -------------------------------------------------------
    Bytes location(Dwarf_Die* die, unsigned attribute);
    Bytes locationList(Dwarf_Word offset);
    uint32_t text(const char* value) { return writer.text(value); }
    const char* declFile(Dwarf_Die* die);
    uint32_t lineOf(Dwarf_Die* die) {
        // Zero stands for an unknown line, also when the attribute is there but holds no positive
        // number.
        int line = 0;
        return dwarf_decl_line(die, &line) == 0 && line > 0 ? uint32_t(line) : 0;
    }
    bool flag(Dwarf_Die* die, unsigned attribute) {
        // Follows DW_AT_abstract_origin and DW_AT_specification, so a definition outside its class
        // still finds the flags set on the declaration inside it. A missing or unreadable flag
        // counts as false.
        Dwarf_Attribute a;
        bool value = false;
        return dwarf_attr_integrate(die, attribute, &a) != nullptr &&
               dwarf_formflag(&a, &value) == 0 && value;
    }
    bool unsignedValue(Dwarf_Die* die, unsigned attribute, Dwarf_Word& value) {
        // When the attribute is missing, `value` keeps what the caller put there, and callers use
        // that as their default: makeCompound presets the size of a member's type before it asks
        // for DW_AT_byte_size. Like flag, it looks through specifications and abstract origins.
        Dwarf_Attribute a;
        return dwarf_attr_integrate(die, attribute, &a) != nullptr &&
               dwarf_formudata(&a, &value) == 0;
    }
    // An array bound: signed only in the signed form (DW_FORM_sdata,
    // DW_FORM_implicit_const); a plain constant is the index type's, which
    // g++ makes unsigned (libdw's formsdata would take the upper bound 255
    // of a 256-element array, one byte 0xff, for -1).
    bool boundValue(Dwarf_Die* die, unsigned attribute, int64_t& value) {
        Dwarf_Attribute a;
        // Bounds belong to the subrange DIE itself, so no specification is followed here. On
        // false, `value` is as the caller set it: makeArray relies on that for the lower bound 0.
        if (dwarf_attr(die, attribute, &a) == nullptr) return false;
        if (dwarf_whatform(&a) == DW_FORM_sdata || dwarf_whatform(&a) == DW_FORM_implicit_const) {
            Dwarf_Sword sword = 0;
            if (dwarf_formsdata(&a, &sword) != 0) return false;
            value = sword;
            return true;
        }
        Dwarf_Word word = 0;
        if (dwarf_formudata(&a, &word) != 0) return false;
        // A bound above the signed 32-bit range wraps when makeArray stores it: 0xFFFFFFFF, as
        // given for an array of no elements, is stored as -1, the same as an unknown extent from
        // 0.
        value = int64_t(word);
        return true;
    }
    // The linkage name (through specifications), else the name.
    const char* linkageName(Dwarf_Die* die) {
        // The result may be null for a DIE with no name of either sort. When there is no linkage
        // name, the pointer is the very one that dwarf_diename gives, and callers compare pointers
        // to tell the two cases apart.
        Dwarf_Attribute a;
        for (unsigned attribute :
             {unsigned(DW_AT_linkage_name), unsigned(DW_AT_MIPS_linkage_name)}) {
            if (dwarf_attr_integrate(die, attribute, &a) != nullptr) {
                if (const char* name = dwarf_formstring(&a)) return name;
            }
        }
        return dwarf_diename(die);
    }
    unsigned accessibility(Dwarf_Die* die, bool isClass) {
        Dwarf_Word value = 0;
        // Codes outside 1 to 3 count as not given. The default then follows the C++ rule for the
        // enclosing type: private (3) in a class, public (1) in a struct or union, for bases as
        // well as for members.
        if (unsignedValue(die, DW_AT_accessibility, value) && value >= 1 && value <= 3)
            return unsigned(value);
        return isClass ? kPrivate : kPublic;
    }
    uint32_t sizeOf(Dwarf_Die* die);

    std::string path;
    TypesDbWriter& writer;
    ImportReport& report;
    // A member, so that an exception thrown out of run still closes everything when the Importer
    // is destroyed. `debugLoc` points into data this owns and is valid just as long.
    Resources resources;
    const uint8_t* debugLoc = nullptr;
    std::size_t debugLocSize = 0;
    // The start address of the unit being walked, or 0 if it has none. run sets it before each
    // walk because locationList writes it in front of the lists it copies.
    uint32_t unitBase = 0;
    // Child offset to parent offset, for all units. DWARF stores no way up from a DIE, so without
    // this map no enclosing scope could be found.
    std::unordered_map<Dwarf_Off, Dwarf_Off> parents;
    // Finished names by DIE offset. className returns references into this map; they stay valid
    // while it grows, since unordered_map does not move its elements on a rehash.
    std::unordered_map<Dwarf_Off, std::string> classNames;
    std::unordered_map<std::string, Dwarf_Off> namedTypes;  // qualified name -> DIE
    std::unordered_set<Dwarf_Off> naming;                   // class names being made (cycles)
    std::vector<Dwarf_Off> pending;                         // type DIEs referenced before made
    // Built in run and not in the constructor, because it needs the Dwarf handle that open
    // provides.
    std::unique_ptr<TypeMangler> mangler;
    // Declaration files as recorded, by compile directory and the name the
    // line table gives ("DIR\0NAME").
    std::unordered_map<std::string, std::string> declFiles;
};

// ------------------------------------------------------------------- setup

void Importer::open() {
    // libelf wants its version set before any file is opened; without this call elf_begin fails.
    elf_version(EV_CURRENT);
    resources.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (resources.fd < 0) refuse(std::strerror(errno));
    resources.elf = elf_begin(resources.fd, ELF_C_READ_MMAP, nullptr);
    if (resources.elf == nullptr || elf_kind(resources.elf) != ELF_K_ELF) refuse("no ELF file");
    const char* ident = elf_getident(resources.elf, nullptr);
    if (ident == nullptr) refuse("no ELF file");
    // The class and byte order are settled before any DWARF is read. Later code depends on both:
    // locationList takes entries as pairs of 4-byte little-endian addresses, and sizeOf counts 4
    // bytes for a pointer.
    if (ident[EI_CLASS] != ELFCLASS32) {
        refuse(ident[EI_CLASS] == ELFCLASS64 ? "a 64-bit ELF file: only 32-bit files are imported"
                                             : "an ELF file of unknown class");
    }
    if (ident[EI_DATA] != ELFDATA2LSB)
        refuse("a big-endian ELF file: only little-endian files are imported");
    resources.dwarf = dwarf_begin_elf(resources.elf, DWARF_C_READ, nullptr);
    if (resources.dwarf == nullptr) refuse("no DWARF debug information");
}

void Importer::checkUnits() {
    Dwarf_Off offset = 0, next = 0;
    std::size_t headerSize = 0;
    Dwarf_Half version = 0;
    Dwarf_Off abbrev = 0;
    uint8_t addressSize = 0, offsetSize = 0;
    int status;
    // dwarf_next_unit gives 0 for a unit, a positive number at the end and a negative one for
    // damage, so the loop's last status tells a complete section from a broken one. All units are
    // checked before the first record is written, so a file with a single unit of another version
    // is refused as a whole.
    while ((status = dwarf_next_unit(resources.dwarf, offset, &next, &headerSize, &version, &abbrev,
                                     &addressSize, &offsetSize, nullptr, nullptr)) == 0) {
        if (version != 4) {
            char message[160];
            std::snprintf(
                message, sizeof message,
                "the compilation unit at offset 0x%llx is DWARF %u: only DWARF 4 is imported",
                (unsigned long long)offset, unsigned(version));
            refuse(message);
        }
        if (addressSize != 4) refuse("a compilation unit has no 4-byte addresses");
        ++report.units;
        offset = next;
    }
    if (status < 0) refuse(std::string("damaged debug information: ") + dwarf_errmsg(-1));
    // Debug sections may be present and yet hold no unit. Such a file is refused just like one
    // without the sections, so that it does not yield an empty database.
    if (report.units == 0) refuse("no DWARF debug information");
}

void Importer::loadLocationSection() {
    std::size_t names = 0;
    // The section's absence is no error here, since a file can do without location lists.
    // `debugLoc` then stays null, and locationList refuses the file if an attribute does point to
    // a list.
    if (elf_getshdrstrndx(resources.elf, &names) != 0) return;
    Elf_Scn* section = nullptr;
    while ((section = elf_nextscn(resources.elf, section)) != nullptr) {
        GElf_Shdr header;
        if (gelf_getshdr(section, &header) == nullptr) continue;
        const char* name = elf_strptr(resources.elf, names, header.sh_name);
        if (name == nullptr || std::strcmp(name, ".debug_loc") != 0) continue;
        // Decompression has to come before elf_getdata, which would otherwise hand out the
        // compressed bytes. It happens in memory, in the Elf handle; the file is open for reading
        // only.
        if ((header.sh_flags & SHF_COMPRESSED) != 0 && elf_compress(section, 0, 0) < 0) {
            refuse("the .debug_loc section cannot be decompressed");
        }
        Elf_Data* data = elf_getdata(section, nullptr);
        if (data != nullptr) {
            debugLoc = static_cast<const uint8_t*>(data->d_buf);
            debugLocSize = data->d_size;
        }
        return;
    }
}

void Importer::recordParents(Dwarf_Die* die, unsigned depth) {
    // DIEs at this depth get no parent entry. Their scopes come out empty, and walk does not get
    // that deep either.
    if (depth >= kMaxNesting) return;
    const Dwarf_Off offset = dwarf_dieoffset(die);
    for (Dwarf_Die& child : childrenOf(die)) {
        parents[dwarf_dieoffset(&child)] = offset;
        recordParents(&child, depth + 1);
    }
}

void Importer::run() {
    // The order of these calls is fixed: open provides the handles, and checkUnits has to refuse
    // foreign units before anything interprets their contents.
    open();
    checkUnits();
    loadLocationSection();
    // The object file is loaded at the address it was linked for.
    int32_t vma = 0;
    std::size_t headers = 0;
    if (elf_getphdrnum(resources.elf, &headers) == 0) {
        bool first = true;
        for (std::size_t i = 0; i < headers; ++i) {
            GElf_Phdr header;
            if (gelf_getphdr(resources.elf, int(i), &header) == nullptr || header.p_type != PT_LOAD)
                continue;
            // Keeps the lowest address of the loadable segments: with segments at 0x08048000 and
            // 0x08049000 the result is 0x08048000. `first` is needed because the initial 0 would
            // otherwise win over every positive address. A file without loadable segments, such as
            // a relocatable object, keeps 0.
            if (first || int32_t(header.p_vaddr) < vma) vma = int32_t(header.p_vaddr);
            first = false;
        }
    }
    // The two functions let the mangler look types up by qualified name: the first finds the
    // definition for a DIE that is a declaration, the second finds a type from its spelling.
    // `namedTypes` is still empty here; the functions read it when they are called, so the mangler
    // must not be used before the first pass is over.
    mangler.reset(new TypeMangler(
        resources.dwarf, parents,
        [this](Dwarf_Die* declaration, Dwarf_Die& definition) {
            const char* name = dwarf_diename(declaration);
            if (name == nullptr) return false;
            const std::string scope = qualifiedScope(declaration);
            auto found = namedTypes.find(scope.empty() ? name : scope + "::" + name);
            // If the entry is the declaration itself, no better DIE is known. Handing it back as
            // its own definition would tell the mangler nothing new.
            if (found == namedTypes.end() || found->second == dwarf_dieoffset(declaration))
                return false;
            definition = dieAt(found->second);
            return true;
        },
        [this](const std::string& qualified, Dwarf_Die& die) {
            auto found = namedTypes.find(qualified);
            if (found == namedTypes.end()) return false;
            die = dieAt(found->second);
            return true;
        }));
    // The database records the absolute path, so that it does not depend on the current directory.
    // realpath allocates the text, which is freed once the writer has been given it; if it fails,
    // the path is recorded as the caller gave it.
    char* absolute = realpath(path.c_str(), nullptr);
    writer.objectFile(absolute != nullptr ? absolute : path.c_str(), vma, vma);
    std::free(absolute);

    // The scopes and named types of every unit first: a class one unit only
    // declares takes its template arguments from another unit's definition.
    Dwarf_Off offset = 0, next = 0;
    std::size_t headerSize = 0;
    std::vector<Dwarf_Off> units;
    while (dwarf_nextcu(resources.dwarf, offset, &next, &headerSize, nullptr, nullptr, nullptr) ==
           0) {
        Dwarf_Die unit;
        // A unit's top DIE comes right after its header, so its offset is the unit's offset plus
        // the header size.
        if (dwarf_offdie(resources.dwarf, offset + headerSize, &unit) != nullptr) {
            // The parents have to be recorded first: recordNamedTypes asks qualifiedScope for each
            // type, and that climbs through `parents`.
            recordParents(&unit, 0);
            recordNamedTypes(&unit, 0);
            units.push_back(dwarf_dieoffset(&unit));
        }
        offset = next;
    }
    for (Dwarf_Off unitOffset : units) {
        Dwarf_Die unit = dieAt(unitOffset);
        {
            Dwarf_Addr base = 0;
            unitBase = dwarf_lowpc(&unit, &base) == 0 ? uint32_t(base) : 0;
            walk(&unit, 0);
            // Making a type can queue further types, so this runs until the list is empty. A type
            // may be queued several times, once for each reference made before its record existed,
            // and the isDefined test drops the repeats. The list is a worklist in place of
            // recursion, so a long chain of types does not deepen the stack.
            while (!pending.empty()) {
                Dwarf_Die die = dieAt(pending.back());
                pending.pop_back();
                if (!writer.isDefined(dwarf_dieoffset(&die))) makeType(&die);
            }
        }
    }
    // After the worklist each referenced key should have its record. One that is left comes from
    // broken input, and it is caught before finish completes the database.
    if (!writer.undefinedKeys().empty())
        refuse("damaged debug information: a type reference finds no type");
    writer.finish();
}

// ------------------------------------------------------------------- walk

void Importer::walk(Dwarf_Die* die, unsigned depth) {
    for (Dwarf_Die& child : childrenOf(die)) {
        if (depth + 1 >= kMaxNesting) {
            skip("DIEs nested deeper than 256");
            continue;
        }
        const int tag = dwarf_tag(&child);
        if (isTypeTag(tag)) {
            // makeType comes first and the nested walk second. The record of the class covers its
            // bases, fields and methods; the walk adds the types declared inside it, which have
            // records of their own.
            makeType(&child);
            // Nested types and the declarations of member functions.
            if (isClassTag(tag)) walk(&child, depth + 1);
            continue;
        }
        switch (tag) {
            case DW_TAG_namespace:
                walk(&child, depth + 1);
                break;
            case DW_TAG_subprogram:
                // Code addresses mark the DIE that stands for compiled code. An inline function
                // can have an abstract DIE without addresses as well as concrete ones, and only
                // those with addresses become function records.
                if (dwarf_hasattr(&child, DW_AT_low_pc) || dwarf_hasattr(&child, DW_AT_ranges)) {
                    makeFunction(&child);
                } else {
                    // A declaration or an abstract instance: only the types
                    // it may hold.
                    walk(&child, depth + 1);
                }
                break;
            case DW_TAG_variable:
                // makeCompound has already recorded it as a static field. Its definition, if there
                // is one, is a separate DIE at namespace or unit level and becomes a global there.
                if (isClassTag(dwarf_tag(die))) break;           // a static member
                if (dwarf_tag(die) == DW_TAG_subprogram) break;  // abstract instance locals
                makeGlobal(&child);
                break;
            // Consumed by the record of their parent.
            case DW_TAG_member:
            case DW_TAG_inheritance:
            case DW_TAG_enumerator:
            case DW_TAG_subrange_type:
            case DW_TAG_formal_parameter:
            case DW_TAG_unspecified_parameters:
            case DW_TAG_template_type_parameter:
            case DW_TAG_template_value_parameter:
            case DW_TAG_GNU_template_template_param:
            case DW_TAG_GNU_template_parameter_pack:
            case DW_TAG_GNU_formal_parameter_pack:
            case DW_TAG_lexical_block:
                break;
            default:
                skip(tagName(tag));
                break;
        }
    }
}

// ------------------------------------------------------------------ names

Dwarf_Die Importer::dieAt(Dwarf_Off offset) {
    Dwarf_Die die;
    // The offsets passed in come from DIEs that were read before, or from the maps built from
    // them, so a failure here means that the debug information itself is broken.
    if (dwarf_offdie(resources.dwarf, offset, &die) == nullptr) {
        refuse("damaged debug information: a reference finds no DIE");
    }
    return die;
}

bool Importer::parentOf(Dwarf_Off offset, Dwarf_Die& parent) {
    auto found = parents.find(offset);
    if (found == parents.end()) return false;
    parent = dieAt(found->second);
    return true;
}

void Importer::scopeOf(Dwarf_Die* die, std::vector<std::string>& components, std::string& local) {
    std::vector<std::string> reversed;
    Dwarf_Die scope;
    Dwarf_Off offset = dwarf_dieoffset(die);
    for (unsigned depth = 0; depth < kMaxNesting && parentOf(offset, scope); ++depth) {
        offset = dwarf_dieoffset(&scope);
        const int tag = dwarf_tag(&scope);
        // The climb ends at the unit, which is no part of a name. For a class C in a struct S in
        // namespace n, the reversed list is "1S", "1n", and the components come out as "1n", "1S".
        if (tag == DW_TAG_compile_unit) break;
        if (tag == DW_TAG_namespace) {
            const char* name = dwarf_diename(&scope);
            // The Itanium ABI's name for an unnamed namespace, with its length of 12 in front.
            reversed.push_back(name == nullptr ? "12_GLOBAL__N_1" : lengthPrefixed(name));
        } else if (isClassTag(tag) || tag == DW_TAG_enumeration_type) {
            reversed.push_back(ownComponent(&scope));
        } else if (tag == DW_TAG_subprogram) {
            const char* function = linkageName(&scope);
            std::string encoding = function == nullptr ? "7unknown" : function;
            // The encoding is the mangled name without "_Z". A type inside "_Z3foov" gets the
            // prefix "Z3foovE"; a C function has no mangling, so one inside main gets "Z4mainE".
            encoding =
                encoding.compare(0, 2, "_Z") == 0 ? encoding.substr(2) : lengthPrefixed(encoding);
            local = "Z" + encoding + "E";
            // The climb stops at the function, because its linkage name already contains the
            // scopes around it.
            break;
        }
        // Lexical blocks are passed through.
    }
    components.assign(reversed.rbegin(), reversed.rend());
}

std::string Importer::qualifiedScope(Dwarf_Die* die) {
    std::vector<std::string> names;
    Dwarf_Die scope;
    Dwarf_Off offset = dwarf_dieoffset(die);
    for (unsigned depth = 0; depth < kMaxNesting && parentOf(offset, scope); ++depth) {
        offset = dwarf_dieoffset(&scope);
        const int tag = dwarf_tag(&scope);
        const char* name = dwarf_diename(&scope);
        if (tag == DW_TAG_compile_unit) break;
        if (tag == DW_TAG_namespace) {
            names.push_back(name == nullptr ? "(anonymous namespace)" : name);
        } else if (isClassTag(tag) || tag == DW_TAG_enumeration_type) {
            names.push_back(name == nullptr ? "{anonymous}" : name);
        } else if (tag == DW_TAG_subprogram) {
            names.push_back(std::string(name == nullptr ? "?" : name) + "()");
            // A function closes the scope here too, but for another reason than in scopeOf: its
            // plain name is used, without the scopes around it. A class in n::f therefore gets the
            // scope "f()".
            break;
        }
    }
    std::string qualified;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!qualified.empty()) qualified += "::";
        qualified += *it;
    }
    return qualified;
}

void Importer::recordNamedTypes(Dwarf_Die* die, unsigned depth) {
    if (depth >= kMaxNesting) return;
    // Functions are not entered, so local types cannot be found by their spelling. Classes and
    // namespaces are, because a type in them is visible under its qualified name.
    for (Dwarf_Die& child : childrenOf(die)) {
        const int tag = dwarf_tag(&child);
        const char* name = dwarf_diename(&child);
        if (name != nullptr && (isClassTag(tag) || tag == DW_TAG_enumeration_type ||
                                tag == DW_TAG_typedef || tag == DW_TAG_base_type)) {
            const std::string scope = qualifiedScope(&child);
            const std::string qualified = scope.empty() ? name : scope + "::" + name;
            // A definition takes the place of a declaration.
            auto entered = namedTypes.emplace(qualified, dwarf_dieoffset(&child));
            // An entry gives way to any later DIE that is no declaration, so among several
            // definitions in different units the last one read stands. A declaration does not
            // displace anything.
            if (!entered.second && !flag(&child, DW_AT_declaration)) {
                entered.first->second = dwarf_dieoffset(&child);
            }
        }
        if (tag == DW_TAG_namespace || isClassTag(tag)) recordNamedTypes(&child, depth + 1);
    }
}

namespace {
// The arguments between the first "<" of a name and its last ">", split at
// the commas outside brackets; false when the name has none.
bool splitArguments(const std::string& name, std::vector<std::string>& arguments) {
    // For "pair<int, map<a, b> >" the arguments are "int" and " map<a, b> ", since the second
    // comma lies one bracket deep. The blanks stay and are trimmed by the users. "A<>" succeeds
    // with a single empty argument, a case that ownComponent tests for. `open == 0` rules out
    // names that start with "<".
    const std::size_t open = name.find('<');
    const std::size_t close = name.rfind('>');
    if (open == std::string::npos || open == 0 || close == std::string::npos || close < open)
        return false;
    int depth = 0;
    std::string current;
    for (std::size_t i = open + 1; i < close; ++i) {
        const char c = name[i];
        if (c == '<' || c == '(' || c == '[') ++depth;
        if (c == '>' || c == ')' || c == ']') --depth;
        if (c == ',' && depth == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    arguments.push_back(current);
    return true;
}

std::string trimmed(const std::string& text) {
    // Just blanks are removed, not tabs. A text of nothing but blanks gives an empty string, and
    // has to be caught before the subtraction below, where `first` would be npos.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool endsWith(const std::string& text, const char* suffix) {
    const std::size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}
}  // namespace

std::string Importer::ownComponent(Dwarf_Die* die) {
    const char* name = dwarf_diename(die);
    // The temporary name of an unnamed type: "._0" with its length 3 in front. className leaves it
    // out when nothing encloses the type, so that the naming step can choose a name.
    if (name == nullptr) return "3._0";
    std::string source = name;
    // Returns the source name with its length, then the arguments between "I" and "E". The
    // described arguments are preferred. A class named "Box<int>" whose DIE describes none falls
    // back on the spelling: "int" gives "i", and the whole becomes "3BoxIiE".
    std::string arguments = templateArguments(die, 0);
    std::vector<std::string> spelt;
    const bool hasSpelt =
        splitArguments(source, spelt) && !(spelt.size() == 1 && trimmed(spelt[0]).empty());
    // The compiler named arguments without describing them, or described
    // a parameter pack without its elements ("tuple<int&&>" with an empty
    // pack would be named as "tuple<>"): the arguments as they are spelt.
    if (hasSpelt && (arguments.empty() || arguments.find("JE") != std::string::npos)) {
        arguments.clear();
        for (const std::string& argument : spelt) arguments += mangledTypeText(argument, 0);
        arguments = "I" + arguments + "E";
    }
    if (!arguments.empty()) {
        // The DWARF name spells the arguments: the source name ends before.
        const std::size_t open = source.find('<');
        // The name is cut only when there are arguments to put in place of the spelt ones;
        // otherwise they would be lost, or would appear twice.
        if (open != std::string::npos && open > 0) source.erase(open);
    }
    return lengthPrefixed(source) + arguments;
}

// Works from the outside inwards, since a suffix on the right is the outermost part of a C++ type:
// "const char*" loses "*" and gives "P", then "const " and gives "K", then leaves the code of
// char, together "PKc". Each step shortens the text or raises `depth`, so it ends.
std::string Importer::mangledTypeText(std::string text, unsigned depth) {
    text = trimmed(text);
    if (depth >= kMaxMangleDepth) return "7unknown";
    if (text.empty()) return "v";
    struct Suffix {
        const char* text;
        const char* code;
    };
    // The order counts: "&&" has to be tried before "&", or an rvalue reference would be read as
    // two plain references. These suffixes also go before the leading "const ", because in "const
    // char*" it is the char that is const and not the pointer.
    for (const Suffix& suffix : {Suffix{"&&", "O"}, Suffix{"&", "R"}, Suffix{"*", "P"},
                                 Suffix{" const", "K"}, Suffix{" volatile", "V"}}) {
        if (endsWith(text, suffix.text)) {
            return suffix.code +
                   mangledTypeText(text.substr(0, text.size() - std::strlen(suffix.text)),
                                   depth + 1);
        }
    }
    if (text.compare(0, 6, "const ") == 0) return "K" + mangledTypeText(text.substr(6), depth + 1);
    if (const char* code = builtinTypeCode(text.c_str())) return code;
    if (text == "true" || text == "false") return text == "true" ? "Lb1E" : "Lb0E";
    // An integer value, with the suffix of its type.
    const std::size_t digits = text.find_first_not_of("0123456789", text[0] == '-' ? 1 : 0);
    if (digits != 0 && !(text[0] == '-' && digits == 1)) {
        const std::string number = text.substr(0, digits);
        const std::string suffix = digits == std::string::npos ? "" : text.substr(digits);
        if (suffix.find_first_not_of("uUlL") == std::string::npos) {
            const bool isUnsigned = suffix.find_first_of("uU") != std::string::npos;
            const std::size_t longs = std::count(suffix.begin(), suffix.end(), 'l') +
                                      std::count(suffix.begin(), suffix.end(), 'L');
            // The count of "l" and "L" picks the type code and "n" marks a negative value. "-5"
            // has no suffix and becomes "Lin5E"; "10ul" has one "l" and a "u" and becomes "Lm10E".
            const char* type = longs >= 2   ? (isUnsigned ? "y" : "x")
                               : longs == 1 ? (isUnsigned ? "m" : "l")
                                            : (isUnsigned ? "j" : "i");
            return std::string("L") + type + (number[0] == '-' ? "n" + number.substr(1) : number) +
                   "E";
        }
    }
    // A type that some unit describes is mangled from its DIE, which is more exact than the
    // spelling. Just the text below this point has to be taken apart by hand.
    auto found = namedTypes.find(text);
    if (found != namedTypes.end()) {
        Dwarf_Die die = dieAt(found->second);
        return mangledType(&die, depth + 1);
    }
    // Not described: its components as they are spelt.
    std::vector<std::string> components;
    int nesting = 0;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') ++nesting;
        if (text[i] == '>') --nesting;
        // A "::" inside brackets belongs to an argument, so only those at nesting 0 part the
        // components. `++i` passes over the second colon.
        if (nesting == 0 && text.compare(i, 2, "::") == 0) {
            components.push_back(current);
            current.clear();
            ++i;
        } else {
            current.push_back(text[i]);
        }
    }
    components.push_back(current);
    // "std::vector<int>" has the components "std" and "vector<int>", which give "3std" and
    // "6vectorIiE", and as there are two, the result is "N3std6vectorIiEE". No Itanium
    // abbreviations such as "St" for std are used, so this is an approximation and is counted as
    // one.
    std::string name;
    for (const std::string& component : components) {
        std::vector<std::string> arguments;
        if (splitArguments(component, arguments)) {
            name += lengthPrefixed(component.substr(0, component.find('<'))) + "I";
            for (const std::string& argument : arguments)
                name += mangledTypeText(argument, depth + 1);
            name += "E";
        } else {
            name += lengthPrefixed(component);
        }
    }
    skip("template arguments known only by their spelling");
    return components.size() > 1 ? "N" + name + "E" : name;
}

std::string Importer::templateArguments(Dwarf_Die* die, unsigned depth) {
    // Takes the template parameter children in their order and passes over the members and other
    // children. The result is empty for a class without such children, which is how ownComponent
    // sees that nothing was described.
    std::string arguments;
    for (Dwarf_Die& child : childrenOf(die)) {
        const int tag = dwarf_tag(&child);
        if (tag == DW_TAG_template_type_parameter || tag == DW_TAG_template_value_parameter ||
            tag == DW_TAG_GNU_template_template_param ||
            tag == DW_TAG_GNU_template_parameter_pack) {
            arguments += templateArgument(&child, depth);
        }
    }
    return arguments.empty() ? arguments : "I" + arguments + "E";
}

std::string Importer::templateArgument(Dwarf_Die* die, unsigned depth) {
    switch (dwarf_tag(die)) {
        case DW_TAG_template_type_parameter:
            return mangledTypeOf(die, depth + 1);
        case DW_TAG_GNU_template_template_param: {
            Dwarf_Attribute a;
            const char* name = dwarf_attr(die, DW_AT_GNU_template_name, &a) != nullptr
                                   ? dwarf_formstring(&a)
                                   : nullptr;
            return lengthPrefixed(name == nullptr ? "unknown" : name);
        }
        case DW_TAG_GNU_template_parameter_pack: {
            std::string pack;
            // The elements of a pack are arguments in their own right, so they come back through
            // this method. A pack without elements gives "JE".
            for (Dwarf_Die& element : childrenOf(die)) pack += templateArgument(&element, depth);
            return "J" + pack + "E";
        }
        default:
            break;
    }
    // A value argument: "L" type value "E", negative values with "n".
    const std::string type = mangledTypeOf(die, depth + 1);
    Dwarf_Attribute a;
    // An argument such as the address of an object may have no constant. A zero takes its place so
    // that the name keeps its form, and the report counts the substitution.
    if (dwarf_attr(die, DW_AT_const_value, &a) == nullptr) {
        skip("template value arguments without a constant");
        return "L" + type + "0E";
    }
    Dwarf_Die typeDie;
    bool isSigned = true;
    Dwarf_Attribute typeAttribute;
    if (dwarf_attr(die, DW_AT_type, &typeAttribute) != nullptr &&
        dwarf_formref_die(&typeAttribute, &typeDie) != nullptr) {
        Dwarf_Die peeled = typeDie;
        // The sign is a property of the base type, so typedefs and const are peeled off first, at
        // most 8 of them. If no base type with an encoding is found, the value is read as signed.
        for (unsigned i = 0; i < 8 && (dwarf_tag(&peeled) == DW_TAG_typedef ||
                                       dwarf_tag(&peeled) == DW_TAG_const_type);
             ++i) {
            Dwarf_Attribute next;
            if (dwarf_attr(&peeled, DW_AT_type, &next) == nullptr ||
                dwarf_formref_die(&next, &peeled) == nullptr)
                break;
        }
        Dwarf_Word encoding = 0;
        if (dwarf_tag(&peeled) == DW_TAG_base_type &&
            unsignedValue(&peeled, DW_AT_encoding, encoding)) {
            isSigned = encoding == DW_ATE_signed || encoding == DW_ATE_signed_char;
        }
    }
    std::string value;
    if (isSigned) {
        Dwarf_Sword number = 0;
        dwarf_formsdata(&a, &number);
        // Itanium names write a minus as "n", so the value -3 of type int gives "Lin3E".
        value = number < 0 ? "n" + std::to_string(-(long long)number)
                           : std::to_string((long long)number);
    } else {
        Dwarf_Word number = 0;
        dwarf_formudata(&a, &number);
        value = std::to_string((unsigned long long)number);
    }
    return "L" + type + value + "E";
}

const std::string& Importer::className(Dwarf_Die* die) {
    const Dwarf_Off offset = dwarf_dieoffset(die);
    auto found = classNames.find(offset);
    if (found != classNames.end()) return found->second;
    std::string name;
    // `naming` holds the classes whose names are being put together. Coming back to one of them,
    // for instance through a template argument that names the class itself, would recurse without
    // end. The placeholder is returned but not stored, so the outer call still enters the real
    // name.
    if (!naming.insert(offset).second) {
        // A class whose name depends on itself.
        static const std::string unknown = "7unknown";
        return unknown;
    }
    std::vector<std::string> components;
    std::string local;
    scopeOf(die, components, local);
    const bool anonymous = dwarf_diename(die) == nullptr;
    components.push_back(ownComponent(die));
    // Leaves the name empty only if nothing encloses the type. An unnamed type in a namespace, a
    // class or a function keeps the temporary "3._0" among its components.
    if (anonymous && components.size() == 1 && local.empty()) {
        name = "";  // the naming step names it
    } else if (components.size() == 1) {
        // One component stands alone, several are bracketed by "N" and "E". A class S in the
        // function "_Z3foov" is "Z3foovE1S"; S in namespace n is "N1n1SE".
        name = local + components[0];
    } else {
        name = local + "N";
        for (const std::string& component : components) name += component;
        name += "E";
    }
    naming.erase(offset);
    return classNames.emplace(offset, name).first->second;
}

std::string Importer::typeKey(Dwarf_Die* die) {
    Dwarf_Attribute a;
    // An unnamed type goes to the mangler only if it carries a linkage name of its own. Otherwise
    // className answers, with an empty string at the top level, which makeCompound and makeEnum
    // pass on as no name.
    if (dwarf_diename(die) == nullptr && dwarf_attr(die, DW_AT_linkage_name, &a) == nullptr)
        return className(die);
    std::string name, why;
    // On failure `why` holds the reason, which is reported under the type's qualified name. The
    // import does not stop: the name that className puts together serves as the key.
    if (mangler->mangle(die, name, why)) return name;
    const std::string scope = qualifiedScope(die);
    const char* tag = dwarf_diename(die);
    const std::string shown = (scope.empty() ? "" : scope + "::") + (tag == nullptr ? "?" : tag);
    report.unformed.emplace(shown, why);
    return className(die);
}

std::string Importer::mangledTypeOf(Dwarf_Die* die, unsigned depth) {
    Dwarf_Attribute a;
    Dwarf_Die target;
    if (dwarf_attr_integrate(die, DW_AT_type, &a) == nullptr ||
        dwarf_formref_die(&a, &target) == nullptr) {
        // A missing DW_AT_type means void in DWARF, so a pointer DIE without one yields "Pv". A
        // reference that cannot be followed is treated the same way.
        return "v";
    }
    return mangledType(&target, depth);
}

std::string Importer::mangledType(Dwarf_Die* die, unsigned depth) {
    if (depth >= kMaxMangleDepth) {
        skip("types nested deeper than 64 in template arguments");
        return "7unknown";
    }
    switch (dwarf_tag(die)) {
        case DW_TAG_base_type: {
            const char* code = builtinTypeCode(dwarf_diename(die));
            // A base type without a code of its own is written in the form the ABI keeps for
            // vendor types: "u" and the name with its length.
            if (code != nullptr) return code;
            const char* name = dwarf_diename(die);
            return "u" + lengthPrefixed(name == nullptr ? "unknown" : name);
        }
        case DW_TAG_unspecified_type:
            return "Dn";
        case DW_TAG_pointer_type:
            return "P" + mangledTypeOf(die, depth + 1);
        case DW_TAG_reference_type:
            return "R" + mangledTypeOf(die, depth + 1);
        case DW_TAG_rvalue_reference_type:
            return "O" + mangledTypeOf(die, depth + 1);
        case DW_TAG_const_type:
            return "K" + mangledTypeOf(die, depth + 1);
        case DW_TAG_volatile_type:
            return "V" + mangledTypeOf(die, depth + 1);
        case DW_TAG_restrict_type:
            return "r" + mangledTypeOf(die, depth + 1);
        // Aliases do not appear in mangled names, so a typedef gives the name of its target.
        // Atomic types are passed through likewise.
        case DW_TAG_typedef:
        case DW_TAG_atomic_type:
            return mangledTypeOf(die, depth + 1);
        case DW_TAG_structure_type:
        case DW_TAG_class_type:
        case DW_TAG_union_type:
        case DW_TAG_enumeration_type: {
            // className gives an empty string for an unnamed type at the top level, but an
            // argument must not vanish from the list, so the temporary name is written here.
            const std::string& name = className(die);
            return name.empty() ? "3._0" : name;
        }
        case DW_TAG_array_type: {
            std::string dimensions;
            // An upper bound is the last index, hence the 1 added: int[2][3] has the bounds 1 and
            // 2 and becomes "A2_A3_i". A dimension with neither count nor bound, as in char[], is
            // written "A_".
            for (Dwarf_Die& range : childrenOf(die)) {
                if (dwarf_tag(&range) != DW_TAG_subrange_type) continue;
                Dwarf_Word count = 0, upper = 0;
                if (unsignedValue(&range, DW_AT_count, count)) {
                    dimensions += "A" + std::to_string(count) + "_";
                } else if (unsignedValue(&range, DW_AT_upper_bound, upper)) {
                    dimensions += "A" + std::to_string(upper + 1) + "_";
                } else {
                    dimensions += "A_";
                }
            }
            return dimensions + mangledTypeOf(die, depth + 1);
        }
        case DW_TAG_subroutine_type: {
            std::string arguments;
            bool varargs = false;
            for (Dwarf_Die& parameter : childrenOf(die)) {
                if (dwarf_tag(&parameter) == DW_TAG_formal_parameter)
                    arguments += mangledTypeOf(&parameter, depth + 1);
                if (dwarf_tag(&parameter) == DW_TAG_unspecified_parameters) varargs = true;
            }
            if (varargs) arguments += "z";
            // The return type comes first and an empty parameter list is written "v". A function
            // from char and "..." to int is "FiczE", one from nothing to void is "FvvE".
            return "F" + mangledTypeOf(die, depth + 1) + (arguments.empty() ? "v" : arguments) +
                   "E";
        }
        case DW_TAG_ptr_to_member_type: {
            Dwarf_Attribute a;
            Dwarf_Die owner;
            std::string ownerName = "7unknown";
            if (dwarf_attr(die, DW_AT_containing_type, &a) != nullptr &&
                dwarf_formref_die(&a, &owner) != nullptr) {
                ownerName = mangledType(&owner, depth + 1);
            }
            // The owning class goes before the member's type: int S::* is "M1Si".
            return "M" + ownerName + mangledTypeOf(die, depth + 1);
        }
        default:
            return "7unknown";
    }
}

// ------------------------------------------------------------- references

uint32_t Importer::voidReference() {
    if (!writer.isDefined(kVoidKey)) writer.newType(kVoidKey, Type::kVoid, "v");
    return writer.reference(kVoidKey);
}

uint32_t Importer::typeReference(Dwarf_Die* die, unsigned attribute, bool voidWhenMissing) {
    Dwarf_Attribute a;
    Dwarf_Die target;
    // A word of 0 means no reference at all, as opposed to a reference to void. Callers that ask
    // for an optional type, such as the vptr base or an array's index type, pass false to get it.
    if (dwarf_attr_integrate(die, attribute, &a) == nullptr) {
        return voidWhenMissing ? voidReference() : 0;
    }
    if (dwarf_formref_die(&a, &target) == nullptr) {
        skip("type references of unknown form");
        return 0;
    }
    return referenceTo(&target);
}

uint32_t Importer::referenceTo(Dwarf_Die* target, unsigned depth) {
    const int tag = dwarf_tag(target);
    // Has to agree with makeType, which makes no record for these two: a reference to such a DIE's
    // own key would stay undefined and make run refuse the file.
    if (tag == DW_TAG_restrict_type || tag == DW_TAG_atomic_type) {
        // Qualifiers the records have no kind for: the qualified type.
        if (depth >= kMaxNesting) return 0;
        Dwarf_Attribute a;
        Dwarf_Die next;
        if (dwarf_attr(target, DW_AT_type, &a) == nullptr) return voidReference();
        if (dwarf_formref_die(&a, &next) == nullptr) return 0;
        return referenceTo(&next, depth + 1);
    }
    if (tag == DW_TAG_unspecified_type || !isTypeTag(tag)) return 0;
    const Dwarf_Off offset = dwarf_dieoffset(target);
    // A type without a record is queued and not made here. This is what lets a struct hold a
    // pointer to itself: the reference is a word for the key, valid before the record exists, and
    // nothing recurses.
    if (!writer.isDefined(offset)) pending.push_back(offset);
    return writer.reference(offset);
}

// ---------------------------------------------------------------- records

// The line table names a file relative to its unit's compile directory when
// the compiler was given a relative name; gdb joins the two, and so do the
// records (folding the "../" the join leaves), so that a program's own files
// are named alike however it was built. Absolute names stay as written.
const char* Importer::declFile(Dwarf_Die* die) {
    const char* name = dwarf_decl_file(die);
    if (name == nullptr) return nullptr;
    const char* directory = nullptr;
    Dwarf_Die unit;
    // Only relative names need the unit's directory. For an absolute one `directory` stays null,
    // and the name is recorded as it stands.
    if (name[0] != '/' && dwarf_diecu(die, &unit, nullptr, nullptr) != nullptr) {
        Dwarf_Attribute attribute;
        if (dwarf_attr(&unit, DW_AT_comp_dir, &attribute) != nullptr) {
            directory = dwarf_formstring(&attribute);
        }
    }
    // The same relative name can mean different files in units built in different directories, so
    // the directory is part of the key. The NUL between them keeps two different pairs from
    // running together into the same key.
    std::string key = directory == nullptr ? std::string() : directory;
    key += '\0';
    key += name;
    auto found = declFiles.find(key);
    if (found == declFiles.end()) {
        const std::string recorded = directory == nullptr || directory[0] == '\0'
                                         ? std::string(name)
                                         : foldedPath(std::string(directory) + "/" + name);
        found = declFiles.emplace(std::move(key), recorded).first;
    }
    // The pointer goes to a string in `declFiles`, whose elements do not move, so it is good for
    // as long as the Importer lives. With "/b/out" and "../src/a.cc" it reads "/b/src/a.cc".
    return found->second.c_str();
}

void Importer::addTypeName(const char* name, uint32_t type, Dwarf_Die* die, uint8_t kind) {
    // An unnamed type gets no type name record and is not counted.
    if (name == nullptr) return;
    writer.newTypeName(name, type, declFile(die), lineOf(die), kind);
    ++report.typeNames;
}

void Importer::makeType(Dwarf_Die* die) {
    const Dwarf_Off offset = dwarf_dieoffset(die);
    // The same DIE can be reached through a reference, through walk and through fillBlock, in any
    // order. The first to come makes the record and the others end here.
    if (writer.isDefined(offset)) return;
    const int tag = dwarf_tag(die);
    switch (tag) {
        case DW_TAG_base_type:
            makeBase(die);
            return;
        case DW_TAG_structure_type:
        case DW_TAG_class_type:
        case DW_TAG_union_type:
            makeCompound(die);
            return;
        case DW_TAG_enumeration_type:
            makeEnum(die);
            return;
        case DW_TAG_array_type:
            makeArray(die);
            return;
        case DW_TAG_subroutine_type:
            makeFunctionType(die, offset, Type::kFunction, 0);
            return;
        case DW_TAG_ptr_to_member_type: {
            // Both references are worked out before the record is made, and the record is then
            // looked up by its handle for each write, so no record pointer is held across a call
            // to the writer.
            const uint32_t target = typeReference(die);
            const uint32_t base = typeReference(die, DW_AT_containing_type, false);
            const uint32_t handle = writer.newType(offset, Type::kOffset, nullptr);
            writer.record<OffsetType>(handle)->target.word = target;
            writer.record<OffsetType>(handle)->base.word = base;
            return;
        }
        case DW_TAG_restrict_type:
        case DW_TAG_atomic_type:
            return;  // transparent (referenceTo)
        case DW_TAG_unspecified_type:
            skip(tagName(tag));
            return;
        default:
            break;
    }
    Type::Kind kind;
    switch (tag) {
        case DW_TAG_pointer_type:
            kind = Type::kPointer;
            break;
        case DW_TAG_reference_type:
        // Both sorts of reference share one kind, so the record does not show whether it was "&"
        // or "&&".
        case DW_TAG_rvalue_reference_type:
            kind = Type::kReference;
            break;
        case DW_TAG_const_type:
            kind = Type::kConst;
            break;
        case DW_TAG_volatile_type:
            kind = Type::kVolatile;
            break;
        case DW_TAG_typedef:
            kind = Type::kTypedef;
            break;
        default:
            return;
    }
    // Types of one target share this path. A DIE without DW_AT_type refers to void, which covers
    // void* and const void. Since typeReference merely queues the target, a chain such as a const
    // pointer to a const char is followed by the worklist in run and not by recursion.
    const uint32_t target = typeReference(die);
    const uint32_t handle = writer.newType(offset, kind, nullptr);
    writer.record<ReferringType>(handle)->target.word = target;
    // A typedef makes two records: the type itself, and a type name of kind 1 by which it can be
    // found. Classes and enums are entered with kind 2.
    if (kind == Type::kTypedef) addTypeName(dwarf_diename(die), writer.reference(offset), die, 1);
}

void Importer::makeBase(Dwarf_Die* die) {
    Dwarf_Word encoding = 0, size = 0;
    unsignedValue(die, DW_AT_encoding, encoding);
    unsignedValue(die, DW_AT_byte_size, size);
    // Signed integer is the starting point, so signed, signed char and any encoding not listed
    // below end up as a signed int record with their own size.
    Type::Kind kind = Type::kInt;
    bool isUnsigned = false;
    switch (encoding) {
        case DW_ATE_boolean:
            kind = Type::kBool;
            break;
        case DW_ATE_float:
            kind = Type::kFloat;
            break;
        case DW_ATE_complex_float:
            kind = Type::kComplex;
            break;
        case DW_ATE_unsigned:
        case DW_ATE_unsigned_char:
        case DW_ATE_UTF:
            isUnsigned = true;
            break;
        default:
            break;
    }
    const uint32_t handle =
        writer.newType(dwarf_dieoffset(die), kind, builtinTypeCode(dwarf_diename(die)));
    writer.record<BuiltinType>(handle)->size = uint32_t(size);
    // The sign is written only for integers, since the records of the other kinds are not read as
    // IntType.
    if (kind == Type::kInt) writer.record<IntType>(handle)->isUnsigned = isUnsigned ? 1 : 0;
}

uint32_t Importer::sizeOf(Dwarf_Die* die) {
    Dwarf_Attribute a;
    Dwarf_Die type;
    if (dwarf_attr_integrate(die, DW_AT_type, &a) == nullptr ||
        dwarf_formref_die(&a, &type) == nullptr)
        return 0;
    Dwarf_Word size = 0;
    // libdw works out the size of arrays, classes and typedefs. The loop below handles what it
    // gives no answer for: a pointer or reference, possibly behind typedefs and qualifiers, whose
    // DIE states no size. Any other type without a size gives 0.
    if (dwarf_aggregate_size(&type, &size) == 0) return uint32_t(size);
    // Pointers and references without a size: the address size.
    Dwarf_Die peeled = type;
    for (unsigned i = 0; i < kMaxNesting; ++i) {
        const int tag = dwarf_tag(&peeled);
        if (tag == DW_TAG_pointer_type || tag == DW_TAG_reference_type ||
            tag == DW_TAG_rvalue_reference_type)
            return 4;
        if (tag != DW_TAG_typedef && tag != DW_TAG_const_type && tag != DW_TAG_volatile_type) break;
        if (dwarf_attr(&peeled, DW_AT_type, &a) == nullptr ||
            dwarf_formref_die(&a, &peeled) == nullptr)
            break;
    }
    return 0;
}

void Importer::makeCompound(Dwarf_Die* die) {
    const Dwarf_Off offset = dwarf_dieoffset(die);
    const int tag = dwarf_tag(die);
    const bool isClass = tag == DW_TAG_class_type;
    const Type::Kind kind = isClass                    ? Type::kClass
                            : tag == DW_TAG_union_type ? Type::kUnion
                                                       : Type::kStruct;
    const std::string qualified = qualifiedScope(die);
    const std::string name = typeKey(die);
    // The record is made before the members are read. Methods and the type name refer to it
    // through `self`, and a member that leads back to this class finds it defined.
    const uint32_t handle = writer.newType(offset, kind, name.empty() ? nullptr : name.c_str());
    const uint32_t self = writer.reference(offset);
    const char* tag_ = dwarf_diename(die);
    // The texts and references are made before the record pointer is taken below, so no call that
    // adds to the writer comes between taking `compound` and filling it. Keep new fields in this
    // order as well.
    const uint32_t tagText = text(tag_);
    const uint32_t nameSpace = text(qualified.empty() ? nullptr : qualified.c_str());
    const uint32_t vptrBase = typeReference(die, DW_AT_containing_type, false);
    Dwarf_Word size = 0;
    unsignedValue(die, DW_AT_byte_size, size);
    {
        auto* compound = writer.record<CompoundType>(handle);
        compound->size = uint32_t(size);
        compound->tag = tagText;
        compound->nameSpace = nameSpace;
        compound->vptrBase.word = vptrBase;
        compound->forwardDecl = flag(die, DW_AT_declaration) ? 1 : 0;
    }
    const std::string qualifiedName = qualified.empty()
                                          ? std::string(tag_ == nullptr ? "" : tag_)
                                          : qualified + "::" + (tag_ == nullptr ? "" : tag_);
    for (Dwarf_Die& member : childrenOf(die)) {
        const int memberTag = dwarf_tag(&member);
        if (memberTag == DW_TAG_inheritance) {
            Dwarf_Word virtuality = 0;
            unsignedValue(&member, DW_AT_virtuality, virtuality);
            writer.records().addBase(handle, build::byWord(typeReference(&member)),
                                     location(&member, DW_AT_data_member_location),
                                     accessibility(&member, isClass),
                                     virtuality == DW_VIRTUALITY_none ? 1 : 0);
        } else if (memberTag == DW_TAG_member || memberTag == DW_TAG_variable) {
            // A static member appears as a variable, or as a member without an offset that is
            // marked external or a declaration. The missing offset alone does not suffice, since
            // the members of a union have none either.
            const bool isStatic =
                memberTag == DW_TAG_variable ||
                (!dwarf_hasattr(&member, DW_AT_data_member_location) &&
                 (flag(&member, DW_AT_external) || flag(&member, DW_AT_declaration)));
            const char* memberName = dwarf_diename(&member);
            build::FieldRecord field;
            field.name = memberName;
            field.type = build::byWord(typeReference(&member));
            field.isStatic = isStatic;
            field.byteSize = sizeOf(&member);
            field.visibility = accessibility(&member, isClass);
            // Declared outside the branch because `field.demangledName` is set from its c_str(),
            // so the text has to live until addField is called.
            std::string staticName;
            if (isStatic) {
                const char* linkage = linkageName(&member);
                // Compares pointers, not texts: linkageName falls back on dwarf_diename, which
                // returns the same pointer as for `memberName`. If they are equal there is no
                // linkage name to record.
                if (linkage != memberName) field.physicalName = linkage;
                staticName = qualifiedName + "::" + (memberName ? memberName : "");
                field.demangledName = staticName.c_str();
            } else {
                field.position = location(&member, DW_AT_data_member_location);
                // The size of the member's type is the default; a DW_AT_byte_size on the member
                // itself, given for some bit fields, takes its place.
                Dwarf_Word byteSize = field.byteSize, bitSize = 0, bitOffset = 0, dataBitOffset = 0;
                unsignedValue(&member, DW_AT_byte_size, byteSize);
                if (unsignedValue(&member, DW_AT_bit_size, bitSize)) {
                    if (unsignedValue(&member, DW_AT_data_bit_offset, dataBitOffset) &&
                        byteSize != 0) {
                        // Into the layout of DWARF 2: the storage unit's
                        // offset and the bits counted from its top.
                        const Dwarf_Word unitBits = byteSize * 8;
                        const Dwarf_Word unit = dataBitOffset / unitBits * byteSize;
                        field.position = build::plusUconst(uint32_t(unit));
                        bitOffset = unitBits - (dataBitOffset - unit * 8) - bitSize;
                    } else {
                        unsignedValue(&member, DW_AT_bit_offset, bitOffset);
                    }
                }
                // Union members carry no offset and start at byte 0. An empty position is replaced
                // so that each non-static field has an expression.
                if (field.position.empty()) field.position = build::plusUconst(0);
                field.byteSize = uint32_t(byteSize);
                field.bitSize = int32_t(bitSize);
                field.bitOffset = uint8_t(bitOffset);
            }
            writer.records().addField(handle, field);
        } else if (memberTag == DW_TAG_subprogram) {
            addMethod(handle, &member, self, isClass);
        }
    }
    // Only a named definition is entered as a type name; a forward declaration has its record but
    // no name entry.
    if (tag_ != nullptr && !flag(die, DW_AT_declaration)) addTypeName(tag_, self, die, 2);
}

void Importer::makeFunctionType(Dwarf_Die* die, uint64_t key, Type::Kind kind,
                                uint32_t classReference) {
    // Serves both subroutine types, under their own offset, and methods, under a key made from
    // kMethodTypeKey. The artificial object parameter is not left out, so a method type has it as
    // its first argument.
    const uint32_t returned = typeReference(die);
    const uint32_t handle = writer.newType(key, kind, nullptr);
    // With a zero handle there is no record to fill, so no arguments are added.
    if (handle == 0) return;
    writer.record<FunctionType>(handle)->target.word = returned;
    if (kind == Type::kMethod) writer.record<MethodType>(handle)->classType.word = classReference;
    for (Dwarf_Die& parameter : childrenOf(die)) {
        const int tag = dwarf_tag(&parameter);
        if (tag == DW_TAG_unspecified_parameters)
            writer.record<FunctionType>(handle)->hasVarargs = 1;
        if (tag != DW_TAG_formal_parameter) continue;
        writer.records().addArgument(handle, build::byWord(typeReference(&parameter)));
    }
}

void Importer::addMethod(uint32_t compound, Dwarf_Die* method, uint32_t classReference,
                         bool isClass) {
    const Dwarf_Off offset = dwarf_dieoffset(method);
    // The implicit object argument: the first parameter, artificial.
    bool isStatic = true, isConst = false, isVolatile = false;
    // Only the first formal parameter decides, hence the break after it. A method whose first
    // parameter is not artificial, or which has none, has no object and is taken as static.
    for (Dwarf_Die& parameter : childrenOf(method)) {
        if (dwarf_tag(&parameter) != DW_TAG_formal_parameter) continue;
        if (flag(&parameter, DW_AT_artificial)) {
            isStatic = false;
            // A pointer to const (volatile) object: a const (volatile) method.
            Dwarf_Attribute a;
            Dwarf_Die type;
            // Goes two steps: from the parameter to its pointer type, and from there to the type
            // pointed to. For "const S*" that is the const type, so `isConst` is set, and the next
            // step reaches S and ends the loop. Four rounds are enough for const and volatile in
            // either order.
            if (dwarf_attr(&parameter, DW_AT_type, &a) != nullptr &&
                dwarf_formref_die(&a, &type) != nullptr &&
                dwarf_attr(&type, DW_AT_type, &a) != nullptr &&
                dwarf_formref_die(&a, &type) != nullptr) {
                for (unsigned i = 0; i < 4; ++i) {
                    const int tag = dwarf_tag(&type);
                    if (tag == DW_TAG_const_type)
                        isConst = true;
                    else if (tag == DW_TAG_volatile_type)
                        isVolatile = true;
                    else
                        break;
                    if (dwarf_attr(&type, DW_AT_type, &a) == nullptr ||
                        dwarf_formref_die(&a, &type) == nullptr)
                        break;
                }
            }
        }
        break;
    }
    // Defines the method's type under its own key, and the record below refers to that same key. A
    // static method becomes a plain function type, which has no class.
    makeFunctionType(method, kMethodTypeKey + offset, isStatic ? Type::kFunction : Type::kMethod,
                     classReference);
    Dwarf_Word virtuality = 0;
    unsignedValue(method, DW_AT_virtuality, virtuality);
    const bool isVirtual = virtuality != DW_VIRTUALITY_none;
    const char* name = dwarf_diename(method);
    // The class's own name without template arguments: the constructors'.
    Dwarf_Die owner;
    std::string ownerName;
    if (parentOf(offset, owner) && dwarf_diename(&owner) != nullptr) {
        ownerName = dwarf_diename(&owner);
        // The class may be called "Box<int>" while its constructor is just "Box", so the arguments
        // are cut off before the names are compared.
        const std::size_t open = ownerName.find('<');
        if (open != std::string::npos) ownerName.erase(open);
    }
    unsigned kind = CompoundTypeMethod::kOrdinary;
    if (name != nullptr && name[0] == '~') {
        kind = CompoundTypeMethod::kDestructor;
    } else if (name != nullptr && name == ownerName) {
        kind = CompoundTypeMethod::kConstructor;
    }
    const unsigned visibility = accessibility(method, isClass);
    // The four properties are stored negated: a bit is set when the method is not static, not
    // virtual, not const or not volatile. A plain public method therefore sets all four, which
    // together with the visibility makes the 0xAF that Description.h gives as the default.
    const uint16_t flags = uint16_t((isStatic ? 0 : CompoundTypeMethod::kNotStatic) |
                                    (isVirtual ? 0 : CompoundTypeMethod::kNotVirtual) |
                                    (isConst ? 0 : CompoundTypeMethod::kNotConst) |
                                    (isVolatile ? 0 : CompoundTypeMethod::kNotVolatile) |
                                    (kind << CompoundTypeMethod::kKindShift) |
                                    (visibility << CompoundTypeMethod::kVisibilityShift));
    const char* linkage = linkageName(method);
    // As for static fields, equal pointers mean that linkageName fell back on the plain name, and
    // then neither a physical nor a demangled name is recorded.
    const bool hasLinkage = linkage != nullptr && linkage != name;
    const std::string readable = hasLinkage ? demangled(linkage) : std::string();
    build::MethodRecord fields;
    fields.name = name;
    fields.physicalName = hasLinkage ? linkage : nullptr;
    fields.demangledName = hasLinkage ? readable.c_str() : nullptr;
    fields.methodType = build::byWord(writer.reference(kMethodTypeKey + offset));
    // The context is the class that introduced the virtual function, as DWARF names it in
    // DW_AT_containing_type. For a method that is not virtual it is 0, no reference.
    fields.context =
        build::byWord(isVirtual ? typeReference(method, DW_AT_containing_type, false) : 0);
    fields.virtualTableOffset = location(method, DW_AT_vtable_elem_location);
    fields.flags = flags;
    writer.records().addMethod(compound, fields);
}

void Importer::makeEnum(Dwarf_Die* die) {
    const Dwarf_Off offset = dwarf_dieoffset(die);
    const std::string name = typeKey(die);
    const uint32_t handle =
        writer.newType(offset, Type::kEnum, name.empty() ? nullptr : name.c_str());
    const char* tag = dwarf_diename(die);
    writer.record<EnumType>(handle)->tag = text(tag);
    // The byte size as the record holds it: 1 to 255 (g++ gives 1, 2, 4 or
    // 8); none recorded (read as 4) without one or beyond that.
    Dwarf_Word size = 0;
    unsignedValue(die, DW_AT_byte_size, size);
    // A size over 255 would lose its upper bits in the one-byte field and look like a valid small
    // size, so it is stored as 0, not recorded.
    writer.record<EnumType>(handle)->enumSize = size <= 0xFF ? uint8_t(size) : 0;
    for (Dwarf_Die& value : childrenOf(die)) {
        if (dwarf_tag(&value) != DW_TAG_enumerator) continue;
        Dwarf_Attribute a;
        Dwarf_Sword number = 0;
        if (dwarf_attr(&value, DW_AT_const_value, &a) != nullptr) dwarf_formsdata(&a, &number);
        writer.records().addEnumerator(handle, dwarf_diename(&value), uint32_t(number));
    }
    // The same rule as for classes: a declaration or an unnamed enum gets no type name entry.
    if (tag != nullptr && !flag(die, DW_AT_declaration)) {
        addTypeName(tag, writer.reference(offset), die, 2);
    }
}

void Importer::makeArray(Dwarf_Die* die) {
    const Dwarf_Off offset = dwarf_dieoffset(die);
    std::vector<Dwarf_Die> ranges;
    for (Dwarf_Die& child : childrenOf(die)) {
        if (dwarf_tag(&child) == DW_TAG_subrange_type) ranges.push_back(child);
    }
    const uint32_t element = typeReference(die);
    if (ranges.empty()) {
        // No dimension given: one of unknown extent.
        const uint32_t handle = writer.newType(offset, Type::kArray, nullptr);
        auto* array = writer.record<ArrayType>(handle);
        array->target.word = element;
        // With the lower bound left as the new record has it, -1 marks the unknown extent, as the
        // loop below does for a dimension without bounds.
        array->high = -1;
        return;
    }
    // Outermost dimension first; each inner one has a key of its own.
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        // The first dimension takes the array's own offset, because that is the key other types
        // refer to. For int a[2][3] at 0x100, the outer record has key 0x100 and refers to 2^48 +
        // 2^40 + 0x100, which the next round defines as the array of 3 ints.
        const uint64_t key = i == 0 ? offset : kInnerDimensionKey + (uint64_t(i) << 40) + offset;
        const uint64_t innerKey = kInnerDimensionKey + (uint64_t(i + 1) << 40) + offset;
        int64_t low = 0;
        boundValue(&ranges[i], DW_AT_lower_bound, low);
        // The upper bound is taken if given, otherwise it comes from the count: 4 elements from 0
        // end at 3. With neither, the bound stays one below the lower one, an empty range.
        int64_t high = low - 1;  // unknown or zero extent
        Dwarf_Word count = 0;
        int64_t upper = 0;
        if (boundValue(&ranges[i], DW_AT_upper_bound, upper)) {
            high = upper;
        } else if (unsignedValue(&ranges[i], DW_AT_count, count)) {
            high = int64_t(low) + int64_t(count) - 1;
        }
        const uint32_t index = typeReference(&ranges[i], DW_AT_type, false);
        // Only the innermost dimension refers to the element type; the others refer to the record
        // that the next round makes. The writer accepts that reference before the record exists.
        const uint32_t target = i + 1 < ranges.size() ? writer.reference(innerKey) : element;
        const uint32_t handle = writer.newType(key, Type::kArray, nullptr);
        auto* array = writer.record<ArrayType>(handle);
        array->target.word = target;
        array->index.word = index;
        array->low = int32_t(low);
        array->high = int32_t(high);
    }
}

// -------------------------------------------------------------- functions

void Importer::makeFunction(Dwarf_Die* die) {
    const char* mangled = linkageName(die);
    if (mangled == nullptr) {
        skip("functions without a name");
        return;
    }
    const std::string readable = demangled(mangled);
    Dwarf_Addr low = 0, high = 0;
    // A function split into parts has DW_AT_ranges and no single pair of addresses. Its first
    // range is then used, and the rest of its code is not covered by the record.
    if (dwarf_lowpc(die, &low) != 0 || dwarf_highpc(die, &high) != 0) {
        Dwarf_Addr base = 0, start = 0, end = 0;
        if (dwarf_ranges(die, 0, &base, &start, &end) <= 0) {
            skip("functions without an address range");
            return;
        }
        low = start;
        high = end;
        skip("functions of several ranges (the first one kept)");
    }
    build::FunctionRecord fields;
    fields.mangledName = mangled;
    fields.demangledName = readable.c_str();
    fields.returnType = build::byWord(typeReference(die));
    fields.file = declFile(die);
    fields.line = lineOf(die);
    fields.start = uint32_t(low);
    fields.end = uint32_t(high);
    fields.frameBase = location(die, DW_AT_frame_base);
    // Linkage 1 stands for a function visible outside its unit, 0 for a static one. The flag may
    // sit on the declaration, which `flag` also looks at.
    fields.linkage = flag(die, DW_AT_external) ? 1 : 0;
    const uint32_t handle = writer.newFunction(fields);
    ++report.functions;
    // Parameters are added to the function itself, before any block is filled; fillBlock passes
    // over them when it meets the same children. An artificial one, such as `this`, is marked with
    // kind 1.
    for (Dwarf_Die& parameter : childrenOf(die)) {
        if (dwarf_tag(&parameter) != DW_TAG_formal_parameter) continue;
        writer.records().addParameter(
            handle, dwarf_diename(&parameter), build::byWord(typeReference(&parameter)),
            declFile(&parameter), lineOf(&parameter), location(&parameter, DW_AT_location),
            flag(&parameter, DW_AT_artificial) ? 1 : 0);
    }
    fillBlock(handle, 0, die, 0);
}

void Importer::fillBlock(uint32_t function, uint32_t block, Dwarf_Die* scope, unsigned depth) {
    for (Dwarf_Die& child : childrenOf(scope)) {
        const int tag = dwarf_tag(&child);
        if (isTypeTag(tag)) {
            makeType(&child);
            if (isClassTag(tag)) walk(&child, depth + 1);
            continue;
        }
        switch (tag) {
            case DW_TAG_variable: {
                // A `block` of 0 means that the function's outermost block has not been asked for
                // yet. It is fetched at the first local or nested block, so a function with
                // neither does not ask for it. Nested calls get a block of their own and do not
                // come here with 0.
                if (block == 0) block = writer.records().outermostBlock(function);
                build::VariableRecord local;
                local.location = location(&child, DW_AT_location);
                // A fixed address as the first operation tells a static local from one in the
                // frame or a register. A location list cannot be mistaken for one, because
                // locationList starts it with a zero byte.
                const bool isStatic =
                    !local.location.empty() &&
                    local.location[0] == _jyx_telva_dwarf2::calculator::DW_OP_addr;
                local.name = dwarf_diename(&child);
                local.type = build::byWord(typeReference(&child));
                local.file = declFile(&child);
                local.line = lineOf(&child);
                local.kind = isStatic ? Variable::kLocalStatic : Variable::kAutomatic;
                writer.records().addLocal(block, local);
                break;
            }
            case DW_TAG_lexical_block: {
                if (depth + 1 >= kMaxNesting) {
                    skip("DIEs nested deeper than 256");
                    break;
                }
                if (block == 0) block = writer.records().outermostBlock(function);
                // The nested scope's locals go to a new block under the current one, so the
                // records keep the nesting of the source, and a name declared again further in
                // stays apart from the outer one.
                fillBlock(function, writer.records().newBlock(function, block), &child, depth + 1);
                break;
            }
            case DW_TAG_formal_parameter:
            case DW_TAG_unspecified_parameters:
            case DW_TAG_template_type_parameter:
            case DW_TAG_template_value_parameter:
            case DW_TAG_GNU_template_template_param:
            case DW_TAG_GNU_template_parameter_pack:
            case DW_TAG_GNU_formal_parameter_pack:
                break;
            default:
                // Inlined calls arrive here, so they are counted and their variables do not become
                // locals of the function around them.
                skip(tagName(tag));
                break;
        }
    }
}

void Importer::makeGlobal(Dwarf_Die* die) {
    // The location is read from this DIE alone, so a declaration and its definition are told apart
    // even where the definition refers back to the declaration. A name, flag or line that only the
    // declaration has is still found, since those look-ups follow specifications.
    const Bytes where = location(die, DW_AT_location);
    if (where.empty()) {
        // A declaration, or a variable the compiler keeps no storage for.
        if (!flag(die, DW_AT_declaration)) skip("variables without location");
        return;
    }
    const char* mangled = linkageName(die);
    if (mangled == nullptr) {
        skip("variables without a name");
        return;
    }
    const std::string readable = demangled(mangled);
    build::VariableRecord variable;
    // The key is the linkage name where there is one, else the plain name, as for a C global. The
    // readable form is recorded beside it.
    variable.name = mangled;
    variable.demangledName = readable.c_str();
    variable.type = build::byWord(typeReference(die));
    variable.file = declFile(die);
    variable.line = lineOf(die);
    variable.location = where;
    variable.kind = Variable::kGlobal;
    variable.linkage = flag(die, DW_AT_external) ? 1 : 0;
    writer.newVariable(variable);
    ++report.variables;
}

// ------------------------------------------------------------- locations

Bytes Importer::location(Dwarf_Die* die, unsigned attribute) {
    // Brings the forms a location can have down to bytes: an expression is copied, a list is
    // copied with a header, and a constant becomes an expression. A missing or unreadable
    // attribute gives empty bytes, which callers take as "no location".
    Dwarf_Attribute a;
    if (dwarf_attr(die, attribute, &a) == nullptr) return Bytes();
    switch (dwarf_whatform(&a)) {
        case DW_FORM_exprloc:
        case DW_FORM_block:
        case DW_FORM_block1:
        case DW_FORM_block2:
        case DW_FORM_block4: {
            Dwarf_Block block;
            if (dwarf_formblock(&a, &block) != 0) return Bytes();
            return Bytes(block.data, block.data + block.length);
        }
        case DW_FORM_sec_offset: {
            Dwarf_Word offset = 0;
            if (dwarf_formudata(&a, &offset) != 0) return Bytes();
            return locationList(offset);
        }
        default: {
            // A constant: a member's or base's byte offset.
            Dwarf_Word value = 0;
            if (dwarf_formudata(&a, &value) != 0) return Bytes();
            // A member at byte 8 may be given as the constant 8; it is turned into the expression
            // that adds 8, the "2308" of Description.h, so that readers find the same form for
            // each member.
            return build::plusUconst(uint32_t(value));
        }
    }
}

Bytes Importer::locationList(Dwarf_Word offset) {
    auto damaged = [&]() {
        char message[128];
        std::snprintf(message, sizeof message,
                      "damaged debug information: the location list at 0x%llx of .debug_loc runs "
                      "past the section's end",
                      (unsigned long long)offset);
        refuse(message);
    };
    // A null section and an offset past its end are treated alike. Passing this test is what makes
    // the subtractions in the loop valid: `position` starts below the size and grows only by
    // lengths already checked against the rest, so `debugLocSize - position` cannot wrap.
    if (debugLoc == nullptr || offset >= debugLocSize) damaged();
    // The leading zero marks a list, since no DWARF operation has the code 0. After it come a
    // base-address entry, then the section's own entries unchanged, up to and including the end
    // entry.
    Bytes list{0};
    auto word = [](uint32_t value, Bytes& out) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
    };
    // The unit's base, which the entries are relative to.
    word(0xFFFFFFFFu, list);
    word(unitBase, list);
    std::size_t position = std::size_t(offset);
    for (;;) {
        if (debugLocSize - position < 8) damaged();
        uint32_t begin, end;
        std::memcpy(&begin, debugLoc + position, 4);
        std::memcpy(&end, debugLoc + position + 4, 4);
        const bool isEnd = begin == 0 && end == 0;
        std::size_t entry = 8;  // the end and base-address entries
        // The end entry (0, 0) and a base-address entry are just two words, 8 bytes. All others
        // have a 2-byte length and an expression after them, so with an expression of 2 bytes the
        // entry takes 10 + 2 = 12 bytes.
        if (!isEnd && begin != 0xFFFFFFFFu) {
            if (debugLocSize - position < 10) damaged();
            uint16_t length;
            std::memcpy(&length, debugLoc + position + 8, 2);
            entry = 10 + std::size_t(length);
            if (debugLocSize - position < entry) damaged();
        }
        list.insert(list.end(), debugLoc + position, debugLoc + position + entry);
        position += entry;
        // The end entry is copied before the loop is left, so the stored list carries its own end
        // mark.
        if (isEnd) break;
    }
    return list;
}

}  // namespace

void importElf(const std::string& path, TypesDbWriter& writer, ImportReport& report) {
    // The Importer lives only for this call, and its destructor closes the file also when run
    // throws. After an exception the writer may already hold some records but has not been
    // finished; after a normal return it has been, so the caller must not add to it.
    Importer importer(path, writer, report);
    importer.run();
}

}  // namespace types_db
}  // namespace _jyx_telva_v2
