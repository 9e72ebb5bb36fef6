# What gdb knows, as Tcl values: the stopped thread's stack (gdb_stack) and
# the user's breakpoints (gdb_breakpoint_records).
import re

import gdb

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


def stack():
    """[tid, level, frames] of the selected thread; [0, -1, []] when there
    is no stopped one. The frames are those of the process the user looks
    at (view.py); for a process without a stack, one frame whose function
    is the text that says so, at address 0."""
    thread = gdb.selected_thread()
    if thread is None or not thread.is_valid() or TARGET.running():
        return [0, -1, []]
    tid = thread.ptid[1] or thread.ptid[0]
    return view.viewed(lambda: frames_of(tid),
                       lambda kind: [tid, 0, [[tid, "0x0", view.VIEW.no_stack_text(kind), "", 0]]])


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


def frames_of(tid):
    """[tid, level, frames] of gdb's stack as it stands."""
    frames = []
    try:
        frame = gdb.newest_frame()
        level = gdb.selected_frame().level()
        inner = None
        while frame is not None and len(frames) < MAX_FRAMES:
            frames.append([tid, *DESCRIPTIONS.describe(frame, inner)])
            inner = frame.type()
            frame = frame.older()
    except gdb.error:
        if not frames:
            return [tid, -1, []]
        level = 0
    return [tid, level, frames]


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
