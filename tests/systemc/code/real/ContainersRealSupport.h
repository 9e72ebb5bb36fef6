// The fixture of the real container tests: the plain program's types and
// dumps, a design of one module "top", memory read in place, and the reads
// of an element both in place and through the debugger side.
#ifndef TESTS_SYSTEMC_CODE_REAL_CONTAINERSREALSUPPORT_H
#define TESTS_SYSTEMC_CODE_REAL_CONTAINERSREALSUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "DebuggeeFacts.h"
#include "access/Watch.h"
#include "lambda/Lambda.h"
#include "support/ThrownText.h"
#include "systemc/NamespaceTestSupport.h"
#include "systemc/code/CodeChildren.h"
#include "systemc/containers/StlRootHandle.h"
#include "types/real/RealTypesSupport.h"

namespace systemc_test {

class ContainersRealSupport : public NamespaceTest {
  protected:
    void SetUp() override {
        NamespaceTest::SetUp();
        data = types_real::importedO0().data;
        debuggee::loadStandIns(interp, facts().directory);
        _jyx_telva_v2::access::watch::Access::readMemory = readInPlace;
        load("design D\nmodule top top\n");
        memory->setTypesData(data);
    }
    void TearDown() override {
        _jyx_telva_v2::access::watch::Access::readMemory = nullptr;
        NamespaceTest::TearDown();
    }
    static const debuggee::Facts& facts() { return debuggee::Facts::unoptimized(); }

    // The datum `name` over `path` as the member factory makes it under the
    // module, held by the test.
    const Handle* keptMember(const char* name, const _jyx_telva_v2::types::LambdaAndType* path) {
        const Handle* made =
            CodeChildren::createAppropriateFieldHandle(node("top"), String(name), path);
        kept.emplace_back(made);
        return made;
    }
    // The child of `root` for a key (made when missing).
    static const Handle* at(const Handle* root, const std::string& key) {
        return root->getStlRoot()->getOrCreateElement(String(key.c_str()));
    }
    // The address an element reads in place ("fails" when it cannot), and
    // through the debugger side (0 when it cannot).
    static std::string inPlace(const Handle* h) {
        uint32_t value = 0;
        std::string error =
            testsupport::thrownText([&] { value = h->getAccessPath()->getLambda()->compute(); });
        return error.empty() ? std::to_string(value) : "fails";
    }
    static std::string throughDebugger(const Handle* h) {
        return std::to_string(h->getAccessPath()->getLambda()->computeInGDB());
    }
    static std::string watched(const Handle* h, char radix = 'd') {
        ConstObjRef<_jyx_telva_v2::access::watch::Watch> w(h->createWatch(radix));
        if (!w) return "none";
        std::string value;
        std::string error = testsupport::thrownText([&] { value = text(w->getStringValue()); });
        return error.empty() ? value : "fails";
    }

    _jyx_telva_v2::types::TypesData* data = nullptr;
    std::vector<ConstObjRef<Handle>> kept;

  private:
    static void readInPlace(uint32_t address, uint32_t size, void* destination) {
        std::memcpy(destination, reinterpret_cast<const void*>(uintptr_t(address)), size);
    }
};

}  // namespace systemc_test

#endif  // TESTS_SYSTEMC_CODE_REAL_CONTAINERSREALSUPPORT_H
