// The children design nodes get from the types of their objects (the
// design-node handles are in systemc/DesignNodeHandle.h; the creation is
// CodeChildren's), and the design root's global variables.
#include <set>
#include <string>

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

void DesignRootHandle::createGlobalVariableChildren() const {
    types::TypesData* data = getTypesData();
    if (getAccessPath() == nullptr || data == nullptr) return;
    const types::TypesDataByDirectory& index = data->getTypesDataByDirectory();
    for (types::AllSourceVariablesIterator v(data, index); !v.atEnd(); ++v) {
        types::VariablePointer variable = v.getVariablePointer();
        _jyx_telva_utl::ByteBlock location = variable.getVariableLocationExpr();
        if (!variable.isVariableGlobal() || location.isNull()) continue;
        ConstObjRef<types::LambdaAndType> path(new types::LambdaAndType(
            new lambda::DwarfExprLambda(nullptr, location), variable.getVariableTypePointer()));
        addAFSChild(new GlobalVariableHandle(this, path, variable));
    }
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
