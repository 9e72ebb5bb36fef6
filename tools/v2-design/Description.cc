// The description reader of `v2_design write` (format in Description.h):
// the elements are made with the design memory's creation operations in
// line order, then linked with the element pointers' linking operations in
// line order.
#include "v2-design/Description.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "design/DesignElementPointer.h"
#include "types/TypePointer.h"
#include "types/TypesData.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace design_tool {

using _jyx_telva_utl::Exception;
using _jyx_telva_utl::LineReader;
using design::DesignElementKinds;
using design::DesignElementPointer;
using design::DesignMemory;

namespace {

std::string quoted(const std::string& word) { return "\"" + _jyx_telva_utl::shown(word) + "\""; }

// One word: its text, and whether it was the unquoted "-" (none).
struct Word {
    // For an unquoted "-" this still holds the text "-", so code that treats "-" as absent must
    // test `none` and not the text.
    std::string text;
    // Set just for the unquoted form: a line can still name an element "-" by writing it in double
    // quotes, which leaves this false.
    bool none = false;
};

// The kinds of the description and their option sets.
struct KindInfo {
    const char* word;
    int kind;
};
// clang-format off
const KindInfo kKinds[] = {
    {"port", DesignElementKinds::Port},         {"module", DesignElementKinds::Module},
    {"hchannel", DesignElementKinds::HierarchicalChannel},
    {"prim", DesignElementKinds::PrimitiveChannel},
    {"unknown", DesignElementKinds::UnknownObject}, {"process", DesignElementKinds::Process},
    {"design", DesignElementKinds::DesignTop},  {"export", DesignElementKinds::Export},
    {"channel", DesignElementKinds::Channel},   {"interface", DesignElementKinds::ScInterface},
    {"event", DesignElementKinds::ScEvent},     {"attribute", DesignElementKinds::ScObjectAttribute},
    {"isocket", DesignElementKinds::TLMInitiatorSocket},
    {"tsocket", DesignElementKinds::TLMTargetSocket},
    {"pair", DesignElementKinds::TLMSocketPair}, {"register", DesignElementKinds::MbRegister},
};
// clang-format on

constexpr uint32_t bit(int kind) { return 1u << kind; }
// A kind set is a 32-bit mask tested with `(set >> kind) & 1`, so a kind number has to lie between
// 0 and 31 to be a member of one.
constexpr uint32_t kAll = ~0u;
constexpr uint32_t kModules = bit(DesignElementKinds::Module) | bit(DesignElementKinds::DesignTop);
constexpr uint32_t kSockets =
    bit(DesignElementKinds::TLMInitiatorSocket) | bit(DesignElementKinds::TLMTargetSocket);
// Also decides how `bind` links: a port-like line adds its targets one after another, while an
// export-like line sets its target. `bind` is allowed on these two sets alone, so linkBindings()
// takes "not port-like" to mean export-like.
constexpr uint32_t kPortLike =
    bit(DesignElementKinds::Port) | bit(DesignElementKinds::TLMInitiatorSocket);
constexpr uint32_t kExportLike =
    bit(DesignElementKinds::Export) | bit(DesignElementKinds::TLMTargetSocket);
constexpr uint32_t kElements =
    kAll & ~bit(DesignElementKinds::TLMSocketPair) & ~bit(DesignElementKinds::DesignTop);

// One row of the option table. A name may have several rows when its value count depends on the
// line kind: `rundata` takes 3 values on an event line and 9 on a process line. The first row
// whose name and kind both fit is used, so rows that share a name must have kind sets that do not
// overlap.
struct OptionSpec {
    const char* name;
    // How many words after the option name belong to it. With 0 (`mb`) the stored value list is
    // empty, so such an option may be asked for with has() only; text() and number() read the
    // first value and would run off the list.
    int values;
    // When false, a second use on the same line is refused. When true, each use is stored
    // separately and must be read with each(), because values() returns a single entry.
    bool repeatable;
    uint32_t kinds;  // the line kinds that have it
};
// clang-format off
const OptionSpec kOptions[] = {
    {"type", 1, false, kAll & ~bit(DesignElementKinds::TLMSocketPair)},
    {"addr", 1, false, kAll & ~bit(DesignElementKinds::TLMSocketPair)},
    {"parent", 1, false, kAll & ~bit(DesignElementKinds::DesignTop)},
    {"field", 2, false, kElements},
    {"separator", 1, false, bit(DesignElementKinds::DesignTop)},
    {"sub", 1, false, kModules | kPortLike | bit(DesignElementKinds::TLMTargetSocket) |
                      bit(DesignElementKinds::HierarchicalChannel) |
                      bit(DesignElementKinds::PrimitiveChannel) |
                      bit(DesignElementKinds::ScObjectAttribute)},
    {"function", 1, false, kModules},
    {"library", 1, false, kModules},
    {"vendor", 1, false, kModules},
    {"version", 1, false, kModules},
    {"hchannel", 1, false, kModules},
    {"iftype", 1, false, kPortLike},
    {"bind", 1, true, kPortLike | kExportLike},
    {"portsub", 1, false, bit(DesignElementKinds::TLMInitiatorSocket)},
    {"pairs", 1, true, kSockets},
    {"attr", 1, true, kSockets},
    {"parentsocket", 1, false, kSockets},
    {"tlm", 1, false, bit(DesignElementKinds::Export)},
    {"iface", 1, false, bit(DesignElementKinds::HierarchicalChannel) |
                        bit(DesignElementKinds::PrimitiveChannel) |
                        bit(DesignElementKinds::Channel) | bit(DesignElementKinds::ScInterface)},
    {"module", 1, false, bit(DesignElementKinds::HierarchicalChannel)},
    {"sensitive", 1, true, bit(DesignElementKinds::HierarchicalChannel) |
                           bit(DesignElementKinds::PrimitiveChannel)},
    {"chan", 1, false, bit(DesignElementKinds::PrimitiveChannel)},
    {"event", 1, false, bit(DesignElementKinds::PrimitiveChannel)},
    {"posedge", 1, false, bit(DesignElementKinds::PrimitiveChannel)},
    {"negedge", 1, false, bit(DesignElementKinds::PrimitiveChannel)},
    {"size", 1, false, bit(DesignElementKinds::PrimitiveChannel)},
    {"next", 1, false, bit(DesignElementKinds::ScInterface)},
    {"rundata", 3, false, bit(DesignElementKinds::ScEvent)},
    {"rundata", 9, false, bit(DesignElementKinds::Process)},
    {"dtype", 1, false, bit(DesignElementKinds::ScObjectAttribute)},
    {"data", 1, false, bit(DesignElementKinds::ScObjectAttribute)},
    {"length", 1, false, bit(DesignElementKinds::ScObjectAttribute)},
    {"bus", 1, false, bit(DesignElementKinds::ScObjectAttribute)},
    {"bits", 1, false, bit(DesignElementKinds::ScObjectAttribute)},
    {"ptype", 1, false, bit(DesignElementKinds::Process)},
    {"stack", 2, false, bit(DesignElementKinds::Process)},
    {"rdaddr", 1, false, bit(DesignElementKinds::Process) | bit(DesignElementKinds::ScEvent)},
    {"pid", 1, false, bit(DesignElementKinds::Process)},
    {"mb", 0, false, bit(DesignElementKinds::Process)},
    {"initiator", 1, true, bit(DesignElementKinds::TLMSocketPair)},
    {"target", 1, true, bit(DesignElementKinds::TLMSocketPair)},
    {"forward", 1, false, bit(DesignElementKinds::TLMSocketPair)},
    {"backward", 1, false, bit(DesignElementKinds::TLMSocketPair)},
};
// clang-format on

// The words of one line: blanks and tabs separate them; double quotes hold
// a word with escapes; "#" at the start of an unquoted word ends the line.
std::vector<Word> splitWords(const std::string& line, unsigned number) {
    // Does not return, and the code after a check relies on that: the \x decoding would otherwise
    // build a byte from a digit value of -1.
    auto fail = [number](const std::string& message) {
        Exception::throwException(("line " + std::to_string(number) + ": " + message).c_str());
    };
    std::vector<Word> words;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // "#" is looked at only where a word begins, so `a#b` is one word, and a quoted word may
        // start with "#" because its first character is the quote.
        if (i >= line.size() || line[i] == '#') break;
        Word word;
        if (line[i] == '"') {
            ++i;
            // Stays false when the line runs out inside the quotes, which is how a missing closing
            // quote is told from a finished word. A word cannot continue on the next line.
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    word.text += c;
                    continue;
                }
                // A backslash as the last character of the line has nothing to escape; leaving the
                // loop with `closed` still false reports it as a missing closing quote.
                if (i >= line.size()) break;
                char e = line[i++];
                if (e == 'n') {
                    word.text += '\n';
                } else if (e == 't') {
                    word.text += '\t';
                } else if (e == 'x') {
                    // The value of one hexadecimal digit in either case, or -1 for another
                    // character.
                    auto hex = [](char h) {
                        return h >= '0' && h <= '9'   ? h - '0'
                               : h >= 'a' && h <= 'f' ? h - 'a' + 10
                               : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                      : -1;
                    };
                    // Both digits are bounds-checked, so a \x cut off by the end of the line gives
                    // -1 and is refused below.
                    int high = i < line.size() ? hex(line[i]) : -1;
                    int low = i + 1 < line.size() ? hex(line[i + 1]) : -1;
                    // The byte is high * 16 + low: for \x41 that is 4 * 16 + 1 = 65, the letter A.
                    // \x00 is refused because the words are later handed on as C strings, which a
                    // zero byte would cut short.
                    if (high < 0 || low < 0 || high * 16 + low == 0)
                        fail("\\x needs two hexadecimal digits of a byte other than 0");
                    word.text += char(high * 16 + low);
                    i += 2;
                } else {
                    // Another escaped character stands for itself, which is how a word gets a
                    // double quote or a backslash.
                    word.text += e;
                }
            }
            if (!closed) fail("a quoted word has no closing quote");
            // Without this check `"a"b` would silently become two words, and the second would be
            // taken for a key, an option or a value.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t')
                fail("a quoted word must be followed by a blank");
        } else {
            // An unquoted word runs to the next blank or tab. Quotes, backslashes and "#" inside
            // it are ordinary characters: `a"b` is a word of three characters.
            std::size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
            word.text = line.substr(start, i - start);
            word.none = word.text == "-";
        }
        // A pair of quotes with nothing between them also gets here, so an empty word counts as a
        // word and can fill a name or value position.
        words.push_back(std::move(word));
    }
    return words;
}

// One element line after parsing.
struct Line {
    // Counted from 1 by readDescription(); it stays 0 for the design top that create() makes when
    // the description has no design line.
    unsigned lineNumber = 0;
    // -1 until the first word matches a row of kKinds; add() refuses the line if it is still
    // negative after the search.
    int kind = -1;
    std::string key;
    Word name;
    // Option name to the values of one use. A multimap keeps entries with equal keys in the order
    // they were inserted, so repeated options such as `bind` are linked in the order they stand on
    // the line.
    std::multimap<std::string, std::vector<Word>> options;
    // Empty until create() has run. The link phases read it through lookup(), so no lookup may
    // happen before all elements are made.
    DesignElementPointer element;

    // The "line N: " prefix is more than wording: create() recognises messages that already have a
    // position by it and passes them on unchanged.
    [[noreturn]] void fail(const std::string& message) const {
        Exception::throwException(("line " + std::to_string(lineNumber) + ": " + message).c_str());
    }
    bool has(const char* option) const { return options.count(option) != 0; }
    // Null when the option is absent. Use it for options given at most once; a repeatable option
    // needs each() to reach all its uses.
    const std::vector<Word>* values(const char* option) const {
        auto found = options.find(option);
        return found == options.end() ? nullptr : &found->second;
    }
    // The option's first value as a text (null for none or absent).
    const char* text(const char* option) const {
        // The pointer goes into the stored word, so it is good only as long as this Line keeps its
        // options. An absent option and "-" look the same here; callers that must tell them apart
        // ask has() first.
        const std::vector<Word>* v = values(option);
        return v == nullptr || (*v)[0].none ? nullptr : (*v)[0].text.c_str();
    }
    // Accepts decimal, hexadecimal and octal as strtoull does with base 0: "0x10" is 16 and "010"
    // is 8. A leading sign is turned away first because strtoull would accept it and wrap:
    // "-18446744073709551615" would come out as 1.
    uint32_t number32(const Word& word) const {
        const std::string& t = word.text;
        if (t.empty() || t[0] == '-' || t[0] == '+' || word.none)
            fail(quoted(t) + " is no number from 0 to 4294967295");
        // strtoull sets errno on overflow but does not clear it on success, so a value left from
        // an earlier call would make a good number look bad.
        errno = 0;
        char* end = nullptr;
        unsigned long long value = std::strtoull(t.c_str(), &end, 0);
        // Three separate failures: characters left over ("12k"), a number too big for 64 bits, and
        // one that fits 64 bits but not 32, such as 0x100000000, which is 4294967296.
        if (*end != 0 || errno != 0 || value > 0xFFFFFFFFull)
            fail(quoted(t) + " is no number from 0 to 4294967295");
        return uint32_t(value);
    }
    // The fallback is for an absent option only; an option given as "-" is refused by number32()
    // and does not fall back.
    uint32_t number(const char* option, uint32_t fallback = 0) const {
        const std::vector<Word>* v = values(option);
        return v == nullptr ? fallback : number32((*v)[0]);
    }
    // Addresses are limited to 32 bits by number(). An absent option gives 0, which
    // fillFieldNames() takes as "no object". The value is only passed on, not dereferenced here.
    const void* address(const char* option) const {
        return reinterpret_cast<const void*>(uintptr_t(number(option)));
    }
};

// Turns parsed lines into a design memory in two stages. add() is called once per text line and
// only checks and stores it; finish(), called once after the last line, makes the elements and
// links them. Because keys are resolved in finish(), a line may refer to an element that a later
// line defines.
class Reader {
  public:
    // `types` may be null; the elements are then made and linked as usual, but no field names are
    // filled in.
    explicit Reader(types::TypesData* types) : types(types) {}

    void add(const std::string& text, unsigned number) {
        std::vector<Word> words = splitWords(text, number);
        // Blank lines and lines holding only a comment leave no element, and so may stand before
        // the design line.
        if (words.empty()) return;
        Line line;
        line.lineNumber = number;
        for (const KindInfo& k : kKinds)
            if (words[0].text == k.word && !words[0].none) line.kind = k.kind;
        if (line.kind < 0) line.fail("unknown line kind " + quoted(words[0].text));
        // create() looks only at the first stored line to learn whether a design top was
        // described. A later one would go unnoticed there and give a second top; this test also
        // refuses a repeated design line.
        if (line.kind == DesignElementKinds::DesignTop && !lines.empty())
            line.fail("the design line must be the first element line");
        if (words.size() < 2 || words[1].none)
            line.fail("a key must follow " + quoted(words[0].text));
        line.key = words[1].text;
        std::size_t at = 2;
        // Pairs and the design top have no name, so their options start right after the key; on
        // the other kinds the third word is always the name, with "-" for none.
        if (line.kind != DesignElementKinds::TLMSocketPair &&
            line.kind != DesignElementKinds::DesignTop) {
            if (words.size() < 3) line.fail("a name must follow the key");
            line.name = words[2];
            at = 3;
        }
        // Maps the key to the index this line will have once it is pushed at the end of `lines`.
        // emplace() leaves an existing entry alone and reports false, which exposes a duplicate.
        if (!keys.emplace(line.key, lines.size()).second)
            line.fail("the key " + quoted(line.key) + " is defined twice");
        while (at < words.size()) {
            const Word& option = words[at++];
            const OptionSpec* spec = nullptr;
            // The kind is part of the match, so an option that exists only for other kinds is
            // reported as unknown for this one. On a process line `rundata` passes over the event
            // row and finds the row with 9 values.
            for (const OptionSpec& s : kOptions)
                if (spec == nullptr && option.text == s.name && !option.none &&
                    ((s.kinds >> line.kind) & 1) != 0)
                    spec = &s;
            if (spec == nullptr)
                line.fail(quoted(words[0].text) + " has no option " + quoted(option.text));
            if (!spec->repeatable && line.has(spec->name))
                line.fail("the option " + quoted(option.text) + " is given twice");
            // `at` is already past the option name. With 5 words and `at` at 5, an option needing
            // 1 value gives 6 > 5 and is refused, so the copy below stays within the line.
            if (at + spec->values > words.size())
                line.fail("the option " + quoted(option.text) + " needs " +
                          std::to_string(spec->values) + " value(s)");
            // The next words are taken as values whatever they look like: in `type parent`,
            // "parent" is the type and not the start of another option.
            std::vector<Word> values(words.begin() + long(at),
                                     words.begin() + long(at + spec->values));
            at += spec->values;
            line.options.emplace(spec->name, std::move(values));
        }
        lines.push_back(std::move(line));
    }

    DesignMemory* finish() {
        // Held by a reference while the phases run; if one of them throws, the unfinished memory
        // stays behind here and the caller gets none.
        _jyx_telva_object::ObjRef<DesignMemory> memory(DesignMemory::create());
        // A description without element lines gives a memory in which no design top was made and
        // no root was set. create() could not handle this case, as it reads the first line.
        if (lines.empty()) return hand(memory);
        create(*memory);
        // Each phase over every line before the next: what a link reads of
        // another element (a module's parent for its channel, the depths of
        // sockets for a pair) is then set whatever the order of the lines.
        for (Line& line : lines) linkParent(line);
        // Needs all parents in place, because the channel takes over the parent its module has at
        // this moment.
        for (Line& line : lines) linkModule(line);
        for (Line& line : lines) linkBindings(line);
        for (Line& line : lines) linkRest(line);
        // Comes last because it reads each element's final parent, and linkModule() and
        // linkBindings() can still give parents to channels and interfaces.
        if (types != nullptr) fillFieldNames();
        return hand(memory);
    }

  private:
    // Gives the memory to the caller, floating like a new object until it
    // takes a reference.
    static DesignMemory* hand(_jyx_telva_object::ObjRef<DesignMemory>& memory) {
        DesignMemory* result = memory;
        memory = nullptr;
        return result;
    }

    void create(DesignMemory& memory) {
        // The design top comes first, from its line or made here.
        if (lines.front().kind != DesignElementKinds::DesignTop) {
            // The made top has no key, so no line can name it; elements come under it by giving no
            // `parent`, through `topElement`.
            Line top;
            top.kind = DesignElementKinds::DesignTop;
            lines.insert(lines.begin(), std::move(top));
            // Inserting at the front moves each stored line up by one, so the indices in `keys`
            // must follow: a key that pointed to 0 now points to 1. Without this, lookup() would
            // return the element of the line before.
            for (auto& key : keys) ++key.second;
        }
        for (Line& line : lines) {
            try {
                line.element = make(memory, line);
            } catch (Exception* e) {
                // The operations' own refusals get the line in front.
                std::string message = e->toOneLine().c_str();
                // Messages from line.fail(), such as a bad number found in make(), already start
                // with their position and are rethrown as they are; others get the prefix added
                // once.
                if (message.compare(0, 5, "line ") == 0) throw;
                line.fail(message);
            }
        }
        // linkParent() uses this as the parent of lines that give none, so it must be set before
        // the first link phase.
        topElement = lines.front().element;
        memory.setRoot(topElement);
    }

    DesignElementPointer make(DesignMemory& memory, const Line& line) {
        // "-" becomes a null name, whereas a quoted word, even an empty one, is passed as a
        // string.
        const char* name = line.name.none ? nullptr : line.name.text.c_str();
        const char* type = line.text("type");
        const void* addr = line.address("addr");
        switch (line.kind) {
            case DesignElementKinds::DesignTop: {
                char separator = '.';
                if (const std::vector<Word>* v = line.values("separator")) {
                    if ((*v)[0].text.size() > 1 || (*v)[0].none)
                        line.fail("the separator is one byte (\"\" for 0)");
                    separator = (*v)[0].text.empty() ? '\0' : (*v)[0].text[0];
                }
                DesignElementPointer top = memory.createDesignPointer(separator);
                // A plain design line leaves the parameters as createDesignPointer() set them.
                // When one of the three options is given they are set together: a missing type is
                // null, a missing address 0, and a missing `sub` means DesignTopModule.
                if (line.has("type") || line.has("addr") || line.has("sub"))
                    top.setModuleParameters(type, addr,
                                            DesignElementKinds::ModuleSubKind(line.number(
                                                "sub", DesignElementKinds::DesignTopModule)));
                return top;
            }
            case DesignElementKinds::Module:
                return memory.createModule(name, type, addr,
                                           DesignElementKinds::ModuleSubKind(line.number("sub")));
            case DesignElementKinds::Port:
                return memory.createPort(DesignElementKinds::PortSubKind(line.number("sub")), name,
                                         type, addr);
            case DesignElementKinds::Export:
                return memory.createExport(name, type, addr, line.number("tlm") != 0);
            case DesignElementKinds::TLMInitiatorSocket:
                return memory.createTLMInitiatorSocket(name, type, addr, line.number("sub"));
            case DesignElementKinds::TLMTargetSocket:
                return memory.createTLMTargetSocket(name, type, addr, line.number("sub"));
            case DesignElementKinds::HierarchicalChannel:
                return memory.createHierarchicalChannel(
                    DesignElementKinds::HierarchicalChannelSubKind(line.number("sub")), name, type,
                    addr, line.address("iface"));
            case DesignElementKinds::PrimitiveChannel:
                return memory.createPrimitiveChannel(
                    DesignElementKinds::PrimitiveChannelSubKind(line.number("sub")), name, type,
                    addr, line.address("chan"), line.address("iface"));
            case DesignElementKinds::Channel:
                return memory.createChannel(name, type, addr, line.address("iface"));
            case DesignElementKinds::ScInterface:
                return memory.createScInterface(name, type, addr, line.address("iface"));
            case DesignElementKinds::ScEvent: {
                // Zeroed first, so an event without `rundata` has defined contents. The loop bound
                // below must match the value count of the event row in kOptions, since number32()
                // is given the words by index.
                access::light::EventRunningData data = {};
                if (const std::vector<Word>* v = line.values("rundata"))
                    for (int i = 0; i < 3; ++i) data.word[i] = line.number32((*v)[size_t(i)]);
                return memory.createScEvent(name, type, addr, data, line.number("rdaddr"));
            }
            case DesignElementKinds::ScObjectAttribute:
                return memory.createScObjectAttribute(
                    name, type, addr, line.text("dtype"), line.address("data"),
                    line.address("length"),
                    DesignElementKinds::ScObjectAttributeSubKind(line.number("sub")),
                    line.number("bus"), line.number("bits"));
            case DesignElementKinds::Process: {
                // As with events, absent data stays zero, and the bounds 2 and 9 must agree with
                // the `stack` and process `rundata` rows of kOptions.
                access::light::CurrentStackInfo stack = {};
                if (const std::vector<Word>* v = line.values("stack"))
                    for (int i = 0; i < 2; ++i) stack.word[i] = line.number32((*v)[size_t(i)]);
                access::light::ProcessRunningData data = {};
                if (const std::vector<Word>* v = line.values("rundata"))
                    for (int i = 0; i < 9; ++i) data.word[i] = line.number32((*v)[size_t(i)]);
                return memory.createProcess(name, type, addr,
                                            DesignElementKinds::ProcessType(line.number("ptype")),
                                            stack, data, line.number("rdaddr"), line.number("pid"));
            }
            case DesignElementKinds::UnknownObject:
                return memory.createUnknownObject(name, type, addr);
            case DesignElementKinds::MbRegister:
                return memory.createMbRegister(name, type, addr);
            // TLMSocketPair is the one kind in kKinds without a case above. A kind added to kKinds
            // without its own case would be made as a socket pair.
            default:
                return memory.createTLMSocketPair();
        }
    }

    // The element of the key in `word`, which must have a kind in `kinds`.
    DesignElementPointer lookup(const Line& line, const Word& word, uint32_t kinds,
                                const char* what) {
        if (word.none) line.fail(std::string("the ") + what + " must name an element");
        auto found = keys.find(word.text);
        if (found == keys.end()) line.fail("no line defines the key " + quoted(word.text));
        const DesignElementPointer& e = lines[found->second].element;
        // Checks the kind of the created element against the set the option accepts. Callers that
        // pass kAll get no refusal here.
        if (((kinds >> e.getDesignElementKind()) & 1) == 0)
            line.fail(std::string("the ") + what + " " + quoted(word.text) +
                      " is an element of a kind it cannot be");
        return e;
    }

    // Every value of a repeatable option, in order.
    template <class F>
    void each(const Line& line, const char* option, F f) {
        auto range = line.options.equal_range(option);
        for (auto it = range.first; it != range.second; ++it) f(it->second);
    }

    // Phase 1: the parent and the lists of the parent.
    void linkParent(Line& line) {
        const DesignElementPointer& e = line.element;
        DesignElementPointer parent;
        bool hasParent = false;
        // Three cases: `parent KEY` links to that element, `parent -` asks for no parent, and no
        // `parent` option means the design top. Hierarchical channels and interfaces are left out
        // of that default because the module and binding phases can supply their parent.
        if (const std::vector<Word>* v = line.values("parent")) {
            if (!(*v)[0].none) {
                parent =
                    lookup(line, (*v)[0], kAll & ~bit(DesignElementKinds::TLMSocketPair), "parent");
                hasParent = true;
            }
        } else if (line.kind != DesignElementKinds::DesignTop &&
                   line.kind != DesignElementKinds::HierarchicalChannel &&
                   line.kind != DesignElementKinds::ScInterface &&
                   line.kind != DesignElementKinds::TLMSocketPair) {
            parent = topElement;
            hasParent = true;
        }
        // `hasParent` is tested first because `parent` is still an empty pointer when the line has
        // none.
        if (line.has("mb") && (!hasParent || !parent.isModule()))
            line.fail("an MB dynamic process needs a module or the design top as parent");
        if (hasParent) {
            if (line.kind == DesignElementKinds::Process)
                parent.addDynamicProcess(e, line.has("mb"));
            else
                parent.addChild(e);
            // The result is read back: if the element does not report the parent just asked for,
            // the link was not made and the line is refused.
            if (e.getDesignElementParentPointer().getElementIndex() != parent.getElementIndex())
                line.fail("the parent would make a cycle");
        }
    }

    // Phase 2: a hierarchical channel and its module (the channel takes the
    // module's parent).
    void linkModule(Line& line) {
        const DesignElementPointer& e = line.element;
        // The link can be written from either side, as `module` on the channel's line or
        // `hchannel` on the module's; both come here with the module first.
        auto link = [&](const DesignElementPointer& module, const DesignElementPointer& channel) {
            module.setHierarchicalChannel(channel);
            if (channel.getModulePointer().getElementIndex() != module.getElementIndex())
                line.fail("the module link would make a cycle");
        };
        if (const std::vector<Word>* v = line.values("module"))
            link(lookup(line, (*v)[0], kModules, "module"), e);
        if (const std::vector<Word>* v = line.values("hchannel"))
            link(e,
                 lookup(line, (*v)[0], bit(DesignElementKinds::HierarchicalChannel), "hchannel"));
    }

    // Phase 3: the bindings of ports and exports (an interface takes the
    // port or export bound to it as parent).
    void linkBindings(Line& line) {
        const DesignElementPointer& e = line.element;
        each(line, "bind", [&](const std::vector<Word>& v) {
            DesignElementPointer target =
                lookup(line, v[0],
                       bit(DesignElementKinds::HierarchicalChannel) |
                           bit(DesignElementKinds::PrimitiveChannel) |
                           bit(DesignElementKinds::Channel) | bit(DesignElementKinds::ScInterface),
                       "binding");
            // The option table allows `bind` on port-like and export-like lines only, so false
            // means an export or a target socket.
            bool port = ((kPortLike >> line.kind) & 1) != 0;
            switch (target.getDesignElementKind()) {
                case DesignElementKinds::HierarchicalChannel:
                    port ? e.addHierarchicalChannelToPort(target)
                         : e.setHierarchicalChannelToExport(target);
                    break;
                case DesignElementKinds::PrimitiveChannel:
                    port ? e.addPrimitiveChannelToPort(target)
                         : e.setPrimitiveChannelToExport(target);
                    break;
                case DesignElementKinds::Channel:
                    port ? e.addChannelToPort(target) : e.setChannelToExport(target);
                    break;
                // Only ScInterface is left, since lookup() lets through just the four kinds named
                // above.
                default:
                    port ? e.addScInterfaceToPort(target) : e.setScInterfaceToExport(target);
                    if (target.getDesignElementParentPointer().getElementIndex() !=
                        e.getElementIndex())
                        line.fail("binding " + quoted(v[0].text) + " would make a cycle");
                    break;
            }
        });
    }

    // Phase 4: everything else (socket pairs read the depths of their
    // sockets, so they come after every parent).
    void linkRest(Line& line) {
        const DesignElementPointer& e = line.element;
        // has() is asked first so that an absent option leaves the element untouched, while
        // `iftype -` sets a null name.
        if (line.has("iftype")) e.setPortInterfaceTypeName(line.text("iftype"));
        if (line.has("portsub"))
            e.setPortSubKind(DesignElementKinds::PortSubKind(line.number("portsub")));
        each(line, "pairs", [&](const std::vector<Word>& v) {
            e.addTLMSocketPair(lookup(line, v[0], bit(DesignElementKinds::TLMSocketPair), "pair"));
        });
        each(line, "attr", [&](const std::vector<Word>& v) {
            e.addSocketAttribute(
                lookup(line, v[0], bit(DesignElementKinds::ScObjectAttribute), "attribute"));
        });
        if (const std::vector<Word>* v = line.values("parentsocket")) {
            DesignElementPointer socket = lookup(line, (*v)[0], kSockets, "parent socket");
            if (line.kind == DesignElementKinds::TLMInitiatorSocket)
                e.setParentSocketToTLMInitiatorSocket(socket);
            else
                e.setParentSocketToTLMTargetSocket(socket);
        }
        each(line, "sensitive", [&](const std::vector<Word>& v) {
            e.addSensitiveProcess(
                lookup(line, v[0], bit(DesignElementKinds::Process), "sensitive process"));
        });
        if (line.has("event")) e.setPrimitiveChannelDefaultEventPointer(line.address("event"));
        if (line.has("posedge")) e.setPrimitiveChannelPosedgeEventPointer(line.address("posedge"));
        if (line.has("negedge")) e.setPrimitiveChannelNegedgeEventPointer(line.address("negedge"));
        if (line.has("size")) {
            // The option table knows kinds but not sub-kinds, so `size` is accepted on each
            // primitive channel line and narrowed to FIFOs here, once the element exists and can
            // be asked.
            if (!e.isFifoChannel())
                line.fail("only FIFO channels (sub-kinds 5 and 11) have a size");
            e.setFifoChannelSize(int(line.number("size")));
        }
        if (const std::vector<Word>* v = line.values("next")) {
            DesignElementPointer next =
                lookup(line, (*v)[0], bit(DesignElementKinds::ScInterface), "next interface");
            e.linkWithScInterface(next);
            // Read back like the parent: if the following interface is not the requested one, the
            // link was not made.
            if (e.getNextLinkedInterface().getElementIndex() != next.getElementIndex())
                line.fail("the next interface would make the chain come back");
        }
        // `kAll` leaves the kind of the named element unchecked here, unlike the `pairs` option,
        // which requires a socket pair.
        each(line, "initiator", [&](const std::vector<Word>& v) {
            e.setTLMInitiatorSocketToSocketPair(lookup(line, v[0], kAll, "initiator socket"));
        });
        each(line, "target", [&](const std::vector<Word>& v) {
            e.setTLMTargetSocketToSocketPair(lookup(line, v[0], kAll, "target socket"));
        });
        if (const std::vector<Word>* v = line.values("forward"))
            e.setForwardInterfaceToSocketPair(lookup(line, (*v)[0], kAll, "forward interface"));
        if (const std::vector<Word>* v = line.values("backward"))
            e.setBackwardInterfaceToSocketPair(lookup(line, (*v)[0], kAll, "backward interface"));
        if (line.has("function")) e.setModuleCorrespondingFunctionName(line.text("function"));
        // The three are set by one call, so giving any of them sets all, with null for those not
        // given.
        if (line.has("library") || line.has("vendor") || line.has("version"))
            e.setModuleVLV(line.text("library"), line.text("vendor"), line.text("version"));
        if (const std::vector<Word>* v = line.values("field"))
            e.setFieldName((*v)[0].none ? nullptr : (*v)[0].text.c_str(),
                           (*v)[1].none ? nullptr : (*v)[1].text.c_str());
    }

    // The member of `type` (an object at `object`) that is the object at
    // `address` of type `typeName` itself: a member at that address whose
    // type's key is that name, searched in the class's own fields, then in
    // its non-virtual bases. An object that only lies inside a member (the
    // port inside a socket member, an element of an array member, a
    // member's first member) is no member of this class: none.
    bool findMember(const types::TypePointer& type, unsigned long object, unsigned long address,
                    const char* typeName, int depth, std::string& field, std::string& structName) {
        // Base classes are followed by recursion, and the limit ends a chain of bases that goes
        // too deep. A type that is not a compound has no members to search.
        if (depth > 32 || !type.isCompoundTypePointer()) return false;
        for (types::TypePointer::FieldIterator f = type.getFieldIterator(); !f.atEnd(); ++f) {
            // Static members are not part of the object, so they are skipped before a location is
            // computed. With the object at 0x1000, a member at offset 0x10 is at 0x1010 and
            // matches only that address.
            if (f.isFieldStatic() || f.computeFieldLocation(object) != address) continue;
            _jyx_telva_utl::String key = f.getFieldTypePointer().getBareTypePhysicalName();
            // The address alone is not enough: a member and that member's own first member share
            // one address, and only the type name tells which of them the element is.
            if (key.isNull() || std::strcmp(key.c_str(), typeName) != 0) continue;
            field = f.getFieldName().c_str() == nullptr ? "" : f.getFieldName().c_str();
            // The class that declares the member, which for a member found through the recursion
            // is the base class and not the parent's own type.
            _jyx_telva_utl::String name = type.getBareTypePhysicalName();
            structName = name.isNull() ? "" : name.c_str();
            return true;
        }
        for (types::TypePointer::BaseClassIterator b = type.getBaseClassIterator(); !b.atEnd();
             ++b) {
            if (b.isBaseClassVirtual()) continue;
            // The base's own location becomes the object address of the inner search, while the
            // address looked for stays the same: a base 8 bytes into an object at 0x1000 is
            // searched from 0x1008.
            if (findMember(b.getBaseClassTypePointer().getBareTypePointer(),
                           b.computeBaseClassLocation(object), address, typeName, depth + 1, field,
                           structName))
                return true;
        }
        return false;
    }

    // An element without a field name takes the member of its parent's class
    // that is its object.
    void fillFieldNames() {
        for (const Line& line : lines) {
            // An sc_interface element is shown under every port and export
            // bound to it: a member of the one that is its parent could
            // name two of them alike under a multiport.
            if (line.has("field") || line.kind == DesignElementKinds::DesignTop ||
                line.kind == DesignElementKinds::ScInterface)
                continue;
            const DesignElementPointer& e = line.element;
            DesignElementPointer parent = e.getDesignElementParentPointer();
            _jyx_telva_utl::String typeName = parent.getDesignElementTypename();
            _jyx_telva_utl::String ownType = e.getDesignElementTypename();
            // Without both type names and an address there is nothing to compare; the field name
            // is left as it is.
            if (typeName.isNull() || ownType.isNull() || e.getDesignElementActualPointer() == 0)
                continue;
            types::TypePointer type =
                types::TypePointer::createCompoundTypePointer(types, typeName).getBareTypePointer();
            std::string field, structName;
            // Nothing is set when no member matches, so an element that is not a direct member of
            // its parent's class keeps no field name from here.
            if (findMember(type, parent.getDesignElementActualPointer(),
                           e.getDesignElementActualPointer(), ownType.c_str(), 0, field,
                           structName))
                e.setFieldName(field.c_str(), structName.c_str());
        }
    }

    types::TypesData* types;
    // In description order, with the design top first once create() has run. `keys` holds indices
    // into this, so lines may not be reordered or removed without correcting it.
    std::vector<Line> lines;
    std::map<std::string, std::size_t> keys;
    DesignElementPointer topElement;
};

}  // namespace

// Reads to the end of the input and returns the finished memory, floating as described at hand().
// Errors leave as exceptions whose text starts with the line number.
DesignMemory* readDescription(LineReader& lines, types::TypesData* types) {
    Reader reader(types);
    std::string text;
    // Blank and comment lines are counted too, so the numbers in messages agree with the input.
    for (unsigned number = 1;; ++number) {
        LineReader::Result result = lines.next(text);
        if (result == LineReader::kEnd) break;
        std::string where = "line " + std::to_string(number) + ": ";
        if (result == LineReader::kTooLong)
            Exception::throwException(
                (where + "the line is longer than " + std::to_string(lines.getLongest()) + " bytes")
                    .c_str());
        if (result == LineReader::kNulByte)
            Exception::throwException((where + "a NUL byte in the line").c_str());
        if (result == LineReader::kFailed)
            Exception::throwException((where + std::strerror(lines.getFailure())).c_str());
        // Reached only after the failure results above have been ruled out, so `text` is a
        // complete line without NUL bytes.
        reader.add(text, number);
    }
    return reader.finish();
}

}  // namespace design_tool
}  // namespace _jyx_telva_v2
