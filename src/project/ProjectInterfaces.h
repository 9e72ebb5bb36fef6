// The interface identifiers of a project document's variables (each names
// the Tcl variable of the same name) that the workspace and its maps read:
//
//   EnvProjectName     string  the project's name in make files and in the
//                              environment
//   OldEnvProjectName  string  its previous name (kept by the name link)
//   Files              list    pairlist: folder name -> list of files
//   Designs            list    the design (sc_main) files
//
// The project document's builder creates them (with the rest of the
// project's variables). Main thread only.
#ifndef PROJECT_PROJECTINTERFACES_H
#define PROJECT_PROJECTINTERFACES_H

#include "document/ui/ApplicationInterfaces.h"

namespace _jyx_telva_v2 {
namespace project {

class Interfaces : public _jyx_telva_v2::Interfaces {
  public:
    static ModelID<StringVariableModel> EnvProjectName;
    static ModelID<StringVariableModel> OldEnvProjectName;
    static ModelID<ListVariableModel> Files;
    static ModelID<ListVariableModel> Designs;
};

}  // namespace project
}  // namespace _jyx_telva_v2

#endif  // PROJECT_PROJECTINTERFACES_H
