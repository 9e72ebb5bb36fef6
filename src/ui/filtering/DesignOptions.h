// The design tree's visibility options: the identifiers of the boolean
// variables of a tree's filtering document that say whether the rows of a
// kind are shown at all (the item option) and whether they are gathered
// under a folder row (the folder option, the same name followed by
// "Folder"). Each variable's Tcl name is its identifier's name; the
// filtering document creates them with their defaults, the folders'
// acceptors read them (Folders.h, CodeHandlesAcceptor.h).
//
//   item option                 folders that read it
//   ShowPortsAndExports         "Ports", "Exports"
//   ShowTLMSockets              "Sockets"
//   ShowModules                 "Modules"
//   ShowChannels                "Hierarchical Channels", "Primitive Channels",
//                               "Channels"
//   ShowProcesses               "Processes", "MB Dynamic Processes"
//   ShowEvents                  "Events"
//   ShowAttributes              "Attributes" (design), "Data Structure",
//                               "Phase and Status"
//   ShowMbRegisters             "Registers"
//   DesignShowGlobalVariables   "Global Variables"
//   DesignShowBaseClasses       "Base Classes"
//   DesignShowFields            "Fields", container groups and pages
//   DesignShowMethods           "Methods"
//   DesignShowDerefs            "Dereferenced"
//   DesignShowIndexes           "Indexes", array and pointer groups
//
// Main thread only.
#ifndef UI_FILTERING_DESIGNOPTIONS_H
#define UI_FILTERING_DESIGNOPTIONS_H

#include "document/tcl/StandardInterfaces.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace filtering {

class DesignOptions : public _jyx_telva_document::tcl::StandardInterfaces {
  public:
    typedef _jyx_telva_document::tcl::BooleanVariableModel BooleanVariableModel;

    static ModelID<BooleanVariableModel> ShowPortsAndExports;
    static ModelID<BooleanVariableModel> ShowTLMSockets;
    static ModelID<BooleanVariableModel> ShowModules;
    static ModelID<BooleanVariableModel> ShowChannels;
    static ModelID<BooleanVariableModel> ShowProcesses;
    static ModelID<BooleanVariableModel> ShowEvents;
    static ModelID<BooleanVariableModel> ShowAttributes;
    static ModelID<BooleanVariableModel> ShowMbRegisters;
    static ModelID<BooleanVariableModel> DesignShowGlobalVariables;
    static ModelID<BooleanVariableModel> DesignShowBaseClasses;
    static ModelID<BooleanVariableModel> DesignShowFields;
    static ModelID<BooleanVariableModel> DesignShowMethods;
    static ModelID<BooleanVariableModel> DesignShowDerefs;
    static ModelID<BooleanVariableModel> DesignShowIndexes;

    static ModelID<BooleanVariableModel> ShowPortsAndExportsFolder;
    static ModelID<BooleanVariableModel> ShowTLMSocketsFolder;
    static ModelID<BooleanVariableModel> ShowModulesFolder;
    static ModelID<BooleanVariableModel> ShowChannelsFolder;
    static ModelID<BooleanVariableModel> ShowProcessesFolder;
    static ModelID<BooleanVariableModel> ShowEventsFolder;
    static ModelID<BooleanVariableModel> ShowAttributesFolder;
    static ModelID<BooleanVariableModel> ShowMbRegistersFolder;
    static ModelID<BooleanVariableModel> DesignShowGlobalVariablesFolder;
    static ModelID<BooleanVariableModel> DesignShowBaseClassesFolder;
    static ModelID<BooleanVariableModel> DesignShowFieldsFolder;
    static ModelID<BooleanVariableModel> DesignShowMethodsFolder;
    static ModelID<BooleanVariableModel> DesignShowDerefsFolder;
    static ModelID<BooleanVariableModel> DesignShowIndexesFolder;

    // One row of the option table: an item option, its folder option and
    // the variables' Tcl names.
    struct OptionPair {
        const ModelID<BooleanVariableModel>* item;
        const char* itemName;
        const ModelID<BooleanVariableModel>* folder;
        const char* folderName;
    };
    // The fourteen pairs in the order above; `count` receives 14.
    static const OptionPair* getOptionPairs(int& count);

    // The option's value in `document` (StandardInterfaces::getBooleanFromModel):
    // false for a null document or a missing model.
    static bool readOption(_jyx_telva_document::Document* document,
                           const ModelID<BooleanVariableModel>& option);
};

}  // namespace filtering
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_FILTERING_DESIGNOPTIONS_H
