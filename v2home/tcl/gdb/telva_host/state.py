# What gdb knows, as Tcl values: the stopped thread's stack (gdb_stack) and
# the user's breakpoints (gdb_breakpoint_records).
#
# The stack is the program's without the run-time library's frames (its
# stop, its hooks of SystemC's scheduler, its replacements of a few of
# SystemC's functions): gdb's frame filter "telva-runtime" leaves them out of
# gdb's own backtraces, and gdb_stack out of the stack it answers, so that
# the console's `bt` and the windows show the same frames (`bt -no-filters`
# shows every frame). gdb_stack numbers the frames it shows from 0; gdb's
# backtrace keeps gdb's own numbers, which `frame N` takes (gdb_stack level
# turns the one into the other).
import os
import re

import gdb
from gdb.FrameDecorator import FrameDecorator

from .target import TARGET
from . import view

MAX_FRAMES = 10000
BREAKPOINT_TYPES = {
    gdb.BP_BREAKPOINT: "breakpoint",
    gdb.BP_HARDWARE_BREAKPOINT: "hw breakpoint",
    gdb.BP_WATCHPOINT: "watchpoint",
    gdb.BP_HARDWARE_WATCHPOINT: "hw watchpoint",
    gdb.BP_READ_WATCHPOINT: "read watchpoint",
    gdb.BP_ACCESS_WATCHPOINT: "acc watchpoint",
}
LINE_SPEC = re.compile(r"^(.*:)?\d+$|^-line\b|^-source\b|^\*")


def stack(entry=False):
    """[tid, level, frames] of the selected thread; [0, -1, []] when there
    is no stopped one. The frames are those of the process the user looks
    at (view.py) without the run-time's (RUNTIME), the level the shown
    frame gdb has selected (the next outer one shown for a frame of the
    run-time's); for a process without a stack, one frame whose function
    is the text that says so, at address 0. With `entry`, at a stop before
    the process that runs entered its function (a method, or a thread's
    first run: view.entry_frame), that function is the first frame, at
    address 0 (gdb has no frame of it yet), as the console's report of the
    stop shows it."""
    thread = gdb.selected_thread()
    if thread is None or not thread.is_valid() or TARGET.running():
        SHOWN.levels = []
        return [0, -1, []]
    tid = thread.ptid[1] or thread.ptid[0]

    def without_stack(kind):
        SHOWN.levels = [None]
        return [tid, 0, [[tid, "0x0", view.VIEW.no_stack_text(kind), "", 0]]]

    answer = view.viewed(lambda: frames_of(tid), without_stack)
    if entry and view.VIEW.address == 0:
        place = view.entry_frame()
        if place:
            answer = [tid, 0, [[tid, "0x0", *place]] + answer[2]]
            SHOWN.levels = [None] + SHOWN.levels
    return answer


class ShownLevels:
    """gdb's levels of the frames gdb_stack answered last, in its order
    (None for a frame gdb has none of: the function a process is about to
    enter, the text of a process without a stack)."""

    def __init__(self):
        self.levels = []

    def level(self, index):
        """gdb's level of the frame shown at `index`; for one gdb has none
        of, the next shown frame's that it has. ValueError when there is no
        such frame."""
        if index < 0 or index >= len(self.levels):
            raise ValueError("There is no frame %d: the stack shows %d." %
                             (index, len(self.levels)))
        for level in self.levels[index:]:
            if level is not None:
                return level
        raise ValueError("The frame %d is none of gdb's." % index)


SHOWN = ShownLevels()


def select_shown():
    """At a stop, gdb's selected frame is the innermost shown one: the
    innermost frames of the run-time's are passed over. Nothing when gdb's
    selection lies elsewhere already, or there is no stack."""
    try:
        frame = gdb.newest_frame()
        if gdb.selected_frame() != frame:
            return
        depth = 0
        while frame is not None and depth < MAX_FRAMES and RUNTIME.holds(frame, None):
            frame = frame.older()
            depth += 1
        if frame is not None and depth > 0:
            frame.select()
    except gdb.error:
        pass


class FrameDescriptions:
    """A frame's function, file and line, kept by the frame's address: a
    stop's outer frames are mostly the last stop's, and their lookups cost
    as much as their unwinding. Only an ordinary frame called by an
    ordinary frame is kept: its description follows from its address
    alone (the line is the call's, looked up just before the return
    address). The innermost frame, inlined ones and those around them
    depend on more (where gdb stopped in an inlined call) and are looked
    up each time. Forgotten when the program's symbols change."""

    def __init__(self):
        self.known = {}

    def forget(self, *event):
        self.known = {}

    def describe(self, frame, inner):
        keep = inner == gdb.NORMAL_FRAME and frame.type() == gdb.NORMAL_FRAME
        pc = frame.pc()
        if keep and pc in self.known:
            return self.known[pc]
        sal = frame.find_sal()
        description = ("0x%x" % pc, frame.name() or "??",
                       sal.symtab.fullname() if sal.symtab is not None else "", sal.line)
        if keep:
            self.known[pc] = description
        return description


DESCRIPTIONS = FrameDescriptions()


class RuntimeFrames:
    """Which frames run the run-time library's code: a function of its own
    names (telva_v2_..., the _jyx_telva_v2 namespace), or one whose source
    lies in its parts, as its replacements of SystemC's functions do
    (sc_core::sc_start, sc_core::wait: SystemC's names). The library's
    parts are the folders control/, design/, recording/ and trace/ (its
    units, target/runtime/CMakeLists.txt; check/ holds programs that test
    it) of the folder above the file of its stop function, worked out once
    until the program's symbols change; without that function (a program
    without the library) only the names tell. The design root's global
    variables leave the library's out by the same rule
    (src/systemc/code/DesignNodeCodeChildren.cc)."""

    NAMES = ("telva_v2_", "_jyx_telva_v2::")
    PARTS = ("control", "design", "recording", "trace")

    def __init__(self):
        self.folders = None

    def forget(self, *event):
        self.folders = None

    def source_folders(self):
        if self.folders is None:
            self.folders = ()
            try:
                symbol = gdb.lookup_global_symbol("telva_v2_control_stop")
                if symbol is not None and symbol.symtab is not None:
                    root = os.path.dirname(os.path.dirname(symbol.symtab.fullname()))
                    if root not in ("", os.sep):
                        self.folders = tuple(os.path.join(root, part) + os.sep
                                             for part in self.PARTS)
            except (gdb.error, RuntimeError):
                self.folders = ()
        return self.folders

    def holds(self, frame, inner):
        """Whether `frame` (called by a frame of type `inner`, None for the
        innermost) is one of the library's."""
        _, name, file, _ = DESCRIPTIONS.describe(frame, inner)
        if name.startswith(self.NAMES):
            return True
        folders = self.source_folders()
        return bool(folders) and file.startswith(folders)


RUNTIME = RuntimeFrames()


class NamedFrame(FrameDecorator):
    """A frame as gdb's own backtrace names its function (without the
    parameter list that the decorator's default, the function symbol's
    name, carries; "??" for none)."""

    def function(self):
        frame = self.inferior_frame()
        if frame.type() in (gdb.DUMMY_FRAME, gdb.SIGTRAMP_FRAME):
            return super().function()
        return frame.name() or "??"


class RuntimeFrameFilter:
    """gdb's frame filter that leaves the run-time's frames out of its
    backtraces ("info frame-filter" lists it; "bt -no-filters" shows every
    frame)."""

    def __init__(self):
        self.name = "telva-runtime"
        self.priority = 100
        self.enabled = True

    def filter(self, frames):
        inner = None
        for decorator in frames:
            frame = decorator.inferior_frame()
            runtime = RUNTIME.holds(frame, inner)
            inner = frame.type()
            if not runtime:
                yield NamedFrame(decorator)


gdb.frame_filters["telva-runtime"] = RuntimeFrameFilter()


def frames_of(tid):
    """[tid, level, frames] of gdb's stack as it stands, without the
    run-time's frames (SHOWN keeps gdb's levels of those answered)."""
    frames = []
    levels = []
    level = -1
    try:
        frame = gdb.newest_frame()
        selected = gdb.selected_frame().level()
        inner = None
        depth = 0
        while frame is not None and depth < MAX_FRAMES:
            if not RUNTIME.holds(frame, inner):
                if level < 0 and depth >= selected:
                    level = len(frames)
                frames.append([tid, *DESCRIPTIONS.describe(frame, inner)])
                levels.append(depth)
            inner = frame.type()
            frame = frame.older()
            depth += 1
    except gdb.error:
        if not frames:
            SHOWN.levels = []
            return [tid, -1, []]
    SHOWN.levels = levels
    if not frames:
        return [tid, -1, []]
    return [tid, max(level, 0), frames]


def function_name(address):
    """The name of the function at address, as gdb prints it; None when it
    has no debug information there."""
    try:
        block = gdb.block_for_pc(address)
    except RuntimeError:
        return None
    while block is not None and block.function is None:
        block = block.superblock
    return block.function.print_name if block is not None else None


def breakpoint_records():
    """gdb's user breakpoints as records (positions: tcl/gdb/breakpoints.tcl)."""
    records = []
    for breakpoint in gdb.breakpoints():
        if breakpoint.number <= 0 or not breakpoint.visible:
            continue
        file, function, line, address = "", "", 0, ""
        locations = getattr(breakpoint, "locations", [])
        if locations:
            first = locations[0]
            file = first.fullname or ""
            function = function_name(first.address) or first.function or ""
            line = first.source[1] if first.source else 0
            address = "0x%x" % first.address
        specification = breakpoint.location or breakpoint.expression or ""
        if specification and not LINE_SPEC.match(specification):
            second = specification
        else:
            second = "%s:%d" % (file, line) if file else ""
        records.append([breakpoint.number, file, function, line, address,
                        BREAKPOINT_TYPES.get(breakpoint.type, "catchpoint"),
                        1 if breakpoint.enabled else 0, breakpoint.hit_count,
                        breakpoint.condition or "", 1 if breakpoint.temporary else 0,
                        breakpoint.ignore_count,
                        breakpoint.thread if breakpoint.thread is not None else -1,
                        1 if breakpoint.pending else 0, specification, second, -1])
    return records
