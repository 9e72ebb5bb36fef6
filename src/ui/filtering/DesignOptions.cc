// The design options' identifiers (see DesignOptions.h).
#include "ui/filtering/DesignOptions.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace filtering {

// Short name for the identifier type, so that the definitions below stay on one line each. It is
// the same type that the header spells ModelID<BooleanVariableModel>.
typedef DesignOptions::ModelID<DesignOptions::BooleanVariableModel> OptionModelID;

// The header only declares these static members, and each needs exactly one definition, given
// here. Tables refer to them by address, so an option's identity is the object itself and not its
// name.
OptionModelID DesignOptions::ShowPortsAndExports;
OptionModelID DesignOptions::ShowTLMSockets;
OptionModelID DesignOptions::ShowModules;
OptionModelID DesignOptions::ShowChannels;
OptionModelID DesignOptions::ShowProcesses;
OptionModelID DesignOptions::ShowEvents;
OptionModelID DesignOptions::ShowAttributes;
OptionModelID DesignOptions::ShowMbRegisters;
OptionModelID DesignOptions::DesignShowGlobalVariables;
OptionModelID DesignOptions::DesignShowBaseClasses;
OptionModelID DesignOptions::DesignShowFields;
OptionModelID DesignOptions::DesignShowMethods;
OptionModelID DesignOptions::DesignShowDerefs;
OptionModelID DesignOptions::DesignShowIndexes;

OptionModelID DesignOptions::ShowPortsAndExportsFolder;
OptionModelID DesignOptions::ShowTLMSocketsFolder;
OptionModelID DesignOptions::ShowModulesFolder;
OptionModelID DesignOptions::ShowChannelsFolder;
OptionModelID DesignOptions::ShowProcessesFolder;
OptionModelID DesignOptions::ShowEventsFolder;
OptionModelID DesignOptions::ShowAttributesFolder;
OptionModelID DesignOptions::ShowMbRegistersFolder;
OptionModelID DesignOptions::DesignShowGlobalVariablesFolder;
OptionModelID DesignOptions::DesignShowBaseClassesFolder;
OptionModelID DesignOptions::DesignShowFieldsFolder;
OptionModelID DesignOptions::DesignShowMethodsFolder;
OptionModelID DesignOptions::DesignShowDerefsFolder;
OptionModelID DesignOptions::DesignShowIndexesFolder;

// The table is a function-local static holding only addresses and string literals, so the returned
// pointer stays valid for the rest of the program and the caller must not free it.
const DesignOptions::OptionPair* DesignOptions::getOptionPairs(int& count) {
// The name is written once and yields all four fields: V2_OPTION_PAIR(ShowModules) becomes {
// &ShowModules, "ShowModules", &ShowModulesFolder, "ShowModulesFolder" }, the last by joining
// adjacent literals. An option without a matching Folder member therefore does not compile.
#define V2_OPTION_PAIR(name) \
    { &name, #name, &name##Folder, #name "Folder" }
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
    // Taken from the array's size, so it follows the rows: 14 now.
    count = static_cast<int>(sizeof pairs / sizeof pairs[0]);
    return pairs;
}

bool DesignOptions::readOption(_jyx_telva_document::Document* document,
                               const ModelID<BooleanVariableModel>& option) {
    // Tested first, so that a caller whose filtering document is gone gets false without a model
    // lookup.
    if (document == nullptr) return false;
    return getBooleanFromModel(document, option);
}

}  // namespace filtering
}  // namespace ui
}  // namespace _jyx_telva_v2
