# A Tcl 8.6 interpreter (Debian's libtcl8.6, reached through ctypes) and the
# conversions between Python's values and Tcl's objects.
import ctypes

import gdb

from . import lifetime
from .settings import SETTINGS

TCL_OK = 0
TCL_ERROR = 1
TCL_EVAL_GLOBAL = 0x20000
TCL_DONT_WAIT = 2
TCL_ALL_EVENTS = ~TCL_DONT_WAIT
TCL_FILE_EVENTS = 1 << 3
TCL_READABLE = 2

ObjCmdProc = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int,
                              ctypes.POINTER(ctypes.c_void_p))


class TclObj(ctypes.Structure):
    _fields_ = [("refCount", ctypes.c_int)]


class Interpreter:
    def __init__(self, library="libtcl8.6.so"):
        tcl = ctypes.CDLL(library)
        self.tcl = tcl
        vp = ctypes.c_void_p
        tcl.Tcl_CreateInterp.restype = vp
        tcl.Tcl_FindExecutable.argtypes = [ctypes.c_char_p]
        tcl.Tcl_Init.argtypes = [vp]
        tcl.Tcl_EvalEx.argtypes = [vp, ctypes.c_char_p, ctypes.c_int, ctypes.c_int]
        tcl.Tcl_EvalObjEx.argtypes = [vp, vp, ctypes.c_int]
        tcl.Tcl_GetStringResult.argtypes = [vp]
        tcl.Tcl_GetStringResult.restype = ctypes.c_char_p
        tcl.Tcl_GetString.argtypes = [vp]
        tcl.Tcl_GetString.restype = ctypes.c_char_p
        tcl.Tcl_GetWideIntFromObj.argtypes = [vp, vp, ctypes.POINTER(ctypes.c_longlong)]
        tcl.Tcl_NewByteArrayObj.argtypes = [ctypes.c_char_p, ctypes.c_int]
        tcl.Tcl_NewByteArrayObj.restype = vp
        tcl.Tcl_GetByteArrayFromObj.argtypes = [vp, ctypes.POINTER(ctypes.c_int)]
        tcl.Tcl_GetByteArrayFromObj.restype = ctypes.POINTER(ctypes.c_ubyte)
        tcl.Tcl_NewWideIntObj.argtypes = [ctypes.c_longlong]
        tcl.Tcl_NewWideIntObj.restype = vp
        tcl.Tcl_NewStringObj.argtypes = [ctypes.c_char_p, ctypes.c_int]
        tcl.Tcl_NewStringObj.restype = vp
        tcl.Tcl_NewListObj.argtypes = [ctypes.c_int, ctypes.POINTER(vp)]
        tcl.Tcl_NewListObj.restype = vp
        tcl.Tcl_ListObjGetElements.argtypes = [vp, vp, ctypes.POINTER(ctypes.c_int),
                                               ctypes.POINTER(ctypes.POINTER(vp))]
        tcl.Tcl_SetObjResult.argtypes = [vp, vp]
        tcl.Tcl_GetObjResult.argtypes = [vp]
        tcl.Tcl_GetObjResult.restype = vp
        tcl.Tcl_CreateObjCommand.argtypes = [vp, ctypes.c_char_p, ObjCmdProc, vp, vp]
        tcl.Tcl_CreateObjCommand.restype = vp
        tcl.Tcl_FindCommand.argtypes = [vp, ctypes.c_char_p, vp, ctypes.c_int]
        tcl.Tcl_FindCommand.restype = vp
        tcl.Tcl_DoOneEvent.argtypes = [ctypes.c_int]
        tcl.Tcl_GetChannel.argtypes = [vp, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
        tcl.Tcl_GetChannel.restype = vp
        tcl.Tcl_GetChannelHandle.argtypes = [vp, ctypes.c_int, ctypes.POINTER(vp)]
        tcl.Tcl_FindExecutable(None)
        self.interp = tcl.Tcl_CreateInterp()
        if tcl.Tcl_Init(self.interp) != TCL_OK:
            raise gdb.GdbError("Tcl does not start: " + self.result())
        # The callbacks live as long as the interpreter: Tcl holds only
        # their addresses.
        self.commands = []

    def result(self):
        return self.tcl.Tcl_GetStringResult(self.interp).decode("utf-8", "replace")

    def define(self, name, method):
        def command(client_data, interp, objc, objv):
            # Nothing may escape into ctypes, which would answer TCL_OK.
            try:
                words = [objv[i] for i in range(objc)]
                # gdb reads the debugger side's expressions as it wrote
                # them, whatever the user set (settings.py).
                with SETTINGS.own():
                    result = method(words)
                self.tcl.Tcl_SetObjResult(interp, result)
                return TCL_OK
            except Exception as e:  # gdb's errors and our own
                self.set_error(str(e) or type(e).__name__)
                return TCL_ERROR
            except KeyboardInterrupt:
                # A SIGINT while the command ran (lifetime.interrupted).
                lifetime.interrupt_taken()
                self.set_error("interrupted")
                return TCL_ERROR
        callback = ObjCmdProc(command)
        self.commands.append(callback)
        self.tcl.Tcl_CreateObjCommand(self.interp, name.encode(), callback, None, None)

    def set_error(self, text):
        self.tcl.Tcl_SetObjResult(self.interp,
                                  self.tcl.Tcl_NewStringObj(text.encode("utf-8", "replace"), -1))

    def obj(self, value):
        """A new Tcl object (reference count 0) of a Python value: a text, an
        integer (one beyond 64 bits signed as its decimal text), or a list of
        such values."""
        if isinstance(value, bool):
            return self.tcl.Tcl_NewWideIntObj(int(value))
        if isinstance(value, int) and -(1 << 63) <= value < (1 << 63):
            return self.tcl.Tcl_NewWideIntObj(value)
        if isinstance(value, (list, tuple)):
            elements = (ctypes.c_void_p * max(len(value), 1))(*[self.obj(v) for v in value])
            return self.tcl.Tcl_NewListObj(len(value), elements)
        data = str(value).encode("utf-8", "replace")
        return self.tcl.Tcl_NewStringObj(data, len(data))

    def string(self, obj):
        return self.tcl.Tcl_GetString(obj).decode("utf-8", "replace")

    def integer(self, obj):
        value = ctypes.c_longlong()
        if self.tcl.Tcl_GetWideIntFromObj(self.interp, obj, ctypes.byref(value)) != TCL_OK:
            raise ValueError(self.result())
        return value.value

    def elements(self, obj):
        """The elements of a Tcl list (its error when it is none)."""
        count = ctypes.c_int()
        items = ctypes.POINTER(ctypes.c_void_p)()
        if self.tcl.Tcl_ListObjGetElements(self.interp, obj, ctypes.byref(count),
                                           ctypes.byref(items)) != TCL_OK:
            raise ValueError(self.result())
        return [items[i] for i in range(count.value)]

    def byte_array(self, obj):
        length = ctypes.c_int()
        data = self.tcl.Tcl_GetByteArrayFromObj(obj, ctypes.byref(length))
        return ctypes.string_at(data, length.value)

    def evaluate(self, script):
        """Evaluates script at global level: (True, result) or (False, error)."""
        code = self.tcl.Tcl_EvalEx(self.interp, script.encode("utf-8"), -1, TCL_EVAL_GLOBAL)
        return code == TCL_OK, self.result()

    def call(self, *words):
        """Evaluates the command of the words (each one word, never parsed):
        (True, result) or (False, error)."""
        code = self.tcl.Tcl_EvalObjEx(self.interp, self.obj(list(words)), TCL_EVAL_GLOBAL)
        return code == TCL_OK, self.result()

    def notify(self, command, *arguments):
        """Calls the Tcl procedure command with the arguments when it is
        defined; its error goes to gdb's error stream."""
        if not self.tcl.Tcl_FindCommand(self.interp, command.encode(), None, 0):
            return
        try:
            ok, text = self.call(command, *arguments)
        except KeyboardInterrupt:
            # A SIGINT while the report ran (lifetime.interrupted).
            lifetime.interrupt_taken()
            return
        if not ok:
            gdb.write("telva_gdb: %s: %s\n" % (command, text), gdb.STDERR)

    def socket_descriptors(self):
        """The descriptors of the interpreter's sockets."""
        ok, names = self.evaluate("chan names sock*")
        if not ok:
            return []
        descriptors = []
        for name in names.split():
            channel = self.tcl.Tcl_GetChannel(self.interp, name.encode(), None)
            handle = ctypes.c_void_p()
            if channel and self.tcl.Tcl_GetChannelHandle(channel, TCL_READABLE,
                                                         ctypes.byref(handle)) == TCL_OK:
                descriptors.append(handle.value or 0)
        return descriptors
