// The document framework's level of the loader chain (loader/Initializer.h):
// after every level below it (Tcl, [incr Tcl], Tk, the
// widget packages and BLT) it registers the ::Document:: Tcl commands
// (tcl/DocumentCommands.h). The application's own level derives from it.
#ifndef DOCUMENT_TK_LOADER_H
#define DOCUMENT_TK_LOADER_H

#include "loader/UiLoader.h"

namespace _jyx_telva_document {
namespace tk {

class Loader : public _jyx_telva_tcl::ui::loader::Loader {
  public:
    ~Loader() override;
    // The base levels' postLoad, then createCommands; a failure of the
    // registration throws "Could not create Document Tcl commands".
    void postLoad() override;
};

}  // namespace tk
}  // namespace _jyx_telva_document

#endif  // DOCUMENT_TK_LOADER_H
