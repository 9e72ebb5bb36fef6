# The debugger side's Python package (v2home/tcl/gdb/telva_host) has no
# import circle: every `from . import X`, `from .X import ...` and
# `import telva_host.X` of a module, at its top or inside a function, is an
# arrow, and no module reaches itself along them. Run with plain python3:
#
#   python3 host_imports.py PACKAGE_DIR
#
# Prints each circle found and ends with status 1; status 0 when there is
# none.
import ast
import os
import sys


def arrows(package):
    """{module: set of modules of the package it imports}."""
    modules = {name[:-3] for name in os.listdir(package) if name.endswith(".py")}
    found = {}
    for module in modules:
        with open(os.path.join(package, module + ".py"), encoding="utf-8") as f:
            tree = ast.parse(f.read(), module)
        targets = set()
        for node in ast.walk(tree):
            if isinstance(node, ast.ImportFrom) and node.level == 1:
                if node.module:
                    targets.add(node.module.split(".")[0])
                else:
                    targets.update(alias.name for alias in node.names)
            elif isinstance(node, ast.Import):
                for alias in node.names:
                    parts = alias.name.split(".")
                    if parts[0] == "telva_host" and len(parts) > 1:
                        targets.add(parts[1])
        found[module] = {t for t in targets if t in modules and t != "__init__"}
    return found


def circles(graph):
    """Each circle once, as a list of modules from its least one."""
    seen = set()
    result = []

    def walk(start, module, path):
        for target in sorted(graph.get(module, ())):
            if target == start:
                circle = tuple(path)
                least = circle.index(min(circle))
                key = circle[least:] + circle[:least]
                if key not in seen:
                    seen.add(key)
                    result.append(list(key))
            elif target not in path and target > start:
                walk(start, target, path + [target])

    for start in sorted(graph):
        walk(start, start, [start])
    return result


def main():
    package = sys.argv[1]
    found = circles(arrows(package))
    for circle in found:
        print("import circle: " + " -> ".join(circle + [circle[0]]))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
