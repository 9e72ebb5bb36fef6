// The names of the types database are the compiler's: every type of the
// fixture program's table (tests/debuggee/typeid_table.h), whose
// `typeid(T).name()` the harness recorded from the running program, is the
// key of that type in the database imported from the same binary, and the
// class-name parser reads its source name and integer argument as the table
// gives them; every `typeid` name the program holds (its "_ZTS" symbols,
// those of its polymorphic classes among them) is a key.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "DebuggeeFacts.h"
#include "abi/ManglingParser.h"
#include "types/TypesTestSupport.h"
#include "types/real/RealTypesSupport.h"

namespace types_test {
namespace {

using _jyx_telva_abi::ClassNameParser;
using _jyx_telva_v2::types::TypePointer;
using _jyx_telva_v2::types::TypesData;

class TypeNamesTest : public TypesTest {};

// The "_ZTS" symbols of a program, without that prefix: the names typeid
// gives the types whose type_info the program holds.
std::set<std::string> typeidNamesOf(const char* program) {
    std::set<std::string> names;
    FILE* p = popen((std::string("nm ") + program).c_str(), "r");
    if (p == nullptr) return names;
    char line[4096];
    while (std::fgets(line, sizeof line, p) != nullptr) {
        const std::string text = line;
        const std::size_t at = text.find(" _ZTS");
        if (at == std::string::npos) continue;
        names.insert(text.substr(at + 5, text.find_last_not_of("\r\n") - at - 4));
    }
    pclose(p);
    return names;
}

// One row of the table: its name is the key of the type in each database,
// with the row's size (an enum's too: the records keep it), and the parser
// reads the row's source name and integer from it.
void checkRow(const debuggee::Record& row, std::initializer_list<TypesData*> databases) {
    const std::string& name = row.name();
    const std::string what = row.after("spelling") + " (" + name + ")";
    for (TypesData* data : databases) {
        const TypePointer type(data, String(name.c_str()));
        ASSERT_TRUE(type.isCompoundTypePointer() || type.getTypeKind() == 15) << what;
        EXPECT_EQ(row.number("size"), type.getTypeSize()) << what;
        EXPECT_EQ(name, str(type.getTypePhysicalName())) << what;
    }
    ClassNameParser parser(name.c_str());
    parser.Parse();
    EXPECT_EQ(row.after("source"), str(parser.getSourceName())) << what;
    EXPECT_EQ(std::stoi(row.after("value")), parser.getValue()) << what;
}

TEST_F(TypeNamesTest, EveryTypeOfTheTableIsKeyedByItsTypeidName) {
    const std::vector<debuggee::Record> rows = debuggee::Facts::unoptimized().all("typeid");
    ASSERT_GE(rows.size(), 40u);
    std::set<std::string> seen;
    for (const debuggee::Record& row : rows) {
        seen.insert(row.name());
        checkRow(row, {types_real::importedO0().data, types_real::importedO2().data});
    }
    // Both of the library's ABIs.
    EXPECT_EQ(1u, seen.count("NSt7__cxx114listIiSaIiEEE"));
    EXPECT_EQ(1u, seen.count("St4listIiSaIiEE"));
    EXPECT_EQ(1u, seen.count("Ss"));
}

// The SystemC classes of the table, printed by the SystemC program
// (sc_fixture.cc) and looked up in its own database.
TEST_F(TypeNamesTest, TheSystemCClassesAreKeyedByTheirTypeidNames) {
    std::set<std::string> spellings;
    for (const debuggee::Record& row : debuggee::Facts::systemc().all("typeid")) {
        spellings.insert(row.after("spelling"));
        checkRow(row, {types_real::importedSystemC().data});
        EXPECT_TRUE(TypePointer(types_real::importedSystemC().data, String(row.name().c_str()))
                        .isCompoundTypePointer());
    }
    EXPECT_EQ((std::set<std::string>{"sc_core::sc_signal<int>", "sc_core::sc_fifo<int>",
                                     "sc_dt::sc_bv<12>", "tlm::tlm_target_socket<64>"}),
              spellings);
}

// SystemC's explicit specializations over an enumerator (the debug
// information spells "sc_writer_policy_check<(sc_core::sc_writer_policy)0>"
// and describes no template parameter) are keyed by their typeid names, the
// enumerator's value a literal of the enum's type.
TEST_F(TypeNamesTest, SystemCSpecializationsOverEnumeratorsAreKeyedByTheirTypeidNames) {
    const types_real::Imported& systemc = types_real::importedSystemC();
    for (const char* name : {"N7sc_core22sc_writer_policy_checkILNS_16sc_writer_policyE0EEE",
                             "N7sc_core22sc_writer_policy_checkILNS_16sc_writer_policyE1EEE"}) {
        const TypePointer type(systemc.data, String(name));
        EXPECT_TRUE(type.isCompoundTypePointer()) << name;
        EXPECT_LT(0u, type.getTypeSize()) << name;
    }
    for (const auto& type : systemc.report.unformed)
        EXPECT_EQ(std::string::npos, type.first.find("sc_writer_policy_check<")) << type.first;
}

TEST_F(TypeNamesTest, EveryTypeidNameOfTheProgramIsAKey) {
    for (const char* program : {V2_FIXTURE_O0, V2_FIXTURE_O2}) {
        const std::set<std::string> names = typeidNamesOf(program);
        EXPECT_GT(names.size(), 60u) << program;
        TypesData* data = std::string(program) == V2_FIXTURE_O0 ? types_real::importedO0().data
                                                                : types_real::importedO2().data;
        for (const std::string& name : {std::string("5Base1"), std::string("7Diamond"),
                                        std::string("6Target"), std::string("7Derived")}) {
            EXPECT_EQ(1u, names.count(name)) << name << " in " << program;
        }
        for (const std::string& name : names) {
            const TypePointer type(data, String(name.c_str()));
            EXPECT_TRUE(type.isCompoundTypePointer() || type.getTypeKind() == 15)
                << name << " in " << program;
        }
    }
}

// Every class of the fixture is named by the ABI's rules but one: an
// explicit specialization spelt "Count<-4>", whose number's type the
// spelling does not give, keeps a spelt-out name and is counted. The only
// name two different types share is that of
// std::list's header node, whose old-ABI form has no size: the first unit's
// (the new ABI's) is kept, and each old-ABI unit that defines the other
// (the type names' and the sequences') is a conflict.
TEST_F(TypeNamesTest, WhatCouldNotBeNamedAndWhatWasSkipped) {
    for (const types_real::Imported* imported :
         {&types_real::importedO0(), &types_real::importedO2()}) {
        std::string unformed;
        for (const auto& type : imported->report.unformed)
            unformed += type.first + ": " + type.second + "\n";
        EXPECT_EQ("names::Count<-4>: a template argument known only by its spelling\n", unformed);
        EXPECT_EQ(std::vector<std::string>(2, "NSt8__detail17_List_node_headerE"),
                  imported->conflicts);
        const TypePointer header(imported->data, String("NSt8__detail17_List_node_headerE"));
        EXPECT_EQ(12u, header.getTypeSize());
        EXPECT_FALSE(header.findOwnField("_M_size").atEnd());
    }
}

}  // namespace
}  // namespace types_test
