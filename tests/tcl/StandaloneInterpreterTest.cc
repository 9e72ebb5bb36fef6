// The stand-alone interpreter of tools, fuzz targets, benchmarks and
// fixtures: Tcl's own library only when asked, the binding as asked, and
// the scoped form's unbinding at its end.
#include <gtest/gtest.h>
#include <tcl.h>

#include <string>

#include "tcl/StandaloneInterpreter.h"
#include "tcl/TclObject.h"

namespace {

using _jyx_telva_tcl::utl::Binding;
using _jyx_telva_tcl::utl::newStandaloneInterpreter;
using _jyx_telva_tcl::utl::StandaloneInterpreter;
using _jyx_telva_tcl::utl::TclInit;
using _jyx_telva_tcl::utl::TclObject;

// Whether Tcl_Init ran in `interp`: its init.tcl defines `unknown`.
bool ranTclInit(Tcl_Interp* interp) {
    EXPECT_EQ(TCL_OK, Tcl_Eval(interp, "info procs unknown"));
    return std::string(Tcl_GetStringResult(interp)) == "unknown";
}

TEST(StandaloneInterpreter, SetUpAsAsked) {
    struct Case {
        TclInit init;
        Binding binding;
    } cases[] = {{TclInit::Skip, Binding::MakeCurrent},
                 {TclInit::Run, Binding::MakeCurrent},
                 {TclInit::Run, Binding::LeaveCurrent},
                 {TclInit::Skip, Binding::LeaveCurrent}};
    for (const Case& c : cases) {
        Tcl_Interp* before = newStandaloneInterpreter();
        ASSERT_NE(nullptr, before);
        ASSERT_EQ(before, TclObject::getInterpreter());
        Tcl_Interp* made = newStandaloneInterpreter(nullptr, c.init, c.binding);
        ASSERT_NE(nullptr, made);
        EXPECT_EQ(c.init == TclInit::Run, ranTclInit(made));
        EXPECT_EQ(c.binding == Binding::MakeCurrent ? made : before, TclObject::getInterpreter());
        TclObject::initInterpreter(nullptr);
        Tcl_DeleteInterp(made);
        Tcl_DeleteInterp(before);
    }
}

TEST(StandaloneInterpreter, TheScopedOneIsCurrentUntilItsEnd) {
    {
        StandaloneInterpreter tcl;
        EXPECT_EQ(tcl.get(), TclObject::getInterpreter());
        TclObject list;
        list << "a b"
             << "c";
        EXPECT_EQ(std::string("{a b} c"), list.getString());
    }
    EXPECT_EQ(nullptr, TclObject::getInterpreter());
}

}  // namespace
