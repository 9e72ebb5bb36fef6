// The design options' identifiers (see DesignInterfaces.h).
#include "ui/design/DesignInterfaces.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {

typedef Interfaces::ModelID<Interfaces::BooleanVariableModel> OptionModelID;

OptionModelID Interfaces::ShowPortsAndExports;
OptionModelID Interfaces::ShowTLMSockets;
OptionModelID Interfaces::ShowModules;
OptionModelID Interfaces::ShowChannels;
OptionModelID Interfaces::ShowProcesses;
OptionModelID Interfaces::ShowEvents;
OptionModelID Interfaces::ShowAttributes;
OptionModelID Interfaces::ShowMbRegisters;
OptionModelID Interfaces::DesignShowGlobalVariables;
OptionModelID Interfaces::DesignShowBaseClasses;
OptionModelID Interfaces::DesignShowFields;
OptionModelID Interfaces::DesignShowMethods;
OptionModelID Interfaces::DesignShowDerefs;
OptionModelID Interfaces::DesignShowIndexes;

// Each identifier here pairs with the one above that has the same name without "Folder". The macro
// below builds this name by pasting the suffix, so a new option needs both definitions, spelled
// alike.
OptionModelID Interfaces::ShowPortsAndExportsFolder;
OptionModelID Interfaces::ShowTLMSocketsFolder;
OptionModelID Interfaces::ShowModulesFolder;
OptionModelID Interfaces::ShowChannelsFolder;
OptionModelID Interfaces::ShowProcessesFolder;
OptionModelID Interfaces::ShowEventsFolder;
OptionModelID Interfaces::ShowAttributesFolder;
OptionModelID Interfaces::ShowMbRegistersFolder;
OptionModelID Interfaces::DesignShowGlobalVariablesFolder;
OptionModelID Interfaces::DesignShowBaseClassesFolder;
OptionModelID Interfaces::DesignShowFieldsFolder;
OptionModelID Interfaces::DesignShowMethodsFolder;
OptionModelID Interfaces::DesignShowDerefsFolder;
OptionModelID Interfaces::DesignShowIndexesFolder;

// Answers the table of options with their folder options and sets count to its number of rows. The
// caller gets a pointer to the shared table, not a copy.
const Interfaces::OptionPair* Interfaces::getOptionPairs(int& count) {
// One argument yields both identifiers and both names: ShowModules becomes &ShowModules,
// "ShowModules", &ShowModulesFolder and "ShowModulesFolder". The text names thus cannot drift from
// the identifiers.
#define V2_OPTION_PAIR(name) \
    { &name, #name, &name##Folder, #name "Folder" }
    // Static, so the returned pointer stays valid after the call. The rows hold addresses of the
    // identifiers, not copies.
    static const OptionPair pairs[] = {
        V2_OPTION_PAIR(ShowPortsAndExports),
        V2_OPTION_PAIR(ShowTLMSockets),
        V2_OPTION_PAIR(ShowModules),
        V2_OPTION_PAIR(ShowChannels),
        V2_OPTION_PAIR(ShowProcesses),
        V2_OPTION_PAIR(ShowEvents),
        V2_OPTION_PAIR(ShowAttributes),
        V2_OPTION_PAIR(ShowMbRegisters),
        V2_OPTION_PAIR(DesignShowGlobalVariables),
        V2_OPTION_PAIR(DesignShowBaseClasses),
        V2_OPTION_PAIR(DesignShowFields),
        V2_OPTION_PAIR(DesignShowMethods),
        V2_OPTION_PAIR(DesignShowDerefs),
        V2_OPTION_PAIR(DesignShowIndexes),
    };
#undef V2_OPTION_PAIR
    // Derived from the array itself, so adding a row needs no change here; it must stay in this
    // function, where the array's size is known.
    count = static_cast<int>(sizeof pairs / sizeof pairs[0]);
    return pairs;
}

bool Interfaces::readOption(_jyx_telva_document::Document* document,
                            const ModelID<BooleanVariableModel>& option) {
    // A missing document reads as an option that is off, so callers cannot tell the two apart.
    if (document == nullptr) return false;
    return getBooleanFromModel(document, option);
}

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2
