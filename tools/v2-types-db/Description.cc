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

namespace _jyx_telva_v2 {
namespace types_db {

using _jyx_telva_utl::Exception;
using namespace types::ondisk;

namespace {

// Members of one line: its words after the record's keyword and fixed
// arguments, read as options "key value" or flags "key".
class Line {
  public:
    Line(unsigned number, std::vector<std::string> words)
        : lineNumber(number), words(std::move(words)) {}

    [[noreturn]] void fail(const std::string& message) const {
        Exception::throwException(("line " + std::to_string(lineNumber) + ": " + message).c_str());
    }

    std::size_t size() const { return words.size(); }
    const std::string& word(std::size_t i) const {
        if (i >= words.size()) fail("\"" + words[0] + "\" needs more arguments");
        return words[i];
    }

    // The options from word `first` on: every key must be one of `flags`
    // (standing alone) or `valued` (followed by a value).
    void options(std::size_t first, const std::vector<const char*>& flags,
                 const std::vector<const char*>& valued) {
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
                if (i + 1 >= words.size()) fail("option \"" + key + "\" needs a value");
                present[key] = words[++i];
                known = true;
            }
            if (!known) fail("unknown option \"" + key + "\" of \"" + words[0] + "\"");
        }
    }
    bool has(const char* key) const { return present.count(key) != 0; }
    const char* text(const char* key) const {
        auto found = present.find(key);
        return found == present.end() ? nullptr : found->second.c_str();
    }

    // A number (decimal or 0x hexadecimal, optionally signed) within
    // [low, high].
    long long number(const std::string& text, long long low, long long high) const {
        errno = 0;
        char* end = nullptr;
        const long long value = std::strtoll(text.c_str(), &end, 0);
        if (text.empty() || *end != 0 || errno != 0) fail("\"" + text + "\" is no number");
        if (value < low || value > high) fail("the number " + text + " is out of range");
        return value;
    }
    long long number(const char* key, long long fallback, long long low, long long high) const {
        const char* value = text(key);
        return value == nullptr ? fallback : number(std::string(value), low, high);
    }
    uint32_t unsignedNumber(const std::string& text) const {
        return uint32_t(number(text, 0, UINT32_MAX));
    }
    int32_t signedNumber(const std::string& text) const {
        return int32_t(number(text, INT32_MIN, UINT32_MAX));
    }

    // Hexadecimal byte pairs, "-" for none.
    Bytes hex(const std::string& text) const {
        Bytes bytes;
        if (text == "-") return bytes;
        if (text.empty() || text.size() % 2 != 0) fail("\"" + text + "\" is no hexadecimal byte string");
        for (std::size_t i = 0; i < text.size(); i += 2) {
            char pair[3] = {text[i], text[i + 1], 0};
            char* end = nullptr;
            const long value = std::strtol(pair, &end, 16);
            if (*end != 0 || !std::isxdigit((unsigned char)pair[0])) {
                fail("\"" + text + "\" is no hexadecimal byte string");
            }
            bytes.push_back(uint8_t(value));
        }
        return bytes;
    }
    Bytes hex(const char* key) const {
        const char* value = text(key);
        return value == nullptr ? Bytes() : hex(std::string(value));
    }

    unsigned lineNumber;
    std::vector<std::string> words;

  private:
    std::map<std::string, std::string> present;
};

// Splits a line into words (see Description.h); false with `error` set for
// an unterminated quote.
bool splitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        if (std::isspace((unsigned char)line[i])) {
            ++i;
            continue;
        }
        if (line[i] == '#') break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size()) c = line[i++];
                word.push_back(c);
            }
            if (!closed) {
                error = "a quoted word is not closed";
                return false;
            }
        } else {
            while (i < line.size() && !std::isspace((unsigned char)line[i])) word.push_back(line[i++]);
        }
        words.push_back(word);
    }
    return true;
}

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
        if (word == "-") return 0;
        if (isId(word)) {
            const uint64_t id = l.number(word, 1, UINT32_MAX);
            firstUse.emplace(id, l.lineNumber);
            return writer.reference(id);
        }
        return writer.reference(word.c_str());
    }
    static bool isId(const std::string& word) {
        return !word.empty() &&
               word.find_first_not_of("0123456789") == std::string::npos;
    }

    void typeLine(Line& l);
    void memberLine(Line& l, Body& body);
    void functionLine(Line& l);
    void functionMember(Line& l, Body& body);
    void variableLine(Line& l);
    void typeNameLine(Line& l);
    // A new variable record in the block `block`.
    uint32_t localVariable(Line& l, uint32_t block, uint32_t function);

    TypesDbWriter& writer;
    std::vector<Body> open;
    std::map<uint64_t, unsigned> firstUse;
};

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
        l.fail("unknown record \"" + keyword + "\"");
    }
}

void Reader::typeLine(Line& l) {
    const uint64_t id = l.number(l.word(1), 1, UINT32_MAX);
    const std::string& kind = l.word(2);
    struct Simple {
        const char* word;
        Type::Kind kind;
        int arguments;  // 0 none, 1 a size, 2 a reference
    };
    static const Simple simple[] = {
        {"void", Type::kVoid, 0},          {"int", Type::kInt, 1},
        {"float", Type::kFloat, 1},        {"complex", Type::kComplex, 1},
        {"bool", Type::kBool, 1},          {"typedef", Type::kTypedef, 2},
        {"const", Type::kConst, 2},        {"volatile", Type::kVolatile, 2},
        {"pointer", Type::kPointer, 2},    {"reference", Type::kReference, 2},
    };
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
            const uint32_t size = l.unsignedNumber(l.word(3));
            const uint32_t handle = make(s.kind, 4, {"unsigned"}, {});
            writer.record<BuiltinType>(handle)->size = size;
            if (s.kind == Type::kInt) writer.record<IntType>(handle)->isUnsigned = l.has("unsigned");
            // The name decides sizes of known builtins (Type::setName).
            if (l.text("name") != nullptr) {
                types::SetCurrentTypesData bind(writer.data());
                writer.record<Type>(handle)->setName(l.text("name"));
            }
        } else {
            const uint32_t target = reference(l, l.word(3));
            const uint32_t handle = make(s.kind, 4, {}, {});
            writer.record<ReferringType>(handle)->target.word = target;
        }
        return;
    }
    if (kind == "array") {
        const uint32_t element = reference(l, l.word(3));
        const int32_t low = l.signedNumber(l.word(4));
        const int32_t high = l.signedNumber(l.word(5));
        const uint32_t handle = make(Type::kArray, 6, {}, {"index"});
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
        const uint32_t handle = make(Type::kEnum, 3, {}, {"tag"});
        const uint32_t tag = writer.text(l.text("tag"));
        writer.record<EnumType>(handle)->tag = tag;
        open.push_back({kEnum, handle, l.lineNumber});
    } else if (kind == "function" || kind == "method") {
        const bool isMethod = kind == "method";
        const uint32_t owner = isMethod ? reference(l, l.word(3)) : 0;
        const std::size_t next = isMethod ? 4 : 3;
        const uint32_t returned = reference(l, l.word(next));
        const uint32_t handle = make(isMethod ? Type::kMethod : Type::kFunction, next + 1,
                                     {"varargs"}, {});
        auto* function = writer.record<FunctionType>(handle);
        function->target.word = returned;
        function->hasVarargs = l.has("varargs");
        if (isMethod) writer.record<MethodType>(handle)->classType.word = owner;
        open.push_back({kFunctionType, handle, l.lineNumber});
    } else if (kind == "struct" || kind == "class" || kind == "union") {
        const uint32_t size = l.unsignedNumber(l.word(3));
        const Type::Kind k = kind == "struct" ? Type::kStruct : kind == "class" ? Type::kClass
                                                                                 : Type::kUnion;
        const uint32_t handle = make(k, 4, {"declaration"}, {"tag", "namespace", "vptrbase"});
        const uint32_t tag = writer.text(l.text("tag"));
        const uint32_t nameSpace = writer.text(l.text("namespace"));
        const uint32_t vptrBase = l.has("vptrbase") ? reference(l, l.text("vptrbase")) : 0;
        auto* compound = writer.record<CompoundType>(handle);
        compound->size = size;
        compound->tag = tag;
        compound->nameSpace = nameSpace;
        compound->vptrBase.word = vptrBase;
        compound->forwardDecl = l.has("declaration");
        open.push_back({kCompound, handle, l.lineNumber});
    } else {
        l.fail("unknown type kind \"" + kind + "\"");
    }
}

// The byte position of a base or field: "offset N" (DW_OP_plus_uconst) or
// "at HEX".
Bytes position(const Line& l) {
    if (l.has("offset") && l.has("at")) l.fail("give \"offset\" or \"at\", not both");
    if (l.has("offset")) return types_test::plusUconst(uint32_t(l.number("offset", 0, 0, UINT32_MAX)));
    return l.hex("at");
}

void Reader::memberLine(Line& l, Body& body) {
    const std::string& keyword = l.word(0);
    if (body.kind == kEnum && keyword == "value") {
        l.options(3, {}, {});
        const uint32_t value = uint32_t(l.signedNumber(l.word(2)));
        const uint32_t name = writer.text(l.word(1).c_str());
        const uint32_t member = writer.appendMember(
            body.handle, types_test::listOffset(&EnumType::values), sizeof(EnumTypeValue));
        writer.record<EnumTypeValue>(member)->name = name;
        writer.record<EnumTypeValue>(member)->value = value;
        return;
    }
    if (body.kind == kFunctionType && keyword == "argument") {
        l.options(2, {}, {});
        const uint32_t type = reference(l, l.word(1));
        const uint32_t member = writer.appendMember(body.handle,
                                                    types_test::listOffset(&FunctionType::arguments),
                                                    sizeof(FunctionTypeArgument));
        writer.record<FunctionTypeArgument>(member)->type.word = type;
        return;
    }
    if (body.kind != kCompound) l.fail("\"" + keyword + "\" does not belong in this record");
    if (keyword == "base") {
        l.options(2, {"virtual"}, {"offset", "at", "visibility"});
        const uint32_t type = reference(l, l.word(1));
        const uint32_t bytes = writer.bytes(position(l));
        const unsigned visibility = unsigned(l.number("visibility", 1, 0, 15));
        const uint32_t member = writer.appendMember(
            body.handle, types_test::listOffset(&CompoundType::bases), sizeof(BaseClass));
        auto* base = writer.record<BaseClass>(member);
        base->type.word = type;
        base->bytePosition = bytes;
        base->visibilityVirtuality = uint8_t(visibility | (l.has("virtual") ? 0 : 0x10));
    } else if (keyword == "field" || keyword == "static") {
        const bool isStatic = keyword == "static";
        if (isStatic) {
            l.options(3, {}, {"physical", "demangled", "visibility"});
        } else {
            l.options(3, {}, {"offset", "at", "size", "bits", "bitoffset", "visibility"});
        }
        const uint32_t name = writer.text(l.word(1).c_str());
        const uint32_t type = reference(l, l.word(2));
        const uint32_t bytes = isStatic ? 0 : writer.bytes(position(l));
        const uint32_t physical = writer.text(l.text("physical"));
        const uint32_t demangled = writer.text(l.text("demangled"));
        const unsigned visibility = unsigned(l.number("visibility", 1, 0, 15));
        const uint32_t member = writer.appendMember(
            body.handle, types_test::listOffset(&CompoundType::fields), sizeof(CompoundTypeField));
        auto* field = writer.record<CompoundTypeField>(member);
        field->name = name;
        field->type.word = type;
        field->bytePosition = bytes;
        field->physName = physical;
        field->demangledName = demangled;
        field->byteSize = uint32_t(l.number("size", 0, 0, UINT32_MAX));
        field->bitSize = int32_t(l.number("bits", 0, 0, INT32_MAX));
        field->bitOffset = uint8_t(l.number("bitoffset", 0, 0, 255));
        field->visibilityKind = uint8_t(visibility | (isStatic ? 0 : 0x10));
    } else if (keyword == "method") {
        l.options(3, {}, {"flags", "physical", "demangled", "context", "vtable"});
        const uint32_t name = writer.text(l.word(1).c_str());
        const uint32_t type = reference(l, l.word(2));
        const uint32_t context = l.has("context") ? reference(l, l.text("context")) : 0;
        const uint32_t physical = writer.text(l.text("physical"));
        const uint32_t demangled = writer.text(l.text("demangled"));
        const uint32_t vtable = writer.bytes(l.hex("vtable"));
        const uint32_t member = writer.appendMember(
            body.handle, types_test::listOffset(&CompoundType::methods), sizeof(CompoundTypeMethod));
        auto* method = writer.record<CompoundTypeMethod>(member);
        method->name = name;
        method->methodType.word = type;
        method->context.word = context;
        method->physName = physical;
        method->demangledName = demangled;
        method->virtualTableOffset = vtable;
        method->flags = uint16_t(l.number("flags", 0xAF, 0, 0xFFFF));
    } else {
        l.fail("\"" + keyword + "\" does not belong in this record");
    }
}

void Reader::typeNameLine(Line& l) {
    l.options(3, {}, {"file", "line", "kind"});
    const uint32_t type = reference(l, l.word(2));
    const uint32_t name = writer.text(l.word(1).c_str());
    const uint32_t file = writer.text(l.text("file"));
    const uint32_t handle = writer.allocate(sizeof(NameInfo));
    auto* info = writer.record<NameInfo>(handle);
    info->type.word = type;
    info->name = name;
    info->file = file;
    info->line = uint32_t(l.number("line", 0, 0, UINT32_MAX));
    info->kind = uint8_t(l.number("kind", 0, 0, 255));
    writer.addTypeName(handle);
}

void Reader::functionLine(Line& l) {
    l.options(3, {}, {"demangled", "file", "line", "low", "high", "framebase", "linkage"});
    const uint32_t returned = reference(l, l.word(2));
    const uint32_t mangled = writer.text(l.word(1).c_str());
    const uint32_t demangled = writer.text(l.text("demangled"));
    const uint32_t file = writer.text(l.text("file"));
    const uint32_t frameBase = writer.bytes(l.hex("framebase"));
    const uint32_t handle = writer.allocate(sizeof(Function));
    auto* function = writer.record<Function>(handle);
    function->mangledName = mangled;
    function->demangledName = demangled;
    function->returnType.word = returned;
    function->file = file;
    function->line = uint32_t(l.number("line", 0, 0, UINT32_MAX));
    function->startAddress = uint32_t(l.number("low", 0, 0, UINT32_MAX));
    function->endAddress = uint32_t(l.number("high", 0, 0, UINT32_MAX));
    function->frameBase = frameBase;
    function->linkage = uint32_t(l.number("linkage", 0, 0, UINT32_MAX));
    function->loadShift = writer.getLoadShift();
    writer.addFunction(handle);
    open.push_back({kFunction, handle, l.lineNumber});
}

uint32_t Reader::localVariable(Line& l, uint32_t block, uint32_t function) {
    (void)function;
    l.options(3, {}, {"location", "kind"});
    const uint32_t type = reference(l, l.word(2));
    const uint32_t name = writer.text(l.word(1).c_str());
    const uint32_t location = writer.bytes(l.hex("location"));
    const unsigned kind = unsigned(l.number("kind", Variable::kAutomatic, 0, 15));
    const uint32_t handle = writer.appendMember(block, types_test::listOffset(&Block::variables),
                                                sizeof(Variable));
    auto* variable = writer.record<Variable>(handle);
    variable->type.word = type;
    variable->mangledName = name;
    variable->location = location;
    variable->block = block;
    variable->kindLinkage = uint8_t(kind << 4);
    if (kind >= Variable::kGlobal && kind <= Variable::kLocalStatic)
        variable->loadShift = writer.getLoadShift();
    return handle;
}

void Reader::functionMember(Line& l, Body& body) {
    const std::string& keyword = l.word(0);
    // The function of the body, and its outermost block made on demand.
    const uint32_t function = body.kind == kFunction ? body.handle
                                                     : writer.record<Block>(body.handle)->function;
    auto outermost = [&]() {
        auto* record = writer.record<Function>(function);
        if (record->block == 0) {
            const uint32_t block = writer.allocate(sizeof(Block));
            writer.record<Block>(block)->function = function;
            writer.record<Function>(function)->block = block;
        }
        return writer.record<Function>(function)->block;
    };
    if (keyword == "parameter") {
        if (body.kind != kFunction) l.fail("a parameter belongs to the function, not a block");
        l.options(3, {}, {"location", "file", "line", "kind"});
        const uint32_t type = reference(l, l.word(2));
        const uint32_t name = writer.text(l.word(1).c_str());
        const uint32_t file = writer.text(l.text("file"));
        const uint32_t location = writer.bytes(l.hex("location"));
        const uint32_t handle = writer.appendMember(
            function, types_test::listOffset(&Function::parameters), sizeof(FunctionParameter));
        auto* parameter = writer.record<FunctionParameter>(handle);
        parameter->type.word = type;
        parameter->name = name;
        parameter->file = file;
        parameter->line = uint32_t(l.number("line", 0, 0, UINT32_MAX));
        parameter->location = location;
        parameter->kind = uint32_t(l.number("kind", 0, 0, UINT32_MAX));
    } else if (keyword == "local") {
        localVariable(l, body.kind == kFunction ? outermost() : body.handle, function);
    } else if (keyword == "block") {
        if (l.size() != 1) l.fail("\"block\" takes no arguments");
        const uint32_t parent = body.kind == kFunction ? outermost() : body.handle;
        const uint32_t block = writer.appendMember(parent, types_test::listOffset(&Block::blocks),
                                                   sizeof(Block));
        writer.record<Block>(block)->function = function;
        writer.record<Block>(block)->parentBlock = parent;
        open.push_back({kBlock, block, l.lineNumber});
    } else {
        l.fail("\"" + keyword + "\" does not belong in a function");
    }
}

void Reader::variableLine(Line& l) {
    l.options(3, {}, {"demangled", "file", "line", "location", "kind", "linkage"});
    const uint32_t type = reference(l, l.word(2));
    const uint32_t mangled = writer.text(l.word(1).c_str());
    const uint32_t demangled = writer.text(l.text("demangled"));
    const uint32_t file = writer.text(l.text("file"));
    const uint32_t location = writer.bytes(l.hex("location"));
    const unsigned kind = unsigned(l.number("kind", Variable::kGlobal, 0, 15));
    const unsigned linkage = unsigned(l.number("linkage", 0, 0, 15));
    const uint32_t handle = writer.allocate(sizeof(Variable));
    auto* variable = writer.record<Variable>(handle);
    variable->type.word = type;
    variable->mangledName = mangled;
    variable->demangledName = demangled;
    variable->file = file;
    variable->line = uint32_t(l.number("line", 0, 0, UINT32_MAX));
    variable->location = location;
    variable->loadShift = writer.getLoadShift();
    variable->kindLinkage = uint8_t((kind << 4) | linkage);
    writer.addVariable(handle);
}

void Reader::finish(unsigned lastLine) {
    if (!open.empty()) {
        Line(lastLine, {"end"}).fail("the record of line " + std::to_string(open.back().line) +
                                     " has no \"end\"");
    }
    for (uint64_t key : writer.undefinedKeys()) {
        Line(firstUse[key], {"type"}).fail("type " + std::to_string(key) + " is not defined");
    }
    writer.finish();
}

}  // namespace

void readDescription(std::istream& in, TypesDbWriter& writer) {
    Reader reader(writer);
    std::string text;
    unsigned number = 0;
    while (std::getline(in, text)) {
        ++number;
        std::vector<std::string> words;
        std::string error;
        if (!splitWords(text, words, error)) Line(number, {"?"}).fail(error);
        if (words.empty()) continue;
        Line line(number, std::move(words));
        reader.line(line);
    }
    if (in.bad()) Exception::throwException("Read failed");
    reader.finish(number);
}

}  // namespace types_db
}  // namespace _jyx_telva_v2
