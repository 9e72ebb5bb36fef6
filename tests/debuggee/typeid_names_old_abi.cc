// The fixture program's table of type names in the standard library's old
// ABI (built with _GLIBCXX_USE_CXX11_ABI=0): std::list and std::string
// outside std::__cxx11, whose names use the abbreviation "Ss".
#if !defined(_GLIBCXX_USE_CXX11_ABI) || _GLIBCXX_USE_CXX11_ABI != 0
#error "this unit is built with -D_GLIBCXX_USE_CXX11_ABI=0"
#endif
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "typeid_table.h"

namespace legacy {
struct Record {
    std::string text;
    int count;
};

template <class T>
struct Tray {
    std::list<T> items;
};
}  // namespace legacy

namespace {
struct HiddenOld {
    long l;
};
}  // namespace

struct FixtureOldAbiObjects {
    std::list<int> list;
    std::list<std::string> stringList;
    std::string string;
    std::vector<std::string> strings;
    std::map<std::string, int> stringMap;
    std::pair<const std::string, int> mapEntry;
    legacy::Record record;
    legacy::Tray<std::string> tray;
    HiddenOld hidden;
};

FixtureOldAbiObjects gOldAbiObjects;

void fixture_type_names_old_abi() {
    static const FixtureTypeRow rows[] = {
        // clang-format off
        FIXTURE_TYPE_ROW("4list", 0, std::list<int>),
        FIXTURE_TYPE_ROW("4list", 0, std::list<std::string>),
        FIXTURE_TYPE_ROW("12basic_string", 0, std::string),
        FIXTURE_TYPE_ROW("6vector", 0, std::vector<std::string>),
        FIXTURE_TYPE_ROW("3map", 0, std::map<std::string, int>),
        FIXTURE_TYPE_ROW("4pair", 0, std::pair<const std::string, int>),
        FIXTURE_TYPE_ROW("6Record", 0, legacy::Record),
        FIXTURE_TYPE_ROW("4Tray", 0, legacy::Tray<std::string>),
        FIXTURE_TYPE_ROW("9HiddenOld", 0, HiddenOld),
        // clang-format on
    };
    fixture_print_type_rows(rows);
}
