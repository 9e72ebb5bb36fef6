// Shared fixture of the Tcl tests: a fresh Tcl 8.6 interpreter (Tcl_Init
// run, no Tk) for every test, made the current interpreter through
// TclObject::initInterpreter and deleted at the end.
#ifndef TESTS_SUPPORT_TCLTESTSUPPORT_H
#define TESTS_SUPPORT_TCLTESTSUPPORT_H

#include <gtest/gtest.h>
#include <tcl.h>

#include <string>

#include "tcl/StandaloneInterpreter.h"
#include "tcl/TclObject.h"

namespace tcl_test {

using _jyx_telva_tcl::utl::TclObject;

// A new interpreter with the stubs table set up and Tcl_Init run, not made
// the current one; null when Tcl cannot be set up.
inline Tcl_Interp* newInterpreter() {
    using namespace _jyx_telva_tcl::utl;
    return newStandaloneInterpreter(nullptr, TclInit::Run, Binding::LeaveCurrent);
}

class TclTest : public ::testing::Test {
  protected:
    void SetUp() override {
        interp = newInterpreter();
        ASSERT_NE(interp, nullptr) << "no Tcl 8.6 interpreter";
        TclObject::initInterpreter(interp);
    }
    void TearDown() override {
        TclObject::initInterpreter(nullptr);
        Tcl_DeleteInterp(interp);
    }

    // Runs a script in the test's interpreter; its result text (failures
    // are reported and give "").
    std::string run(const char* script) {
        if (Tcl_EvalEx(interp, script, -1, TCL_EVAL_GLOBAL) != TCL_OK) {
            ADD_FAILURE() << "script failed: " << script << ": " << Tcl_GetStringResult(interp);
            return "";
        }
        return Tcl_GetStringResult(interp);
    }

    // The interpreter's current result text.
    std::string result() const { return Tcl_GetStringResult(interp); }

    Tcl_Interp* interp = nullptr;
};

// The text of a value, "<null>" for the null handle.
inline std::string text(const TclObject& value) {
    return value.isNull() ? std::string("<null>") : std::string(value.getString());
}

// The name of the value's Tcl type, "" for none or null.
inline std::string typeName(const TclObject& value) {
    Tcl_Obj* o = value.getTclObj();
    return o != nullptr && o->typePtr != nullptr ? o->typePtr->name : "";
}

}  // namespace tcl_test

#endif  // TESTS_SUPPORT_TCLTESTSUPPORT_H
