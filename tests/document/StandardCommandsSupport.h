// What the standard-command tests share (StandardCommandsTest.cc and the
// document test entry's built documents): the registration of the standard
// commands in a document under construction.
#ifndef TESTS_DOCUMENT_STANDARDCOMMANDSSUPPORT_H
#define TESTS_DOCUMENT_STANDARDCOMMANDSSUPPORT_H

#include "document/tcl/DocumentBuilder.h"
#include "document/tcl/StandardCommands.h"

namespace document_test {

// Registers ReadDocumentCommand, ReadDocumentDialog, WriteDocumentCommand,
// HelpCommand, RaiseCommand, HideWindowCommand and DestroyCommand, each under
// its class name.
inline void addStandardCommands(_jyx_telva_document::tcl::DocumentBuilder& builder) {
    using namespace _jyx_telva_document::tcl;
    builder.addTclCommand(ReadDocumentCommand::singleton(), ReadDocumentCommand::ID,
                          "ReadDocumentCommand");
    builder.addTclCommand(ReadDocumentDialog::singleton(), ReadDocumentDialog::ID,
                          "ReadDocumentDialog");
    builder.addTclCommand(WriteDocumentCommand::singleton(), WriteDocumentCommand::ID,
                          "WriteDocumentCommand");
    builder.addTclCommand(HelpCommand::singleton(), HelpCommand::ID, "HelpCommand");
    builder.addTclCommand(RaiseCommand::singleton(), RaiseCommand::ID, "RaiseCommand");
    builder.addTclCommand(HideWindowCommand::singleton(), HideWindowCommand::ID,
                          "HideWindowCommand");
    builder.addTclCommand(DestroyCommand::singleton(), DestroyCommand::ID, "DestroyCommand");
}

}  // namespace document_test

#endif  // TESTS_DOCUMENT_STANDARDCOMMANDSSUPPORT_H
