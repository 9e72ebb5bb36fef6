// What the design namespace tests share: the namespace tests' fixture
// (afs/AfsTestFixture.h) holding a namespace over a design made from
// description text (tools/v2-design/Description.h), and small helpers over
// handles.
#ifndef TESTS_SYSTEMC_NAMESPACETESTSUPPORT_H
#define TESTS_SYSTEMC_NAMESPACETESTSUPPORT_H

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "afs/AfsTestFixture.h"
#include "design/DescriptionSupport.h"
#include "object/Finalizer.h"
#include "object/Object.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "utl/StringBuffer.h"

namespace systemc_test {

using _jyx_telva_object::ConstObjRef;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_v2::design::DesignElementPointer;
using _jyx_telva_v2::design::DesignMemory;
using namespace _jyx_telva_v2::systemc;

using design_test::fromDescription;

inline std::string text(const String& value) {
    return value.isNull() ? std::string("(null)") : std::string(value.c_str());
}

inline std::string text(const TclObject& value) {
    return value.isNull() ? std::string("(null)") : std::string(value.getString());
}

class NamespaceTest : public afs_test::AfsTest {
  protected:
    void TearDown() override {
        introspection = nullptr;
        memory = nullptr;
        AfsTest::TearDown();
    }
    // Makes the namespace over the design `description` describes.
    void load(const std::string& description) {
        memory = fromDescription(description);
        introspection = Introspection::createIntrospection(memory);
    }
    // The design node at a SystemC path (must exist).
    const DesignNodeHandle* node(const char* path) {
        const DesignNodeHandle* found = introspection->getDesignNodeBySystemCPath(String(path));
        EXPECT_NE(found, nullptr) << path;
        return found;
    }
    const Handle* resolve(const char* descriptor, const Handle* parent = nullptr) {
        return introspection->getHandle(parent, TclObject(descriptor));
    }
    // The names of the children of `handle`, each "(kind)name".
    std::vector<std::string> children(const Handle* handle) {
        struct Names : _jyx_telva_v2::afs::AFSNodeCollector {
            std::vector<std::string> list;
            bool collect(const _jyx_telva_v2::afs::AFSNode* node) override {
                const Handle* h = node->getAFSHandle();
                list.push_back("(" + text(h->getHandleAFSKind()) + ")" +
                               text(h->getSimpleVisibleName()));
                return true;
            }
        } names;
        handle->getAFSChildren(names);
        return names.list;
    }

    // The first process of the module at `path` (invalid when none).
    DesignElementPointer firstProcess(const char* path) {
        struct First : _jyx_telva_v2::design::ElementCollector {
            DesignElementPointer found;
            bool collect(const DesignElementPointer& e) override {
                found = e;
                return false;
            }
        } process;
        node(path)->getDesignElement().getModuleProcesses(process);
        return process.found;
    }
    ObjRef<DesignMemory> memory;
    ObjRef<Introspection> introspection;
};

// A set's members as a set (never in hash order).
inline std::set<const Handle*> members(const Introspection::HandlesSet& set) {
    std::vector<const Handle*> list = set.snapshot();
    return std::set<const Handle*>(list.begin(), list.end());
}

// A design of four levels with a hierarchical channel, a TLM tracer, a
// hidden child, a field-named child and a process.
inline const char* smallDesign(char separator) {
    static std::string text;
    text = std::string("design D separator ") + separator + "\n";
    std::string s(1, separator);
    text +=
        "module top top type 3Top\n"
        "module top.cpu cpu parent top field m_cpu 3Top\n"
        "module top.cpu.core core parent top.cpu\n"
        "module top.bus bus parent top hchannel hc\n"
        "hchannel hc bus iface 0x1000 module top.bus\n"
        "module top.tr tracer parent top sub 2\n"
        "module top.trc trc parent top sub 2 hchannel hc2\n"
        "hchannel hc2 trc iface 0x2000 module top.trc\n"
        "module top.unvisible_x unvisible_x parent top field m_hidden 3Top\n"
        "module top.xunvisible_ xunvisible_ parent top\n"
        "process top.run run parent top ptype 3\n";
    return text.c_str();
}

}  // namespace systemc_test

#endif  // TESTS_SYSTEMC_NAMESPACETESTSUPPORT_H
