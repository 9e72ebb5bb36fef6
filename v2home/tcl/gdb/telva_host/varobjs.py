# Variable objects (gdb_varobj): the expressions the program asked for and
# the children it fetched, reported when their values change.
import gdb

# The formats of variable objects by their names; others print naturally.
FORMATS = {"hexadecimal": "x", "decimal": "d", "octal": "o", "binary": "t"}
MAX_CHILDREN = 1000
MAX_TEXT = 4096


class VarObjNode:
    def __init__(self, name, root, path, expression, fmt):
        self.name = name
        self.root = root          # the root's name
        self.path = path          # the components from the root
        self.expression = expression
        self.format = fmt
        self.last = None          # the key of the record last reported
        self.children = []        # names of the fetched children


class VarObjects:
    """The variable objects the program asked for: roots (expressions
    evaluated in the selected frame) and the children the program fetched.
    A record (src/gdb/VarObj.h reads it) is {NAME EXPRESSION FORMAT VALUE
    {OK ERROR} HASCHILDREN CHILDCOUNT ADDRESS TYPE}: the value's text in
    FORMAT ("natural", "hexadecimal", "decimal", "octal" or "binary"), 1
    and empty or 0 and why it cannot be read, whether it has children and how many (arrays and
    structures, the target of a pointer "*"; at most 1000), its address (0
    when it has none) and its type. A child's name is its parent's, ".",
    and its component: a field's name, a base class's type, an index, or
    "*"."""

    def __init__(self):
        self.nodes = {}
        self.roots = []

    def create(self, name, expression, fmt):
        self.delete([name])
        self.nodes[name] = VarObjNode(name, name, [], expression, fmt)
        self.roots.append(name)

    def delete(self, names):
        for name in names:
            for known in [n for n in self.nodes if n == name or n.startswith(name + ".")]:
                del self.nodes[known]
            if name in self.roots:
                self.roots.remove(name)

    def value(self, node):
        root = self.nodes[node.root]
        value = gdb.parse_and_eval(root.expression)
        for component in node.path:
            value = self.child_value(value, component)
        return value

    @staticmethod
    def target(value):
        kind = value.type.strip_typedefs().code
        if kind in (gdb.TYPE_CODE_REF, gdb.TYPE_CODE_RVALUE_REF):
            return value.referenced_value()
        return value

    def children_of(self, value):
        """[(component, field or index or None)] of a value."""
        value = self.target(value)
        kind = value.type.strip_typedefs()
        if kind.code in (gdb.TYPE_CODE_STRUCT, gdb.TYPE_CODE_UNION):
            children = []
            for index, field in enumerate(kind.fields()):
                if field.artificial or not hasattr(field, "bitpos"):
                    continue  # virtual-table pointers, static members
                if field.is_base_class:
                    component = str(field.type)
                else:
                    component = field.name or "<anonymous %d>" % index
                children.append((component, field))
                if len(children) >= MAX_CHILDREN:
                    break
            return children
        if kind.code == gdb.TYPE_CODE_ARRAY:
            low, high = kind.range()
            return [(str(i), i) for i in range(low, min(high + 1, low + MAX_CHILDREN))]
        if kind.code == gdb.TYPE_CODE_PTR:
            pointed = kind.target().strip_typedefs()
            if pointed.code not in (gdb.TYPE_CODE_VOID, gdb.TYPE_CODE_FUNC):
                return [("*", None)]
        return []

    def child_value(self, value, component):
        value = self.target(value)
        for name, key in self.children_of(value):
            if name == component:
                if key is None:
                    return value.dereference()
                return value[key]
        raise gdb.error("No component %s" % component)

    def record(self, node):
        try:
            value = self.value(node)
            fmt = FORMATS.get(node.format, "")
            text = value.format_string(format=fmt) if fmt else value.format_string()
            if len(text) > MAX_TEXT:
                text = text[:MAX_TEXT] + "..."
            children = self.children_of(value)
            address = int(value.address) if value.address is not None else 0
            return [node.name, node.expression, node.format, text, [1, ""],
                    1 if children else 0, len(children), address, str(value.type)]
        except (gdb.error, RuntimeError) as e:
            return [node.name, node.expression, node.format, "", [0, str(e)], 0, 0, 0, ""]

    @staticmethod
    def key(record):
        return (record[3], tuple(record[4]), record[8])

    def children(self, name):
        node = self.nodes.get(name)
        if node is None:
            raise gdb.error("No variable object %s" % name)
        for old in node.children:
            self.delete([old])
        node.children = []
        records = []
        try:
            components = [component for component, _ in self.children_of(self.value(node))]
        except (gdb.error, RuntimeError):
            components = []
        for component in components:
            child = VarObjNode(name + "." + component, node.root, node.path + [component],
                               component, node.format)
            self.nodes[child.name] = child
            node.children.append(child.name)
            record = self.record(child)
            child.last = self.key(record)
            records.append(record)
        return records

    def updates(self):
        """[[NAME REPLY] ...]: per root whose value changed since the last
        report, "-1" when it cannot be read now (once), else the records of
        the nodes that changed (the root's alone when it changed: the
        program fetches its children again)."""
        result = []
        for name in list(self.roots):
            root = self.nodes[name]
            record = self.record(root)
            if record[4][0] == 0:
                if root.last != "-1":
                    root.last = "-1"
                    self.drop_children(root)
                    result.append([name, -1])
                continue
            key = self.key(record)
            if key != root.last:
                root.last = key
                self.drop_children(root)
                result.append([name, [record]])
                continue
            changed = []
            waiting = list(root.children)
            while waiting:
                node = self.nodes.get(waiting.pop(0))
                if node is None:
                    continue
                record = self.record(node)
                key = self.key(record)
                if key != node.last:
                    node.last = key
                    self.drop_children(node)
                    changed.append(record)
                else:
                    waiting.extend(node.children)
            if changed:
                result.append([name, changed])
        return result

    def drop_children(self, node):
        for child in node.children:
            self.delete([child])
        node.children = []


VAROBJS = VarObjects()
