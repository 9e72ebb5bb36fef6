# gdb's settings that decide how it reads an expression and prints a value,
# the user's and the debugger side's own.
#
# The debugger side writes expressions of its own (the run control's
# requests, "set var telva_v2_control_request.break_times[0] = 20000", the
# reads of the run-time's blocks and of SystemC's context, the registers of
# the process a user looks at) and reads the values gdb prints back: they
# are written for gdb's defaults, and must be read so whatever a user set.
# A user's `set input-radix 16` would make 20000 the number 131072, `set
# language pascal` or `fortran` would read the C++ expression as another
# language, `set output-radix 16` would print the numbers read back in hex.
#
#   setting        the debugger side's value
#   language       auto (C++ for the program's code)
#   input-radix    10
#   output-radix   10
#
# Every entry of gdb into the host (a Tcl command of the host: every Tcl
# script of the debugger side reaches gdb only through them; a report of
# gdb's events) runs within own(): gdb's settings are the debugger side's
# there, and the user's again when the outermost entry ends. A user's line
# run inside (a console line, a command that sets the program going with
# the user's words) runs within users(): with the user's settings, and what
# it set is the user's from then on (a line `set input-radix 16` sets the
# user's radix, not the debugger side's).
#
# Only these three are taken: the others that change a printed value (print
# pretty, print address, ...) shape what the user reads, and the debugger
# side reads none of their forms.
from contextlib import contextmanager

import gdb

# The settings and the debugger side's values, in one order.
OWN = (("language", "auto"), ("input-radix", 10), ("output-radix", 10))
OWN_VALUES = tuple(value for _, value in OWN)


def current():
    """gdb's values of the settings, in OWN's order."""
    return tuple(gdb.parameter(name) for name, _ in OWN)


def setting_line(name, value):
    """The gdb line that sets `name` to `value`. A radix is written with a
    trailing dot, gdb's decimal whatever the input radix is."""
    if name == "language":
        return "set language " + value
    return "set %s %d." % (name, value)


def apply(values):
    """Sets gdb's settings to `values` (OWN's order) where they differ."""
    for (name, _), value, now in zip(OWN, values, current()):
        if value != now:
            gdb.execute(setting_line(name, value), to_string=True)


class Settings:
    """Whose settings gdb has: the user's outside the host's entries, the
    debugger side's inside (own), the user's again for a user's line
    (users)."""

    def __init__(self):
        # How deep the host's entries are nested.
        self.depth = 0
        # The user's values while the debugger side's apply; None when they
        # are the debugger side's own.
        self.user = None

    @contextmanager
    def own(self):
        if self.depth == 0:
            values = current()
            self.user = values if values != OWN_VALUES else None
            if self.user is not None:
                apply(OWN_VALUES)
        self.depth += 1
        try:
            yield
        finally:
            self.depth -= 1
            if self.depth == 0 and self.user is not None:
                user, self.user = self.user, None
                apply(user)

    @contextmanager
    def users(self):
        if self.depth == 0:
            yield
            return
        if self.user is not None:
            apply(self.user)
        try:
            yield
        finally:
            values = current()
            self.user = values if values != OWN_VALUES else None
            if self.user is not None:
                apply(OWN_VALUES)


SETTINGS = Settings()
