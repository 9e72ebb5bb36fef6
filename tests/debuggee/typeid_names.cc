// The fixture program's table of type names in the standard library's new
// ABI (std::__cxx11): namespaced and nested classes, class templates over
// types, values (negative, bool, enum, char; enumerators of explicit
// specializations), templates and packs, the standard containers, an
// anonymous namespace, enums, local classes. Each type also has an object
// below, so that the debug information describes it.
#include <array>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <stack>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "typeid_table.h"

namespace names {

struct Plain {
    int a;
};

struct Outer {
    struct Inner {
        short s;
    };
    enum Kind { First, Second };
    template <int N>
    struct Nested {
        char c[N];
    };
};

namespace deep {
struct Leaf {
    double d;
};
}  // namespace deep

enum class Colour : unsigned char { Red, Green, Blue };

template <class T>
struct Box {
    T value;
    struct Member {
        int m;
    };
};

template <class A, class B>
struct Pair {
    A first;
    B second;
};

template <int N>
struct Value {
    int v[N > 0 ? N : 1];
    struct Member {
        int m;
    };
};

template <bool B>
struct Flag {
    int f;
};

template <Colour C>
struct Mode {
    int m;
};

template <unsigned N>
struct Wide {
    int w;
};

template <char C>
struct Letter {
    int l;
};

template <long N>
struct Long {
    int n;
};

template <class T, int N, bool B>
struct Mixed {
    T t;
};

template <template <class> class Template>
struct Holder {
    Template<int> held;
};

template <template <class, class> class Template>
struct PairHolder {
    Template<int, std::allocator<int>> held;
};

template <class... Types>
struct Pack {
    int count = sizeof...(Types);
};

// Explicit specializations of class templates whose parameter has no name,
// as SystemC's sc_writer_policy_check<SC_ONE_WRITER> ("template<
// sc_writer_policy > struct sc_writer_policy_check;"): the debug information
// describes no template parameter, only the name's spelling
// "Policy<(names::Colour)0>".
enum Sign { Minus = -1, Zero };
template <Colour>
struct Policy;
template <>
struct Policy<Colour::Red> {
    int r;
};
template <>
struct Policy<Colour::Blue> {
    short b;
};
template <Sign>
struct Signed;
template <>
struct Signed<Minus> {
    char m;
};
// Spelt "Count<-4>": a number whose type the spelling does not tell (int,
// long and short are all spelt so), a name the import cannot form.
template <int>
struct Count;
template <>
struct Count<-4> {
    char c;
};

}  // namespace names

struct TopLevel {
    int t;
};

// An unnamed class named for linkage by its typedef.
typedef struct {
    short s;
    char c;
} NamedByTypedef;

enum Shade { Light, Dark = -2 };

namespace {
struct Hidden {
    int h;
    virtual ~Hidden() {}
};

template <class T>
struct HiddenBox {
    T value;
};
}  // namespace

// One object of every type of the table.
struct FixtureTypeidObjects {
    names::Plain plain;
    names::Outer::Inner inner;
    names::Outer::Kind kind;
    names::Outer::Nested<3> nested;
    names::deep::Leaf leaf;
    names::Colour colour;
    TopLevel top;
    NamedByTypedef namedByTypedef;
    Shade shade;
    names::Box<int> boxInt;
    names::Box<names::Plain> boxPlain;
    names::Box<names::Box<int>> boxBox;
    names::Box<int>::Member boxMember;
    names::Box<int*> boxPointer;
    names::Box<const names::Plain*> boxConstPointer;
    names::Box<int (*)(char)> boxFunction;
    names::Box<int[4]> boxArray;
    names::Box<int names::Plain::*> boxMemberPointer;
    names::Box<std::string> boxString;
    names::Pair<names::Plain, names::Plain> pair;
    names::Pair<names::Box<int>, names::Box<names::Box<int>>> pairOfBoxes;
    names::Value<5> five;
    names::Value<-3> minusThree;
    names::Value<4>::Member valueMember;
    names::Flag<true> yes;
    names::Flag<false> no;
    names::Mode<names::Colour::Green> green;
    names::Wide<64u> wide;
    names::Letter<'A'> letter;
    names::Long<-100000L> longValue;
    names::Mixed<int, 7, true> mixed;
    names::Holder<names::Box> holder;
    names::PairHolder<std::vector> vectorHolder;
    names::Pack<int, char, names::Plain> pack;
    names::Pack<> emptyPack;
    names::Policy<names::Colour::Red> red;
    names::Policy<names::Colour::Blue> blue;
    names::Signed<names::Minus> minus;
    names::Count<-4> count;
    std::vector<int> vector;
    std::vector<names::Plain> plainVector;
    std::vector<std::vector<int>> vectorOfVectors;
    std::vector<bool> bits;
    std::vector<int>::iterator vectorIterator;
    std::deque<int> deque;
    std::list<int> list;
    std::list<std::string> stringList;
    std::map<int, names::Plain> map;
    std::map<std::string, int> stringMap;
    std::set<std::string> stringSet;
    std::string string;
    std::wstring wideString;
    std::pair<int, double> pairOfBuiltins;
    std::pair<const std::string, int> mapEntry;
    std::stack<int> stack;
    std::queue<int> queue;
    std::tuple<int, char> tuple;
    std::array<int, 3> array;
    std::unique_ptr<names::Plain> owner;
    Hidden hidden;
    HiddenBox<Hidden> hiddenBox;
};

FixtureTypeidObjects gTypeidObjects;

// Names that are no C++ manglings although they read like some: a global
// of the program named "i" (the code of int) and its own C function "Ss"
// (the abbreviation of std::string). Neither is demangled.
int i = 3;
extern "C" int Ss(int value) { return value + i; }

void fixture_type_names() {
    struct Local {
        int x;
    };
    static Local local;
    const char* secondLocal;
    {
        // A namesake in the same function: told apart by "_0".
        struct Local {
            double d;
        };
        secondLocal = typeid(Local).name();
        static Local other;
        local.x = int(other.d);
    }
    static const FixtureTypeRow rows[] = {
        // clang-format off
        FIXTURE_TYPE_ROW("5Plain", 0, names::Plain),
        FIXTURE_TYPE_ROW("5Inner", 0, names::Outer::Inner),
        FIXTURE_TYPE_ROW("4Kind", 0, names::Outer::Kind),
        FIXTURE_TYPE_ROW("6Nested", 3, names::Outer::Nested<3>),
        FIXTURE_TYPE_ROW("4Leaf", 0, names::deep::Leaf),
        FIXTURE_TYPE_ROW("6Colour", 0, names::Colour),
        FIXTURE_TYPE_ROW("8TopLevel", 0, TopLevel),
        FIXTURE_TYPE_ROW("14NamedByTypedef", 0, NamedByTypedef),
        FIXTURE_TYPE_ROW("5Shade", 0, Shade),
        FIXTURE_TYPE_ROW("3Box", 0, names::Box<int>),
        FIXTURE_TYPE_ROW("3Box", 0, names::Box<names::Plain>),
        FIXTURE_TYPE_ROW("3Box", 0, names::Box<names::Box<int>>),
        FIXTURE_TYPE_ROW("6Member", 0, names::Box<int>::Member),
        FIXTURE_TYPE_ROW("3Box", 0, names::Box<int*>),
        FIXTURE_TYPE_ROW("3Box", 0, names::Box<const names::Plain*>),
        FIXTURE_TYPE_ROW("3Box", 0, names::Box<int (*)(char)>),
        FIXTURE_TYPE_ROW("3Box", 0, names::Box<int[4]>),
        FIXTURE_TYPE_ROW("3Box", 0, names::Box<int names::Plain::*>),
        FIXTURE_TYPE_ROW("3Box", 0, names::Box<std::string>),
        FIXTURE_TYPE_ROW("4Pair", 0, names::Pair<names::Plain, names::Plain>),
        FIXTURE_TYPE_ROW("4Pair", 0, names::Pair<names::Box<int>, names::Box<names::Box<int>>>),
        FIXTURE_TYPE_ROW("5Value", 5, names::Value<5>),
        FIXTURE_TYPE_ROW("5Value", -3, names::Value<-3>),
        FIXTURE_TYPE_ROW("6Member", 4, names::Value<4>::Member),
        FIXTURE_TYPE_ROW("4Flag", 1, names::Flag<true>),
        FIXTURE_TYPE_ROW("4Flag", 0, names::Flag<false>),
        FIXTURE_TYPE_ROW("4Mode", 1, names::Mode<names::Colour::Green>),
        FIXTURE_TYPE_ROW("4Wide", 64, names::Wide<64u>),
        FIXTURE_TYPE_ROW("6Letter", 65, names::Letter<'A'>),
        FIXTURE_TYPE_ROW("4Long", -100000, names::Long<-100000L>),
        FIXTURE_TYPE_ROW("5Mixed", 1, names::Mixed<int, 7, true>),
        FIXTURE_TYPE_ROW("6Holder", 0, names::Holder<names::Box>),
        FIXTURE_TYPE_ROW("10PairHolder", 0, names::PairHolder<std::vector>),
        FIXTURE_TYPE_ROW("4Pack", 0, names::Pack<int, char, names::Plain>),
        FIXTURE_TYPE_ROW("4Pack", 0, names::Pack<>),
        FIXTURE_TYPE_ROW("6Policy", 0, names::Policy<names::Colour::Red>),
        FIXTURE_TYPE_ROW("6Policy", 2, names::Policy<names::Colour::Blue>),
        FIXTURE_TYPE_ROW("6Signed", -1, names::Signed<names::Minus>),
        FIXTURE_TYPE_ROW("6vector", 0, std::vector<int>),
        FIXTURE_TYPE_ROW("6vector", 0, std::vector<names::Plain>),
        FIXTURE_TYPE_ROW("6vector", 0, std::vector<std::vector<int>>),
        FIXTURE_TYPE_ROW("6vector", 0, std::vector<bool>),
        FIXTURE_TYPE_ROW("17__normal_iterator", 0, std::vector<int>::iterator),
        FIXTURE_TYPE_ROW("5deque", 0, std::deque<int>),
        FIXTURE_TYPE_ROW("4list", 0, std::list<int>),
        FIXTURE_TYPE_ROW("4list", 0, std::list<std::string>),
        FIXTURE_TYPE_ROW("3map", 0, std::map<int, names::Plain>),
        FIXTURE_TYPE_ROW("3map", 0, std::map<std::string, int>),
        FIXTURE_TYPE_ROW("3set", 0, std::set<std::string>),
        FIXTURE_TYPE_ROW("12basic_string", 0, std::string),
        FIXTURE_TYPE_ROW("12basic_string", 0, std::wstring),
        FIXTURE_TYPE_ROW("4pair", 0, std::pair<int, double>),
        FIXTURE_TYPE_ROW("4pair", 0, std::pair<const std::string, int>),
        FIXTURE_TYPE_ROW("5stack", 0, std::stack<int>),
        FIXTURE_TYPE_ROW("5queue", 0, std::queue<int>),
        FIXTURE_TYPE_ROW("5tuple", 0, std::tuple<int, char>),
        FIXTURE_TYPE_ROW("5array", 0, std::array<int, 3>),
        FIXTURE_TYPE_ROW("10unique_ptr", 0, std::unique_ptr<names::Plain>),
        FIXTURE_TYPE_ROW("6Hidden", 0, Hidden),
        FIXTURE_TYPE_ROW("9HiddenBox", 0, HiddenBox<Hidden>),
        FIXTURE_TYPE_ROW("5Local", 0, Local),
        // clang-format on
    };
    fixture_print_type_rows(rows);
    std::printf("typeid %s 5Local 0 8 Local\n", secondLocal);
    std::fflush(stdout);
    gTypeidObjects.hidden.h = local.x + Ss(1);
}
