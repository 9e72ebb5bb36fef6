// What the two files of the document test entry share: the interface
// identifiers by name, the reading of command words, and the registration of
// the model and link test commands (ModelCommands.cc).
#ifndef TESTS_DOCUMENT_ENTRY_ENTRY_H
#define TESTS_DOCUMENT_ENTRY_ENTRY_H

#include <string>

#include "document/Document.h"
#include "document/tcl/VariableModels.h"
#include "object/InterfaceID.h"
#include "tcl/TclObject.h"

namespace document_entry {

// One interface identifier per name (and per document type name), for the
// process; every one names a variable model class.
const _jyx_telva_object::ModelID<_jyx_telva_document::tcl::BasicModel>& interfaceNamed(
    const std::string& name);
// The document whose identifier is word `index`; throws when there is none.
_jyx_telva_document::Document* documentArgument(const _jyx_telva_tcl::utl::TclObject& arguments,
                                                int index);
// Word `index` as text.
std::string word(const _jyx_telva_tcl::utl::TclObject& arguments, int index);

// Keeps `document` alive until test::release drops it.
void keepDocument(_jyx_telva_document::Document* document);

// Registers test::build, test::busyDelay and test::busyState
// (BuilderCommands.cc).
void createBuilderTestCommands();

// Registers the test::model, test::list, test::array, test::compound,
// test::set, test::store, test::listen and test::addEnabledCommand commands
// (ModelCommands.cc).
void createModelTestCommands();

}  // namespace document_entry

#endif  // TESTS_DOCUMENT_ENTRY_ENTRY_H
