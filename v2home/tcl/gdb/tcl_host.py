# The debugger side's host in gdb's Python: a Tcl interpreter with gdb's
# answers as Tcl commands, the programs gdb debugs, and the pump that serves
# Tcl's events from gdb's event loop. The host is the package telva_host
# beside this file (its __init__.py describes it); this script, installed
# with "source .../v2home/tcl/gdb/tcl_host.py" (or gdb -x; the launcher
# v2home/bin/telva_gdb does that), imports it and starts it.
#
# gdb runs a sourced file in the namespace of __main__, where the debugger
# side's "python ..." commands run too: they find HOME (the installation)
# and os there, and HOST (the host; HOST.evaluate(script) answers
# (ok, text)).
import os
import sys

# The code's own file name is this file's: __main__'s __file__ may be
# another script's.
_HOST_DIRECTORY = os.path.dirname(os.path.abspath(sys._getframe().f_code.co_filename))
if _HOST_DIRECTORY not in sys.path:
    sys.path.insert(0, _HOST_DIRECTORY)

# Nothing written into the installation (no __pycache__), as a sourced
# script writes nothing.
_WRITES_BYTECODE = sys.dont_write_bytecode
sys.dont_write_bytecode = True
try:
    import telva_host  # noqa: E402  (found through the path above)
finally:
    sys.dont_write_bytecode = _WRITES_BYTECODE

telva_host.start()
HOME = telva_host.HOME
HOST = telva_host.HOST
