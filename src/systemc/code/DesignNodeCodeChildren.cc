// The children design nodes get from the types of their objects (the
// design-node handles are in systemc/DesignNodeHandle.h; the creation is
// CodeChildren's), and the design root's global variables.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "lambda/LambdaKinds.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/code/CodeChildren.h"
#include "systemc/code/CodeHandles.h"
#include "types/LambdaAndType.h"
#include "types/SourceIterators.h"
#include "types/TypesDataByDirectory.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_object::ConstObjRef;

void DesignNodeHandle::createBaseClassChildren() const {
    CodeChildren::createBaseClassChildren(this, getAccessPath());
}

void DesignNodeHandle::createFieldChildren() const {
    struct Names : _jyx_telva_utl::OutIterator<String> {
        std::set<std::string> names;
        void push(String name) override {
            if (!name.isNull()) names.insert(name.c_str());
        }
    } excluded;
    getDesignNodeChildrenFields(excluded);
    CodeChildren::createFieldChildren(this, getAccessPath(), excluded.names);
    CodeChildren::createDerefChild(this, getAccessPath());
}

void DesignNodeHandle::createMethodChildren() const {
    CodeChildren::createMethodChildren(this, getAccessPath());
}

namespace {

// The run-time library's globals (target/runtime/, linked into the program)
// are none of the user's: those of its own names (telva_v2_..., the
// _jyx_telva_v2 namespace) and those its sources declare, which lie in its
// parts, the folders control/, design/, recording/ and trace/ (its units,
// target/runtime/CMakeLists.txt; check/ holds programs that test it) of
// the folder above the file that declares its state block. The debugger
// side leaves the library's frames out of the stack by the same rule
// (v2home/tcl/gdb/telva_host/state.py).
class RuntimeGlobals {
  public:
    explicit RuntimeGlobals(types::TypesData* data) {
        const String file =
            types::VariablePointer(data, String("telva_v2_control_state")).getFileName();
        if (file.isNull()) return;
        std::string root = file.c_str();
        for (int up = 0; up < 2 && !root.empty(); ++up) {
            const size_t slash = root.rfind('/');
            root = slash == std::string::npos ? std::string() : root.substr(0, slash);
        }
        if (root.empty()) return;
        for (const char* part : {"control", "design", "recording", "trace"})
            folders.push_back(root + "/" + part + "/");
    }

    bool holds(const types::VariablePointer& variable) const {
        const String name = variable.getVariableDemangledName();
        if (!name.isNull() && (std::strncmp(name.c_str(), "telva_v2_", 9) == 0 ||
                               std::strncmp(name.c_str(), "_jyx_telva_v2::", 15) == 0))
            return true;
        const String file = variable.getFileName();
        if (file.isNull()) return false;
        for (const std::string& folder : folders)
            if (std::strncmp(file.c_str(), folder.c_str(), folder.size()) == 0) return true;
        return false;
    }

  private:
    std::vector<std::string> folders;
};

}  // namespace

void DesignRootHandle::createGlobalVariableChildren() const {
    types::TypesData* data = getTypesData();
    if (getAccessPath() == nullptr || data == nullptr) return;
    const types::TypesDataByDirectory& index = data->getTypesDataByDirectory();
    const RuntimeGlobals runtime(data);
    for (types::AllSourceVariablesIterator v(data, index); !v.atEnd(); ++v) {
        types::VariablePointer variable = v.getVariablePointer();
        _jyx_telva_utl::ByteBlock location = variable.getVariableLocationExpr();
        if (!variable.isVariableGlobal() || location.isNull() || runtime.holds(variable)) continue;
        ConstObjRef<types::LambdaAndType> path(new types::LambdaAndType(
            new lambda::DwarfExprLambda(nullptr, location), variable.getVariableTypePointer()));
        addAFSChild(new GlobalVariableHandle(this, path, variable));
    }
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
