# The debugger side's Tcl: a Tcl 8.6 interpreter (Debian's libtcl8.6,
# reached through ctypes; no Tk) hosted in gdb's Python, with the commands
# the watch evaluator reads the simulated program through:
#
#   gdb_read_mem ADDRESS COUNT     the COUNT bytes of the program's memory at
#                                  ADDRESS, a byte array; the error is gdb's
#                                  own text ("Cannot access memory at
#                                  address 0x8") and gdb stays up
#   gdb_eval_silent TEXT ?FORMAT?  the value of the C++ expression TEXT in
#                                  the selected frame, printed by gdb in
#                                  FORMAT (a print format letter, "x" gives
#                                  "0xffffffff" for the int -1; none: gdb's
#                                  natural format), without console output
#
# Installed with "source .../v2home/tcl/gdb/tcl_host.py" (or gdb -x). The
# installation's script library is loaded (tcl/Basics/init.tcl, so
# pelmar_package_require finds the installation's packages) and then the
# watch evaluator, package EVALUATOR_PACKAGE, when the installation holds
# it. gdb commands:
#
#   tcl SCRIPT                     evaluates SCRIPT at global level and
#                                  prints its result; a Tcl error is a gdb
#                                  error with Tcl's message
#
# From Python: HOST.evaluate(script) answers (ok, text).
#
# PROBLEM: Tcl runs on gdb's main thread inside the commands above and
# reads memory through gdb re-entrantly; a Tcl script that waits for events
# (vwait, update) blocks gdb.
import ctypes
import os
import sys

import gdb

TCL_OK = 0
TCL_ERROR = 1
TCL_EVAL_GLOBAL = 0x20000
EVALUATOR_PACKAGE = "gdb:watch"
# The installation: three levels above this file (tcl/gdb). gdb runs a
# sourced file in the namespace of __main__, whose __file__ may be another
# script's: the code's own file name is this file's.
HOME = os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(sys._getframe().f_code.co_filename))))

ObjCmdProc = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int,
                              ctypes.POINTER(ctypes.c_void_p))


class TclHost:
    def __init__(self, library="libtcl8.6.so"):
        tcl = ctypes.CDLL(library)
        self.tcl = tcl
        tcl.Tcl_CreateInterp.restype = ctypes.c_void_p
        tcl.Tcl_FindExecutable.argtypes = [ctypes.c_char_p]
        tcl.Tcl_Init.argtypes = [ctypes.c_void_p]
        tcl.Tcl_EvalEx.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_int]
        tcl.Tcl_GetStringResult.argtypes = [ctypes.c_void_p]
        tcl.Tcl_GetStringResult.restype = ctypes.c_char_p
        tcl.Tcl_GetString.argtypes = [ctypes.c_void_p]
        tcl.Tcl_GetString.restype = ctypes.c_char_p
        tcl.Tcl_GetWideIntFromObj.argtypes = [ctypes.c_void_p, ctypes.c_void_p,
                                              ctypes.POINTER(ctypes.c_longlong)]
        tcl.Tcl_NewByteArrayObj.argtypes = [ctypes.c_char_p, ctypes.c_int]
        tcl.Tcl_NewByteArrayObj.restype = ctypes.c_void_p
        tcl.Tcl_NewStringObj.argtypes = [ctypes.c_char_p, ctypes.c_int]
        tcl.Tcl_NewStringObj.restype = ctypes.c_void_p
        tcl.Tcl_SetObjResult.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        tcl.Tcl_CreateObjCommand.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ObjCmdProc,
                                             ctypes.c_void_p, ctypes.c_void_p]
        tcl.Tcl_CreateObjCommand.restype = ctypes.c_void_p
        tcl.Tcl_FindExecutable(None)
        self.interp = tcl.Tcl_CreateInterp()
        if tcl.Tcl_Init(self.interp) != TCL_OK:
            raise gdb.GdbError("Tcl does not start: " + self.result())
        # The callbacks live as long as the host: Tcl holds only their
        # addresses.
        self.commands = []
        self.define("gdb_read_mem", self.read_mem)
        self.define("gdb_eval_silent", self.eval_silent)

    def result(self):
        return self.tcl.Tcl_GetStringResult(self.interp).decode("utf-8", "replace")

    def define(self, name, method):
        def command(client_data, interp, objc, objv):
            # Nothing may escape into ctypes, which would answer TCL_OK.
            try:
                words = [objv[i] for i in range(objc)]
                result = method(words)
                self.tcl.Tcl_SetObjResult(interp, result)
                return TCL_OK
            except Exception as e:  # gdb's errors and our own
                self.set_error(str(e) or type(e).__name__)
                return TCL_ERROR
        callback = ObjCmdProc(command)
        self.commands.append(callback)
        self.tcl.Tcl_CreateObjCommand(self.interp, name.encode(), callback, None, None)

    def set_error(self, text):
        self.tcl.Tcl_SetObjResult(self.interp,
                                  self.tcl.Tcl_NewStringObj(text.encode("utf-8", "replace"), -1))

    def string(self, obj):
        return self.tcl.Tcl_GetString(obj).decode("utf-8", "replace")

    def integer(self, obj):
        value = ctypes.c_longlong()
        if self.tcl.Tcl_GetWideIntFromObj(self.interp, obj, ctypes.byref(value)) != TCL_OK:
            raise ValueError(self.result())
        return value.value

    def read_mem(self, words):
        if len(words) != 3:
            raise ValueError('wrong # args: should be "gdb_read_mem address count"')
        address = self.integer(words[1])
        count = self.integer(words[2])
        if address < 0 or address > 0xFFFFFFFF or count < 0 or count > 0x7FFFFFFF:
            raise ValueError("Cannot access memory at address 0x%x" % (address & 0xFFFFFFFF))
        data = gdb.selected_inferior().read_memory(address, count).tobytes() if count else b""
        return self.tcl.Tcl_NewByteArrayObj(data, len(data))

    def eval_silent(self, words):
        if len(words) not in (2, 3):
            raise ValueError('wrong # args: should be "gdb_eval_silent text ?format?"')
        value = gdb.parse_and_eval(self.string(words[1]))
        fmt = self.string(words[2]) if len(words) == 3 else ""
        text = value.format_string(format=fmt) if fmt else value.format_string()
        return self.tcl.Tcl_NewStringObj(text.encode("utf-8", "replace"), -1)

    def evaluate(self, script):
        """Evaluates script at global level: (True, result) or (False, error)."""
        code = self.tcl.Tcl_EvalEx(self.interp, script.encode("utf-8"), -1, TCL_EVAL_GLOBAL)
        return code == TCL_OK, self.result()


class TclCommand(gdb.Command):
    """tcl SCRIPT: evaluates SCRIPT in the debugger side's Tcl interpreter."""

    def __init__(self):
        super().__init__("tcl", gdb.COMMAND_DATA)

    def invoke(self, argument, from_tty):
        ok, text = HOST.evaluate(argument)
        if not ok:
            raise gdb.GdbError("Tcl error: " + text)
        if text:
            gdb.write(text + "\n")


def install():
    """The host, the installation's script library and the evaluator."""
    host = TclHost()
    init = os.path.join(HOME, "tcl", "Basics", "init.tcl")
    ok, text = host.evaluate("source {%s}" % init)
    if not ok:
        raise gdb.GdbError("the installation's script library does not load: " + text)
    evaluator = os.path.join(HOME, "tcl", *EVALUATOR_PACKAGE.split(":")) + ".tcl"
    if os.path.exists(evaluator):
        ok, text = host.evaluate("pelmar_package_require " + EVALUATOR_PACKAGE)
        if not ok:
            raise gdb.GdbError("the watch evaluator does not load: " + text)
    return host


HOST = install()
TclCommand()
