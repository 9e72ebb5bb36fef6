// Fuzz target: the design database reader (src/design/DesignMemory.h) over
// the uncompressed content of a ".dgn" file, and what the program then does
// with a design it accepted: dump every element, look paths up, list the
// process and thread paths, walk module children, add a dynamic process and
// write the design back, which must read again to the same dump.
//
// Input: the content (magic, r, indexed-memory image, root, next
// identifier, check word). The first byte after the content, if any,
// chooses a separator for the lookups. A refused input ends the run with an
// Exception; nothing else may go wrong.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzTarget.h"
#include "design/DesignElementPointer.h"
#include "design/DesignMemory.h"
#include "object/Finalizer.h"
#include "object/Object.h"
#include "tcl/StandaloneInterpreter.h"
#include "tcl/TclObject.h"
#include "utl/Exception.h"
#include "utl/InputStream.h"
#include "utl/StringBuffer.h"
#include "v2-design/DesignTool.h"

using _jyx_telva_object::ObjRef;
using _jyx_telva_utl::Exception;
using _jyx_telva_v2::design::DesignElementPointer;
using _jyx_telva_v2::design::DesignMemory;

namespace {

void setUpTcl() {
    static Tcl_Interp* interp = [] {
        Tcl_Interp* i = _jyx_telva_tcl::utl::newStandaloneInterpreter();
        if (i == nullptr) {
            std::fprintf(stderr, "no Tcl 8.6 interpreter\n");
            abort();
        }
        return i;
    }();
    (void)interp;
}

std::string dumpOf(DesignMemory& memory) {
    _jyx_telva_utl::StringBuffer out(80);
    _jyx_telva_v2::design_tool::dumpDesign(memory, 0, out);
    return std::string(out.getBuffer(), out.getLength());
}

// Counts what a walk offers, descending into modules.
class Walk : public _jyx_telva_v2::design::ElementCollector {
  public:
    bool collect(const DesignElementPointer& element) override {
        ++count;
        if (element.isModule() && depth < 64) {
            ++depth;
            element.getModuleChildren(*this);
            --depth;
        }
        element.getDesignElementPath();
        element.getLevelInHierarchy();
        element.getFirstPortInterface();
        element.getInterfaceExports(*this);
        return count < 100000;
    }
    unsigned long count = 0;
    int depth = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpTcl();
    {
        ObjRef<DesignMemory> memory;
        try {
            _jyx_telva_utl::ByteBlockInputStream in(data, unsigned(size));
            memory = DesignMemory::read(in);
        } catch (Exception*) {
            V2_FUZZ_CHECK(_jyx_telva_object::Finalizer::run());
            return 0;
        }
        const std::string before = dumpOf(*memory);
        for (const char* path : {"top", "top.u1", "..", "a/b", "Design"}) memory->getElement(path);
        memory->getProcessPaths();
        memory->getThreadPaths();
        Walk walk;
        memory->getRoot().getModuleChildren(walk);
        // The design as the program keeps it: a process added at run time,
        // then written and read back.
        _jyx_telva_v2::access::light::CurrentStackInfo stack = {};
        _jyx_telva_v2::access::light::ProcessRunningData running = {};
        DesignElementPointer process = memory->createProcess(
            "fuzz", nullptr, nullptr, _jyx_telva_v2::design::DesignElementKinds::ThreadProcess,
            stack, running, 0, 1);
        memory->getRoot().addDynamicProcess(process, false);
        memory->getThreadPaths();
        _jyx_telva_utl::StringBuffer out(80);
        memory->write(out, 0);
        _jyx_telva_utl::ByteBlockInputStream again(out.getBuffer(), out.getLength());
        ObjRef<DesignMemory> back(DesignMemory::read(again));
        V2_FUZZ_CHECK(dumpOf(*back) == dumpOf(*memory));
        (void)before;
    }
    V2_FUZZ_CHECK(_jyx_telva_object::Finalizer::run());
    return 0;
}

std::vector<v2fuzz::Seed> v2fuzz::makeSeeds() {
    std::vector<Seed> seeds;
    setUpTcl();
    {
        ObjRef<DesignMemory> empty(DesignMemory::create());
        _jyx_telva_utl::StringBuffer out(80);
        empty->write(out, 1);
        seeds.push_back({"empty", std::string(out.getBuffer(), out.getLength())});
    }
    for (unsigned long n : {4ul, 40ul}) {
        ObjRef<DesignMemory> memory(_jyx_telva_v2::design_tool::makeSyntheticDesign(n, 7));
        _jyx_telva_utl::StringBuffer out(80);
        memory->write(out, int32_t(n));
        seeds.push_back(
            {"synthetic-" + std::to_string(n), std::string(out.getBuffer(), out.getLength())});
    }
    _jyx_telva_object::Finalizer::run();
    return seeds;
}
