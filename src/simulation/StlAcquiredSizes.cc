// The kept container sizes (see StlAcquiredSizes.h).
#include "simulation/StlAcquiredSizes.h"

#include "document/Document.h"
#include "document/tcl/StorableModels.h"
#include "simulation/SimulationSession.h"
#include "systemc/Introspection.h"
#include "systemc/containers/StlRootHandle.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::utl::TclObject;
using systemc::Handle;
using systemc::StlRootHandleBase;

// Takes a snapshot of the stored pairs, resolves each descriptor through the introspection, has
// the container's root prepare for the size, and at the end writes the surviving pairs back. When
// the list or the introspection is missing it returns early and the stored list stays as it was.
void restoreStlSizesForAcquire(SimulationSession* session) {
    Document* document = SimulationSession::getDocument(session);
    systemc::Introspection* introspection =
        session != nullptr ? session->getIntrospection() : nullptr;
    auto* sizes =
        document != nullptr ? document->getModel(Interfaces::StlAcquiredSizeList) : nullptr;
    if (sizes == nullptr || introspection == nullptr) return;
    const TclObject pairs = sizes->serialize();
    TclObject kept;
    kept.makeEmptyList();
    for (int i = 0; i < pairs.getElementCount(); ++i) {
        const TclObject pair = pairs.getElement(i);
        const long long size = pair.getElement(1).getLongLong(0);
        // Zero and negative sizes are dropped here, so the cast to unsigned long below cannot turn
        // -1 into a huge size.
        if (size <= 0) continue;
        const Handle* handle = introspection->getHandle(nullptr, pair.getElement(0));
        if (handle == nullptr || handle->hasPartialRange()) continue;
        const StlRootHandleBase* root = handle->getStlRoot();
        if (root == nullptr) continue;
        root->prepareForSize(static_cast<unsigned long>(size));
        TclObject current;
        current.makeEmptyList();
        current << handle->getDescriptor() << size;
        kept << current;
    }
    // Replaces the whole list, so a pair skipped above is not tried again on the next call.
    sizes->restore(kept);
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
