// A child Tcl interpreter, safe or full, created or attached by path, in
// which the program evaluates scripts and commands away from the main
// interpreter.
//
// Lifetime: an Interpreter is a reference-counted object of the object
// model. A child it created (creation mode 0) is deleted when the object is
// finalized; an attached child is left alive. The object keeps the child's
// Tcl_Interp structure preserved (Tcl_Preserve), so a child deleted behind
// its back (`interp delete` from a script, deletion of the parent) is seen
// as missing instead of being used after it was freed.
//
// Every eval re-enters Tcl.
#ifndef TCL_INTERPRETER_H
#define TCL_INTERPRETER_H

#include <tcl.h>

#include "object/Object.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_tcl {
namespace utl {

class Interpreter : public _jyx_telva_object::DefaultObject {
  public:
    // Safety 0 makes a safe child (Tcl's safe base), any other value a full
    // one. Creation mode 0 creates the child, any other value attaches to an
    // existing one.
    enum { SAFE = 0, FULL = 1 };
    enum { CREATE = 0, ATTACH = 1 };

    // Creates an unnamed child in the current interpreter (`interp create`,
    // with -safe for safety 0); the path is Tcl's answer. Throws an
    // Exception with Tcl's message when Tcl refuses.
    explicit Interpreter(int safety);
    // Mode 0: creates the child under `path` (`interp create [-safe] --
    // path`, throwing Tcl's message when refused); another mode attaches to
    // the child of that path, if any. The child is looked up in the current
    // interpreter.
    Interpreter(int creationMode, int safety, const _jyx_telva_utl::String& path);
    // Deletes a child made in mode 0.
    ~Interpreter() override;

    // The two creations without an object; return the child's path.
    static _jyx_telva_utl::String createInterpreter(int safety);
    static _jyx_telva_utl::String createInterpreter(const _jyx_telva_utl::String& path, int safety);

    const _jyx_telva_utl::String& getInterpreterPath() const { return path; }
    // The child, or null when there is none (any more).
    Tcl_Interp* getTclInterp() const;

    // Exposes the hidden command `hidden` of the child under `exposed` (under
    // its own name when `exposed` is null). Nothing without a child or a
    // hidden name.
    void expose(const char* hidden, const char* exposed);

    // `interp eval <path> <script>` in the current (parent) interpreter.
    TclObject eval(const _jyx_telva_utl::String& script) const;
    TclObject eval_ex(const _jyx_telva_utl::String& script) const;
    // Evaluates the word list in the child (bound as the current
    // interpreter meanwhile); the child's result becomes the parent's result
    // too. Returns what TclObject::eval returned. Without a child: the
    // result "Interpreter <path> not found" and null.
    TclObject eval(const TclObject& command) const;
    // As eval; a null answer throws the current interpreter's result.
    TclObject eval_ex(const TclObject& command) const;

  private:
    void lookUpChild();

    int creationMode;
    int safety;
    _jyx_telva_utl::String path;
    Tcl_Interp* interpreter;  // preserved while held; null when missing
};

}  // namespace utl
}  // namespace _jyx_telva_tcl

#endif  // TCL_INTERPRETER_H
