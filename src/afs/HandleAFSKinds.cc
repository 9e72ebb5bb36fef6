// The kind table (afs/HandleAFSKinds.h).
#include "afs/HandleAFSKinds.h"

#include "utl/HashMap.h"

namespace _jyx_telva_v2 {
namespace systemc {

// clang-format off
const String HandleAFSKinds::ANY_AFS_KIND("any");
// Each text from here down is matched whole by getAFSKindKey, so changing one changes which kind
// words are accepted. A new name also needs its own row in kKindRows; without one the lookup
// answers 0 for it.
const String HandleAFSKinds::STAND_ALONE_AFS_KIND("standalone");
const String HandleAFSKinds::GLOBAL_VARIABLE_AFS_KIND("global_variable");
const String HandleAFSKinds::FIELD_AFS_KIND("field");
const String HandleAFSKinds::BASE_CLASS_AFS_KIND("base");
const String HandleAFSKinds::BINDING_AFS_KIND("binding");
const String HandleAFSKinds::TLM_SOCKET_BINDING_AFS_KIND("tlm_socket_binding");
// getDeref searches with this kind's key, and getAFSTransparentReplacement follows such children
// until it reaches a handle that has none.
const String HandleAFSKinds::DEREF_AFS_KIND("deref");
// When no existing child matches, a key equal to exactly this kind's bit makes getAFSChild and
// getAFSChildrenWithWildcards call getOrCreateHandleForIndexKey. getOrCreateIndex also tests this
// bit on an element it counted from the end.
const String HandleAFSKinds::INDEX_AFS_KIND("index");
const String HandleAFSKinds::STL_VECTOR_STAND_ALONE_AFS_KIND("stl_vector_standalone");
const String HandleAFSKinds::STL_BIT_VECTOR_STAND_ALONE_AFS_KIND("stl_bitvector_standalone");
const String HandleAFSKinds::STL_DEQUE_STAND_ALONE_AFS_KIND("stl_deque_standalone");
const String HandleAFSKinds::STL_LIST_STAND_ALONE_AFS_KIND("stl_list_standalone");
// The text speaks of stack and queue where the member speaks of a deque adaptor; a kind word must
// spell the text.
const String HandleAFSKinds::STL_DEQUE_ADAPTOR_STAND_ALONE_AFS_KIND("stl_stack_queue_standalone");
const String HandleAFSKinds::METHOD_AFS_KIND("method");
const String HandleAFSKinds::METHOD_CALL_AFS_KIND("method_call");
const String HandleAFSKinds::METHOD_START_TIME_AFS_KIND("method_start_time");
const String HandleAFSKinds::PARAMETER_AFS_KIND("parameter");
const String HandleAFSKinds::RETURN_AFS_KIND("return");
const String HandleAFSKinds::VARIABLE_AFS_KIND("variable");
// A missing child asked for with exactly this key goes to getOrCreateAttribute, which answers null
// until setAttributeMaker has supplied a maker.
const String HandleAFSKinds::ATTRIBUTE_AFS_KIND("attribute");
const String HandleAFSKinds::DESIGN_NODE_AFS_KIND("design_node");
// The accepted word is "funcall"; "function_call" gets key 0. Only the wildcard search has a
// branch of its own for this key, to getOrCreateFunctionCallChild.
const String HandleAFSKinds::FUNCTION_CALL_AFS_KIND("funcall");
const String HandleAFSKinds::SC_INTERFACE_AFS_KIND("interface");
const String HandleAFSKinds::FIFO_AFS_KIND("fifo");
const String HandleAFSKinds::EXPORT_AFS_KIND("export");
const String HandleAFSKinds::PORT_AFS_KIND("port");
const String HandleAFSKinds::TLM_INITIATOR_SOCKET_AFS_KIND("initiator_socket");
const String HandleAFSKinds::TLM_TARGET_SOCKET_AFS_KIND("target_socket");
// This kind and the two after it have separate bits (22, 23 and 24), so "channel" selects a
// primary or hierarchical channel only when that handle's own key has bit 22 as well.
const String HandleAFSKinds::CHANNEL_AFS_KIND("channel");
const String HandleAFSKinds::PRIMARY_CHANNEL_AFS_KIND("primchannel");
const String HandleAFSKinds::HIERARCHICAL_CHANNEL_AFS_KIND("hierchannel");
const String HandleAFSKinds::MODULE_AFS_KIND("module");
const String HandleAFSKinds::PROCESS_AFS_KIND("process");
const String HandleAFSKinds::DESIGN_ROOT_AFS_KIND("root");
const String HandleAFSKinds::SC_EVENT_AFS_KIND("event");
const String HandleAFSKinds::SC_OBJECT_ATTRIBUTE_AFS_KIND("sc_object_attribute");
const String HandleAFSKinds::TLM_SOCKET_PAIR_AFS_KIND("socket_pair");
const String HandleAFSKinds::MB_PROCESS_AFS_KIND("mb_process");
const String HandleAFSKinds::MB_REGISTER_STAND_ALONE_AFS_KIND("mb_register_standalone");
// Its letter is the capital "A" (bit 39), distinct from the "a" of design_node (bit 15), so a
// lookup must not fold case.
const String HandleAFSKinds::MB_REGISTER_AFS_KIND("mb_register");
// clang-format on

namespace {

// Holds the address of the name, not a copy: the address is a constant, so kKindRows does not
// depend on the String members being constructed before it. The text is read only when keyTable
// fills its table.
struct KindRow {
    const String* name;
    const char* code;  // null: the kind has no letter
    // Position of the kind's bit in the 64-bit key, so it must stay within 0 to 63. No two rows
    // share one; if they did, a search for one kind would also select the other.
    int bit;
};

// The kinds with their letters and bits, in the order of the members.
// clang-format off
const KindRow kKindRows[] = {
    {&HandleAFSKinds::STAND_ALONE_AFS_KIND,                   "o", 0},
    {&HandleAFSKinds::GLOBAL_VARIABLE_AFS_KIND,               "p", 1},
    {&HandleAFSKinds::FIELD_AFS_KIND,                         "c", 2},
    {&HandleAFSKinds::BASE_CLASS_AFS_KIND,                    "b", 3},
    {&HandleAFSKinds::BINDING_AFS_KIND,                       "f", 4},
    {&HandleAFSKinds::TLM_SOCKET_BINDING_AFS_KIND,            "v", 5},
    {&HandleAFSKinds::DEREF_AFS_KIND,                         "d", 6},
    {&HandleAFSKinds::INDEX_AFS_KIND,                         "e", 7},
    {&HandleAFSKinds::STL_VECTOR_STAND_ALONE_AFS_KIND,        "r", 28},
    {&HandleAFSKinds::STL_BIT_VECTOR_STAND_ALONE_AFS_KIND,    "z", 37},
    {&HandleAFSKinds::STL_DEQUE_STAND_ALONE_AFS_KIND,         "s", 29},
    {&HandleAFSKinds::STL_LIST_STAND_ALONE_AFS_KIND,          "t", 30},
    {&HandleAFSKinds::STL_DEQUE_ADAPTOR_STAND_ALONE_AFS_KIND, "u", 31},
    {&HandleAFSKinds::METHOD_AFS_KIND,                        "h", 8},
    {&HandleAFSKinds::METHOD_CALL_AFS_KIND,                   "k", 9},
    {&HandleAFSKinds::METHOD_START_TIME_AFS_KIND,             "w", 10},
    {&HandleAFSKinds::PARAMETER_AFS_KIND,                     "i", 11},
    {&HandleAFSKinds::RETURN_AFS_KIND,                        "j", 12},
    {&HandleAFSKinds::VARIABLE_AFS_KIND,                      "m", 13},
    {&HandleAFSKinds::ATTRIBUTE_AFS_KIND,                     "g", 14},
    {&HandleAFSKinds::DESIGN_NODE_AFS_KIND,                   "a", 15},
    {&HandleAFSKinds::FUNCTION_CALL_AFS_KIND,                 "n", 27},
    {&HandleAFSKinds::SC_INTERFACE_AFS_KIND,                  nullptr, 16},
    {&HandleAFSKinds::FIFO_AFS_KIND,                          nullptr, 17},
    {&HandleAFSKinds::EXPORT_AFS_KIND,                        nullptr, 18},
    {&HandleAFSKinds::PORT_AFS_KIND,                          nullptr, 19},
    {&HandleAFSKinds::TLM_INITIATOR_SOCKET_AFS_KIND,          nullptr, 20},
    {&HandleAFSKinds::TLM_TARGET_SOCKET_AFS_KIND,             nullptr, 21},
    {&HandleAFSKinds::CHANNEL_AFS_KIND,                       nullptr, 22},
    {&HandleAFSKinds::PRIMARY_CHANNEL_AFS_KIND,               nullptr, 23},
    {&HandleAFSKinds::HIERARCHICAL_CHANNEL_AFS_KIND,          nullptr, 24},
    {&HandleAFSKinds::MODULE_AFS_KIND,                        nullptr, 25},
    {&HandleAFSKinds::PROCESS_AFS_KIND,                       nullptr, 26},
    {&HandleAFSKinds::DESIGN_ROOT_AFS_KIND,                   nullptr, 34},
    {&HandleAFSKinds::SC_EVENT_AFS_KIND,                      nullptr, 32},
    {&HandleAFSKinds::SC_OBJECT_ATTRIBUTE_AFS_KIND,           nullptr, 33},
    {&HandleAFSKinds::TLM_SOCKET_PAIR_AFS_KIND,               "x", 35},
    {&HandleAFSKinds::MB_PROCESS_AFS_KIND,                    "y", 36},
    {&HandleAFSKinds::MB_REGISTER_STAND_ALONE_AFS_KIND,       "l", 38},
    {&HandleAFSKinds::MB_REGISTER_AFS_KIND,                   "A", 39},
};
// clang-format on

typedef _jyx_telva_utl::StringHashMap<uint64_t> KeyTable;

// Every name and code with its key, and "any" and the empty text with all
// ones; made on first use.
const KeyTable& keyTable() {
    // The language runs this initializer once, even when several threads make the first call
    // together. It reads the String members, so they must be constructed by then.
    static const KeyTable table = [] {
        KeyTable t;
        t[HandleAFSKinds::ANY_AFS_KIND] = HandleAFSKinds::kAllKinds;
        t[String("")] = HandleAFSKinds::kAllKinds;
        for (const KindRow& row : kKindRows) {
            // The 1 is widened before the shift because bits go past 31: mb_register has bit 39,
            // which a 32-bit int could not hold.
            uint64_t bit = uint64_t(1) << row.bit;
            t[*row.name] = bit;
            // Name and letter give the same key: "field" and "c" both give 1 << 2 = 4. Rows
            // without a letter are reached by name only.
            if (row.code != nullptr) t[String(row.code)] = bit;
        }
        return t;
    }();
    return table;
}

}  // namespace

// Null is answered before the table is consulted, as the table holds an entry for the empty text
// but none for null. Matching is on the whole word: "port" gives bit 19, while "p" gives bit 1,
// the global variable.
uint64_t HandleAFSKinds::getAFSKindKey(const String& word) {
    if (word.isNull()) return kAllKinds;
    const KeyTable& table = keyTable();
    KeyTable::const_iterator found = table.find(word);
    // An unknown word gives 0, which shares a bit with no handle's key and so selects nothing;
    // find is used so that such words are not added to the table.
    return found == table.end() ? 0 : found->second;
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
