// The description reader of `v2_types_db build` (format in Description.h).
#include "v2-types-db/Description.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "utl/Exception.h"
#include "utl/LineReader.h"

namespace _jyx_telva_v2 {
namespace types_db {

using _jyx_telva_utl::Exception;
using namespace types::ondisk;

namespace {

// A word of the description as messages quote it: in double quotes, a long
// one cut short (utl/LineReader.h).
std::string quoted(const std::string& word) { return "\"" + _jyx_telva_utl::shown(word) + "\""; }

// Members of one line: its words after the record's keyword and fixed
// arguments, read as options "key value" or flags "key".
class Line {
  public:
    // The first word is the record's keyword. A line split from the input has at least one word,
    // because blank lines are dropped before a Line is built, and the error messages rely on that.
    Line(unsigned number, std::vector<std::string> words)
        : lineNumber(number), words(std::move(words)) {}

    // Throws with the line number in front, so the caller's code after it does not run. Nothing in
    // this reader catches the exception: the first bad line ends the reading.
    [[noreturn]] void fail(const std::string& message) const {
        Exception::throwException(("line " + std::to_string(lineNumber) + ": " + message).c_str());
    }

    std::size_t size() const { return words.size(); }
    // Checked access to the fixed arguments: a missing one is reported under the record's keyword,
    // so callers need not test size() first. The reference points into this Line and lasts as long
    // as it does.
    const std::string& word(std::size_t i) const {
        if (i >= words.size()) fail(quoted(words[0]) + " needs more arguments");
        return words[i];
    }

    // The options from word `first` on: every key must be one of `flags`
    // (standing alone) or `valued` (followed by a value).
    void options(std::size_t first, const std::vector<const char*>& flags,
                 const std::vector<const char*>& valued) {
        // Starting past the last word is no error here: the loop does nothing, and the missing
        // fixed argument is reported when word() is asked for it. For a repeated key the last
        // value wins.
        for (std::size_t i = first; i < words.size(); ++i) {
            const std::string& key = words[i];
            bool known = false;
            for (const char* flag : flags) {
                if (key == flag) {
                    present[key] = "";
                    known = true;
                }
            }
            for (const char* option : valued) {
                if (key != option) continue;
                if (i + 1 >= words.size()) fail("option " + quoted(key) + " needs a value");
                // The value is taken whatever it looks like, even when it spells another option:
                // "name rank" gives the name "rank". Advancing i keeps the value from being read
                // as a key in the next round.
                present[key] = words[++i];
                known = true;
            }
            if (!known) fail("unknown option " + quoted(key) + " of " + quoted(words[0]));
        }
    }
    // Answers from what options() stored, so options() must have run first; before that every key
    // looks absent.
    bool has(const char* key) const { return present.count(key) != 0; }
    // Null means the option was not given, while a flag gives an empty text. The pointer belongs
    // to the map in this Line and must not be kept beyond it.
    const char* text(const char* key) const {
        auto found = present.find(key);
        return found == present.end() ? nullptr : found->second.c_str();
    }

    // A number (decimal or 0x hexadecimal, optionally signed) within
    // [low, high].
    long long number(const std::string& text, long long low, long long high) const {
        // strtoll reports overflow through errno and does not clear it on success, so a value left
        // by an earlier call would make a good number fail.
        errno = 0;
        char* end = nullptr;
        // Base 0 lets the prefix choose the base: "0x10" is 16, "16" is 16, and a leading zero
        // means octal, so "010" is 8.
        const long long value = std::strtoll(text.c_str(), &end, 0);
        // An empty text needs its own test, since for it the end pointer already stands on the
        // terminating zero. Otherwise a non-zero character at the end pointer means that something
        // is left over, as in "12x".
        if (text.empty() || *end != 0 || errno != 0) fail(quoted(text) + " is no number");
        if (value < low || value > high)
            fail("the number " + _jyx_telva_utl::shown(text) + " is out of range");
        return value;
    }
    // The fallback is returned as it is, without the range check; the range applies to a value
    // given on the line.
    long long number(const char* key, long long fallback, long long low, long long high) const {
        const char* value = text(key);
        return value == nullptr ? fallback : number(std::string(value), low, high);
    }
    uint32_t unsignedNumber(const std::string& text) const {
        return uint32_t(number(text, 0, UINT32_MAX));
    }
    // The range joins the signed and unsigned 32-bit ranges, so a value can be written either way:
    // -1 and 0xFFFFFFFF both pass and both end up as -1 after the cast.
    int32_t signedNumber(const std::string& text) const {
        return int32_t(number(text, INT32_MIN, UINT32_MAX));
    }

    // Hexadecimal byte pairs, "-" for none.
    Bytes hex(const std::string& text) const {
        // "-" is how no bytes are written; an empty quoted word is an error instead. Two digits
        // make one byte, in the order written: "231f" gives 0x23, 0x1f.
        Bytes bytes;
        if (text == "-") return bytes;
        if (text.empty() || text.size() % 2 != 0)
            fail(quoted(text) + " is no hexadecimal byte string");
        for (std::size_t i = 0; i < text.size(); i += 2) {
            char pair[3] = {text[i], text[i + 1], 0};
            char* end = nullptr;
            const long value = std::strtol(pair, &end, 16);
            // The end pointer catches a bad second character, as in "1g". The first needs its own
            // test because strtol accepts a sign or a space there: "+5" would otherwise pass as
            // the byte 5.
            if (*end != 0 || !std::isxdigit((unsigned char)pair[0])) {
                fail(quoted(text) + " is no hexadecimal byte string");
            }
            bytes.push_back(uint8_t(value));
        }
        return bytes;
    }
    // An absent option and an option given as "-" both come back as no bytes.
    Bytes hex(const char* key) const {
        const char* value = text(key);
        return value == nullptr ? Bytes() : hex(std::string(value));
    }

    unsigned lineNumber;
    std::vector<std::string> words;

  private:
    // Filled by options(): option key to its value, or to an empty text for a flag. The fixed
    // arguments are not in here; they are read by position through word().
    std::map<std::string, std::string> present;
};

// Splits a line into words (see Description.h); false with `error` set for
// an unterminated quote.
bool splitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
    // Words found are appended, so the caller passes an empty vector. On failure it still holds
    // the words before the open quote.
    std::size_t i = 0;
    while (i < line.size()) {
        if (std::isspace((unsigned char)line[i])) {
            ++i;
            continue;
        }
        // A comment starts where a word could start: in "a #b" the rest is dropped, while "a#b" is
        // one word. Inside quotes the sign is ordinary text.
        if (line[i] == '#') break;
        std::string word;
        // A quote opens a quoted word at the start of a word; further in, it is a plain character.
        // The closing quote ends the word even without a space after it, so "a"b gives the two
        // words a and b, and "" gives an empty word.
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // A backslash makes the next character literal, which is how a quote or a
                // backslash gets into a quoted word; there are no escapes such as a newline, and
                // \n gives n. As the last character of the line it stays itself, and the word is
                // then reported as not closed.
                if (c == '\\' && i < line.size()) c = line[i++];
                word.push_back(c);
            }
            if (!closed) {
                error = "a quoted word is not closed";
                return false;
            }
        } else {
            while (i < line.size() && !std::isspace((unsigned char)line[i]))
                word.push_back(line[i++]);
        }
        words.push_back(word);
    }
    return true;
}

// Turns the lines into calls on the writer, one line at a time. The stack of open bodies is the
// state between lines: with none open a line starts a new record, otherwise it joins the innermost
// body until "end" closes that. finish() must come after the last line, as it makes the checks
// that need the whole description.
class Reader {
  public:
    explicit Reader(TypesDbWriter& writer) : writer(writer) {}

    void line(Line& l);
    void finish(unsigned lastLine);

  private:
    // What an open body belongs to.
    enum BodyKind { kEnum, kFunctionType, kCompound, kFunction, kBlock };
    struct Body {
        BodyKind kind;
        uint32_t handle;  // the record whose lists the members join
        unsigned line;
    };

    // A type reference word: "-" none, digits an ID, else a mangled name.
    uint32_t reference(const Line& l, const std::string& word) {
        // Zero is the word for no type, which is why the IDs start at 1.
        if (word == "-") return 0;
        if (isId(word)) {
            // emplace keeps the entry that is already there, so the map holds the line of the
            // first use, which finish() names when the type is never defined.
            const uint64_t id = l.number(word, 1, UINT32_MAX);
            firstUse.emplace(id, l.lineNumber);
            return writer.reference(id);
        }
        return writer.reference(word.c_str());
    }
    // Decimal digits alone make an ID here. "0x10" is therefore taken as a mangled name, although
    // a "type" line accepts it as the number 16; references to that type have to say 16.
    static bool isId(const std::string& word) {
        return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
    }

    void typeLine(Line& l);
    void memberLine(Line& l, Body& body);
    void functionLine(Line& l);
    void functionMember(Line& l, Body& body);
    void variableLine(Line& l);
    void typeNameLine(Line& l);

    // Borrowed from the caller, so it must outlive the reader.
    TypesDbWriter& writer;
    // Innermost body last. Blocks are what can make it deeper than one, since the other records
    // are started with no body open.
    std::vector<Body> open;
    std::map<uint64_t, unsigned> firstUse;
};

// Takes one non-empty line. The order of the tests matters: "end" comes first so that it closes a
// body of any kind, and the open body comes before the record keywords, so a "type" line inside a
// struct is an error and not a new type.
void Reader::line(Line& l) {
    const std::string& keyword = l.word(0);
    if (keyword == "end") {
        if (open.empty()) l.fail("\"end\" without an open record");
        if (l.size() != 1) l.fail("\"end\" takes no arguments");
        open.pop_back();
        return;
    }
    if (!open.empty()) {
        Body& body = open.back();
        if (body.kind == kFunction || body.kind == kBlock) {
            functionMember(l, body);
        } else {
            memberLine(l, body);
        }
        return;
    }
    if (keyword == "object") {
        // The options are read from word 2 on, before the path in word 1 is asked for. Both
        // addresses may be written signed or unsigned: 0xC0000000 is stored as -1073741824.
        l.options(2, {}, {"load", "vma"});
        writer.objectFile(l.word(1).c_str(), int32_t(l.number("load", 0, INT32_MIN, UINT32_MAX)),
                          int32_t(l.number("vma", 0, INT32_MIN, UINT32_MAX)));
    } else if (keyword == "type") {
        typeLine(l);
    } else if (keyword == "typename") {
        typeNameLine(l);
    } else if (keyword == "function") {
        functionLine(l);
    } else if (keyword == "variable") {
        variableLine(l);
    } else {
        l.fail("unknown record " + quoted(keyword));
    }
}

// Reads the fixed arguments by position first, then lets make() read the options and create the
// record, then fills in the fields of the kind. Enums, function types and compounds also leave a
// body open for the lines that follow.
void Reader::typeLine(Line& l) {
    const uint64_t id = l.number(l.word(1), 1, UINT32_MAX);
    const std::string& kind = l.word(2);
    struct Simple {
        const char* word;
        Type::Kind kind;
        int arguments;  // 0 none, 1 a size, 2 a reference
    };
    static const Simple simple[] = {
        {"void", Type::kVoid, 0},       {"int", Type::kInt, 1},
        {"float", Type::kFloat, 1},     {"complex", Type::kComplex, 1},
        {"bool", Type::kBool, 1},       {"typedef", Type::kTypedef, 2},
        {"const", Type::kConst, 2},     {"volatile", Type::kVolatile, 2},
        {"pointer", Type::kPointer, 2}, {"reference", Type::kReference, 2},
    };
    // The steps shared by all kinds: "name" and "rank" are added to the options of the kind, and
    // the options are checked before the record is created, so an unknown option or a second
    // definition leaves no new record. has() and text() are of use only after this call. The lists
    // are taken by value because they are extended here.
    auto make = [&](Type::Kind k, std::size_t optionsFrom, std::vector<const char*> flags,
                    std::vector<const char*> valued) {
        valued.push_back("name");
        valued.push_back("rank");
        l.options(optionsFrom, flags, valued);
        if (writer.isDefined(id)) l.fail("type " + std::to_string(id) + " is defined twice");
        const uint32_t handle = writer.newType(id, k, l.text("name"));
        writer.record<Type>(handle)->rank = uint32_t(l.number("rank", 0, 0, UINT32_MAX));
        return handle;
    };
    for (const Simple& s : simple) {
        if (kind != s.word) continue;
        if (s.arguments == 0) {
            make(s.kind, 3, {}, {});
        } else if (s.arguments == 1) {
            // The size is word 3, so the options start at word 4. "unsigned" is accepted for every
            // kind that has a size, but is stored for "int" alone.
            const uint32_t size = l.unsignedNumber(l.word(3));
            const uint32_t handle = make(s.kind, 4, {"unsigned"}, {});
            writer.record<BuiltinType>(handle)->size = size;
            if (s.kind == Type::kInt)
                writer.record<IntType>(handle)->isUnsigned = l.has("unsigned");
            // The name decides sizes of known builtins (Type::setName).
            if (l.text("name") != nullptr) {
                // This follows the storing of the size, so a size that the name decides replaces
                // the one given on the line.
                types::SetCurrentTypesData bind(writer.data());
                writer.record<Type>(handle)->setName(l.text("name"));
            }
        } else {
            // The target may be a type whose own line comes later; whether it was ever defined is
            // checked in finish().
            const uint32_t target = reference(l, l.word(3));
            const uint32_t handle = make(s.kind, 4, {}, {});
            writer.record<ReferringType>(handle)->target.word = target;
        }
        return;
    }
    if (kind == "array") {
        // For "type 7 array 3 0 9" the element is type 3, low is 0 and high is 9; the options
        // start at word 6.
        const uint32_t element = reference(l, l.word(3));
        const int32_t low = l.signedNumber(l.word(4));
        const int32_t high = l.signedNumber(l.word(5));
        const uint32_t handle = make(Type::kArray, 6, {}, {"index"});
        // This reference has to wait until make() has read the options. It still comes before the
        // record pointer is fetched, so that no pointer is held while the writer takes in another
        // reference.
        const uint32_t index = l.has("index") ? reference(l, l.text("index")) : 0;
        auto* array = writer.record<ArrayType>(handle);
        array->target.word = element;
        array->low = low;
        array->high = high;
        array->index.word = index;
    } else if (kind == "offset") {
        const uint32_t target = reference(l, l.word(3));
        const uint32_t base = reference(l, l.word(4));
        const uint32_t handle = make(Type::kOffset, 5, {}, {});
        writer.record<OffsetType>(handle)->target.word = target;
        writer.record<OffsetType>(handle)->base.word = base;
    } else if (kind == "enum") {
        // "size" may be left out, which stores 0, but a size of 0 written out is refused along
        // with the others not in the list. Sizes that pass fit the one-byte field.
        const uint32_t handle = make(Type::kEnum, 3, {}, {"tag", "size"});
        const uint32_t tag = writer.text(l.text("tag"));
        uint32_t size = 0;
        if (l.has("size")) {
            size = l.unsignedNumber(l.text("size"));
            if (size != 1 && size != 2 && size != 4 && size != 8)
                l.fail("the size of an enum is 1, 2, 4 or 8");
        }
        writer.record<EnumType>(handle)->tag = tag;
        writer.record<EnumType>(handle)->enumSize = uint8_t(size);
        open.push_back({kEnum, handle, l.lineNumber});
    } else if (kind == "function" || kind == "method") {
        // A method has its class in front of the returned type, which moves the rest by one word:
        // in "type 9 method 4 2" the class is 4 and the returned type 2, with options from word 5;
        // in "type 9 function 2" they start at word 4.
        const bool isMethod = kind == "method";
        const uint32_t owner = isMethod ? reference(l, l.word(3)) : 0;
        const std::size_t next = isMethod ? 4 : 3;
        const uint32_t returned = reference(l, l.word(next));
        const uint32_t handle =
            make(isMethod ? Type::kMethod : Type::kFunction, next + 1, {"varargs"}, {});
        auto* function = writer.record<FunctionType>(handle);
        function->target.word = returned;
        function->hasVarargs = l.has("varargs");
        if (isMethod) writer.record<MethodType>(handle)->classType.word = owner;
        open.push_back({kFunctionType, handle, l.lineNumber});
    } else if (kind == "struct" || kind == "class" || kind == "union") {
        // The three kinds share one record layout and differ in the kind stored.
        const uint32_t size = l.unsignedNumber(l.word(3));
        const Type::Kind k = kind == "struct"  ? Type::kStruct
                             : kind == "class" ? Type::kClass
                                               : Type::kUnion;
        const uint32_t handle = make(k, 4, {"declaration"}, {"tag", "namespace", "vptrbase"});
        // The texts and the vptrbase reference are all made before the record pointer is fetched,
        // so the pointer is not used across calls that add to the writer.
        const uint32_t tag = writer.text(l.text("tag"));
        const uint32_t nameSpace = writer.text(l.text("namespace"));
        const uint32_t vptrBase = l.has("vptrbase") ? reference(l, l.text("vptrbase")) : 0;
        auto* compound = writer.record<CompoundType>(handle);
        compound->size = size;
        compound->tag = tag;
        compound->nameSpace = nameSpace;
        compound->vptrBase.word = vptrBase;
        compound->forwardDecl = l.has("declaration");
        // A body is opened even with "declaration", so such a record needs its "end" too.
        open.push_back({kCompound, handle, l.lineNumber});
    } else {
        l.fail("unknown type kind " + quoted(kind));
    }
}

// The byte position of a base or field: "offset N" (DW_OP_plus_uconst) or
// "at HEX".
Bytes position(const Line& l) {
    // The options of the line must have been read before this. With neither option given the
    // result is no bytes, the same as "at -".
    if (l.has("offset") && l.has("at")) l.fail("give \"offset\" or \"at\", not both");
    if (l.has("offset")) return build::plusUconst(uint32_t(l.number("offset", 0, 0, UINT32_MAX)));
    return l.hex("at");
}

// Adds one line to the lists of the open record. Enums and function types have one keyword each;
// anything else in them falls through to the error below, and from there on the body is a
// compound.
void Reader::memberLine(Line& l, Body& body) {
    const std::string& keyword = l.word(0);
    if (body.kind == kEnum && keyword == "value") {
        // Empty option lists turn any word after the fixed arguments into an error. The value may
        // be negative: -1 is passed on as 0xFFFFFFFF.
        l.options(3, {}, {});
        writer.records().addEnumerator(body.handle, l.word(1).c_str(),
                                       uint32_t(l.signedNumber(l.word(2))));
        return;
    }
    if (body.kind == kFunctionType && keyword == "argument") {
        l.options(2, {}, {});
        writer.records().addArgument(body.handle, build::byWord(reference(l, l.word(1))));
        return;
    }
    if (body.kind != kCompound) l.fail(quoted(keyword) + " does not belong in this record");
    if (keyword == "base") {
        l.options(2, {"virtual"}, {"offset", "at", "visibility"});
        // The last argument is the reverse of the flag: 0 for a virtual base, 1 for one that is
        // not. Visibility is limited to 0 to 15 and is 1 when not given.
        writer.records().addBase(body.handle, build::byWord(reference(l, l.word(1))), position(l),
                                 unsigned(l.number("visibility", 1, 0, 15)),
                                 l.has("virtual") ? 0 : 1);
    } else if (keyword == "field" || keyword == "static") {
        const bool isStatic = keyword == "static";
        // The two keywords take different options, so an "offset" on a static member is refused as
        // unknown. The code below can then read the full set for both: what the keyword does not
        // take is absent and gives null or 0.
        if (isStatic) {
            l.options(3, {}, {"physical", "demangled", "visibility"});
        } else {
            l.options(3, {}, {"offset", "at", "size", "bits", "bitoffset", "visibility"});
        }
        build::FieldRecord field;
        // The names in this record, here and for methods, functions and variables, point into the
        // words and options of the line, which exist until the line has been handled.
        field.name = l.word(1).c_str();
        field.type = build::byWord(reference(l, l.word(2)));
        field.isStatic = isStatic;
        if (!isStatic) field.position = position(l);
        field.physicalName = l.text("physical");
        field.demangledName = l.text("demangled");
        field.byteSize = uint32_t(l.number("size", 0, 0, UINT32_MAX));
        field.bitSize = int32_t(l.number("bits", 0, 0, INT32_MAX));
        field.bitOffset = uint8_t(l.number("bitoffset", 0, 0, 255));
        field.visibility = unsigned(l.number("visibility", 1, 0, 15));
        writer.records().addField(body.handle, field);
    } else if (keyword == "method") {
        l.options(3, {}, {"flags", "physical", "demangled", "context", "vtable"});
        build::MethodRecord method;
        method.name = l.word(1).c_str();
        method.methodType = build::byWord(reference(l, l.word(2)));
        method.context = build::byWord(l.has("context") ? reference(l, l.text("context")) : 0);
        method.physicalName = l.text("physical");
        method.demangledName = l.text("demangled");
        method.virtualTableOffset = l.hex("vtable");
        // The whole 16-bit range is accepted; the default applies when "flags" is left out, not
        // when it is 0.
        method.flags = uint16_t(l.number("flags", 0xAF, 0, 0xFFFF));
        writer.records().addMethod(body.handle, method);
    } else {
        l.fail(quoted(keyword) + " does not belong in this record");
    }
}

// A type name is complete on its line: no body is opened, so an "end" after it would be an error.
void Reader::typeNameLine(Line& l) {
    l.options(3, {}, {"file", "line", "kind"});
    writer.newTypeName(l.word(1).c_str(), reference(l, l.word(2)), l.text("file"),
                       uint32_t(l.number("line", 0, 0, UINT32_MAX)),
                       uint8_t(l.number("kind", 0, 0, 255)));
}

// Creates the function and opens its body, so parameters, locals and blocks follow until "end".
// Number options left out are 0, and a frame base left out is no bytes.
void Reader::functionLine(Line& l) {
    l.options(3, {}, {"demangled", "file", "line", "low", "high", "framebase", "linkage"});
    build::FunctionRecord function;
    function.mangledName = l.word(1).c_str();
    function.returnType = build::byWord(reference(l, l.word(2)));
    function.demangledName = l.text("demangled");
    function.file = l.text("file");
    function.line = uint32_t(l.number("line", 0, 0, UINT32_MAX));
    function.start = uint32_t(l.number("low", 0, 0, UINT32_MAX));
    function.end = uint32_t(l.number("high", 0, 0, UINT32_MAX));
    function.frameBase = l.hex("framebase");
    function.linkage = uint32_t(l.number("linkage", 0, 0, UINT32_MAX));
    open.push_back({kFunction, writer.newFunction(function), l.lineNumber});
}

// Handles a line inside a function or inside one of its blocks. A body holds one handle, so for a
// block the function is looked up in the block's record.
void Reader::functionMember(Line& l, Body& body) {
    const std::string& keyword = l.word(0);
    // The function of the body; locals and blocks at the function's level
    // go into its outermost block.
    const uint32_t function =
        body.kind == kFunction ? body.handle : writer.record<Block>(body.handle)->function;
    if (keyword == "parameter") {
        if (body.kind != kFunction) l.fail("a parameter belongs to the function, not a block");
        l.options(3, {}, {"location", "file", "line", "kind"});
        writer.records().addParameter(
            function, l.word(1).c_str(), build::byWord(reference(l, l.word(2))), l.text("file"),
            uint32_t(l.number("line", 0, 0, UINT32_MAX)), l.hex("location"),
            uint32_t(l.number("kind", 0, 0, UINT32_MAX)));
    } else if (keyword == "local") {
        l.options(3, {}, {"location", "kind"});
        build::VariableRecord local;
        local.name = l.word(1).c_str();
        local.type = build::byWord(reference(l, l.word(2)));
        local.location = l.hex("location");
        // A local is automatic unless "kind" says otherwise, while a variable outside functions
        // defaults to global.
        local.kind = unsigned(l.number("kind", Variable::kAutomatic, 0, 15));
        writer.records().addLocal(
            body.kind == kFunction ? writer.records().outermostBlock(function) : body.handle,
            local);
    } else if (keyword == "block") {
        if (l.size() != 1) l.fail("\"block\" takes no arguments");
        // A block directly in the function gets the outermost block as its parent; a block inside
        // another gets that other one. The lines up to its "end" then join the new block.
        const uint32_t parent =
            body.kind == kFunction ? writer.records().outermostBlock(function) : body.handle;
        // Growing the stack can move its elements, so the reference to the current body must not
        // be used after this.
        open.push_back({kBlock, writer.records().newBlock(function, parent), l.lineNumber});
    } else {
        l.fail(quoted(keyword) + " does not belong in a function");
    }
}

// A variable outside any function, complete on its line without an "end". Its kind and linkage are
// limited to 0 to 15, unlike the linkage of a function, which may take 32 bits.
void Reader::variableLine(Line& l) {
    l.options(3, {}, {"demangled", "file", "line", "location", "kind", "linkage"});
    build::VariableRecord variable;
    variable.name = l.word(1).c_str();
    variable.type = build::byWord(reference(l, l.word(2)));
    variable.demangledName = l.text("demangled");
    variable.file = l.text("file");
    variable.line = uint32_t(l.number("line", 0, 0, UINT32_MAX));
    variable.location = l.hex("location");
    variable.kind = unsigned(l.number("kind", Variable::kGlobal, 0, 15));
    variable.linkage = unsigned(l.number("linkage", 0, 0, 15));
    writer.newVariable(variable);
}

// To be called once all lines are read: references may point forward, so an undefined type can be
// told only now. The writer is finished last, after both checks have passed.
void Reader::finish(unsigned lastLine) {
    if (!open.empty()) {
        Line(lastLine, {"end"})
            .fail("the record of line " + std::to_string(open.back().line) + " has no \"end\"");
    }
    for (uint64_t key : writer.undefinedKeys()) {
        // The first undefined type ends the run, reported at the line that first used it.
        // reference() noted that line before it passed the ID to the writer, so the lookup finds
        // it.
        Line(firstUse[key], {"type"}).fail("type " + std::to_string(key) + " is not defined");
    }
    writer.finish();
}

}  // namespace

// Reads to the end of the input and finishes the writer. Any error leaves by exception, with the
// writer holding the records made so far and not finished.
void readDescription(_jyx_telva_utl::LineReader& lines, TypesDbWriter& writer) {
    using _jyx_telva_utl::LineReader;
    Reader reader(writer);
    std::string text;
    unsigned number = 0;
    for (;;) {
        const LineReader::Result result = lines.next(text);
        if (result == LineReader::kEnd) break;
        // Counted after the end test, so that number stays at the last line read; blank lines and
        // comments count too, which keeps the numbers in messages equal to those of the input.
        ++number;
        // The text of such a line cannot be used, so a Line with a placeholder word is built just
        // to give the error its line number.
        if (result == LineReader::kTooLong)
            Line(number, {"?"})
                .fail("the line is longer than " + std::to_string(lines.getLongest()) + " bytes");
        if (result == LineReader::kNulByte) Line(number, {"?"}).fail("a NUL byte in the line");
        if (result == LineReader::kFailed)
            Line(number, {"?"})
                .fail(std::string("cannot be read: ") + std::strerror(lines.getFailure()));
        std::vector<std::string> words;
        std::string error;
        if (!splitWords(text, words, error)) Line(number, {"?"}).fail(error);
        // Blank lines and lines with a comment alone stop here, even inside an open body. This is
        // what lets the reader ask for word 0 without a test.
        if (words.empty()) continue;
        Line line(number, std::move(words));
        reader.line(line);
    }
    reader.finish(number);
}

}  // namespace types_db
}  // namespace _jyx_telva_v2
