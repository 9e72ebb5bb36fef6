// The document framework's loader level (see Loader.h).
#include "document/tk/Loader.h"

#include "document/tcl/DocumentCommands.h"
#include "utl/Exception.h"

namespace _jyx_telva_document {
namespace tk {

Loader::~Loader() {}

void Loader::postLoad() {
    _jyx_telva_tcl::ui::loader::Loader::postLoad();
    if (tcl::createCommands() != 0) {
        _jyx_telva_utl::Exception::throwException("Could not create Document Tcl commands");
    }
}

}  // namespace tk
}  // namespace _jyx_telva_document
