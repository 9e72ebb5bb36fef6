// The vocabulary of the library tree: the identifiers of its 28 options and
// the two descriptions of a file folder.
//
// The options are variables of a tree's filtering document
// (ui/filtering/FilteringBuilder.h makes them with their defaults); their
// identifiers are declared once, by filtering::Interfaces, and this class
// names the same identifiers through its bases, so that library rows read
// LibraryViewShowModels and the filtering document creates the variable of
// that very identifier. Each pair below is (show option, folder option):
//
//   LibraryViewShowHeaderFiles          libraries' header files
//   LibraryViewShowSourceFiles          libraries' source files
//   LibraryViewShowDocumentationFiles   libraries' documentation
//   ModelViewShowHeaderFiles            model units' header files
//   ModelViewShowSourceFiles            model units' source files
//   ModelViewShowDocumentationFiles     model units' documentation
//   LibraryViewShowModels               model units (".mb")
//   LibraryViewShowModelInterfaces      model interface units (".mifc")
//   LibraryViewShowSchematics           block-diagram units
//   ModelViewShowPorts                  ports
//   ModelViewShowSymbols                graphical symbols
//   ModelViewShowLearning               learning reports
//   ModelViewShowSimulationDirectories  HDL simulation directories
//   ModelViewShowRTLPower               RTL power files
//
// each followed by its "Folder" twin (LibraryViewShowModelsFolder, ...).
//
// Main thread only.
#ifndef UI_LIBRARY_LIBRARYINTERFACES_H
#define UI_LIBRARY_LIBRARYINTERFACES_H

#include "ui/filtering/FilteringInterfaces.h"
#include "ui/tree/TreeInterfaces.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace library {

// Whose files a file folder lists.
enum FileDescription {
    MODEL_FILES = 0,    // the files of a model unit
    LIBRARY_FILES = 1,  // the files lying in a library
};

// Only static members. Both bases derive from project::Interfaces; as
// nothing here has state, the repeated base costs nothing and every static
// name is found once.
class Interfaces : public tree::Interfaces, public filtering::Interfaces {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef filtering::Interfaces::BooleanVariableModel BooleanVariableModel;
    typedef filtering::Interfaces::InterfaceID InterfaceID;

    // Whether the option `id` of `document` is on: false without a
    // document, without such a model, or for a model that is no boolean.
    static bool isOptionOn(Document* document, const InterfaceID& id);
};

}  // namespace library
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_LIBRARY_LIBRARYINTERFACES_H
