# The SystemC process the program runs (gdb_current_process), read through
# the simulation context.
import gdb

from .elf import C_STRING_LIMIT, read_word


def base_offset(kind, base):
    """The offset of the non-virtual base class named base in the class
    kind (0 for the class itself); StopIteration when it has none."""
    kind = kind.strip_typedefs()
    if str(kind) == base:
        return 0
    for field in kind.fields():
        if field.is_base_class and not field.artificial:
            try:
                return field.bitpos // 8 + base_offset(field.type, base)
            except StopIteration:
                continue
    raise StopIteration


# Where current_process reads the name, worked out once for the running
# program (forgotten with its symbol files, and when a program starts or
# ends): the simulation context
# pointer's address and size, the process handle's offset in the context,
# the name string's offset in the process, its pointer's and length's
# offsets in the string and their sizes. None: not worked out yet; False:
# the program's debug information does not give it.
PROCESS_LAYOUT = None


def forget_process_layout(event=None):
    global PROCESS_LAYOUT
    PROCESS_LAYOUT = None


def field_offset(kind, name):
    """The byte offset and type of the field name of the struct kind."""
    field = next(f for f in kind.strip_typedefs().fields() if f.name == name)
    return field.bitpos // 8, field.type


def process_layout():
    """The layout above from the program's debug information; False when it
    does not describe it."""
    try:
        context = gdb.parse_and_eval("&'sc_core::sc_curr_simcontext'")
        simcontext = context.type.target().strip_typedefs().target()
        info, info_type = field_offset(simcontext, "m_curr_proc_info")
        handle, handle_type = field_offset(info_type, "process_handle")
        base = base_offset(handle_type.strip_typedefs().target(), "sc_core::sc_object")
        name, string_type = field_offset(gdb.lookup_type("sc_core::sc_object"), "m_name")
        hider, hider_type = field_offset(string_type, "_M_dataplus")
        pointer, pointer_type = field_offset(hider_type, "_M_p")
        length, length_type = field_offset(string_type, "_M_string_length")
        return (int(context), context.type.target().sizeof, info + handle,
                handle_type.sizeof, base + name, hider + pointer, pointer_type.sizeof, length,
                length_type.sizeof)
    except (gdb.error, RuntimeError, StopIteration):
        return False


def name_of(process):
    """The SystemC name of the process object at `process`, read with the
    layout (known: read_process_name worked it out) at its offsets."""
    (_, _, _, _, name_at, pointer_at, pointer_size, length_at, length_size) = PROCESS_LAYOUT
    name = process + name_at
    length = min(read_word(name + length_at, length_size), C_STRING_LIMIT)
    text = read_word(name + pointer_at, pointer_size)
    data = gdb.selected_inferior().read_memory(text, length).tobytes() if length else b""
    return data.decode("utf-8")


def process_name(process):
    """The SystemC name of the process object at `process`, without gdb's
    look for its dynamic type; None when the layout is not known."""
    global PROCESS_LAYOUT
    if PROCESS_LAYOUT is None:
        PROCESS_LAYOUT = process_layout()
    if not PROCESS_LAYOUT:
        return None
    return name_of(process)


def read_process_name():
    """current_process's answer read with the layout, without evaluating an
    expression; None when the layout is not known."""
    global PROCESS_LAYOUT
    if PROCESS_LAYOUT is None:
        PROCESS_LAYOUT = process_layout()
    if not PROCESS_LAYOUT:
        return None
    context_at, context_size, handle_at, handle_size = PROCESS_LAYOUT[:4]
    context = read_word(context_at, context_size)
    if context == 0:
        return ""
    handle = read_word(context + handle_at, handle_size)
    if handle == 0:
        return ""
    text = name_of(handle)
    return "" if text.startswith("telva_v2_") else text


def current_process():
    """The SystemC name of the process the program runs, read through the
    simulation context (its class from the program's debug information);
    empty when there is none."""
    # At every stop the idle report asks: read with the layout worked out
    # once; an expression evaluated each time costs more than the stop's
    # other reads. Whatever that read cannot do (an unreadable context, a
    # name gdb's charset would refuse) the evaluation below answers.
    try:
        name = read_process_name()
        if name is not None:
            return name
    except (gdb.error, RuntimeError, ValueError):
        pass
    context = None
    for expression in ("sc_core::sc_curr_simcontext",
                       "*(sc_core::sc_simcontext**)&'sc_core::sc_curr_simcontext'"):
        try:
            context = gdb.parse_and_eval(expression)
            break
        except gdb.error:
            continue
    try:
        if context is None or int(context) == 0:
            return ""
        handle = context.dereference()["m_curr_proc_info"]["process_handle"]
        if int(handle) == 0:
            return ""
        # The name is read at its offset in sc_object: dereferencing the
        # process itself has gdb look for its dynamic type, which the
        # library's minimal symbols do not give ("RTTI symbol not found").
        offset = base_offset(handle.type.target(), "sc_core::sc_object")
        sc_object = gdb.lookup_type("sc_core::sc_object")
        member = next(f for f in sc_object.fields() if f.name == "m_name")
        address = int(handle) + offset + member.bitpos // 8
        name = gdb.Value(address).cast(member.type.pointer()).dereference()
        length = min(int(name["_M_string_length"]), C_STRING_LIMIT)
        text = name["_M_dataplus"]["_M_p"].string(length=length)
        # The run-time's own processes (its event watches) are none of the
        # design's.
        return "" if text.startswith("telva_v2_") else text
    except (gdb.error, RuntimeError, StopIteration):
        return ""
