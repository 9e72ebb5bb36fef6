// The design options' identifiers (see DesignInterfaces.h).
#include "ui/design/DesignInterfaces.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {

typedef Interfaces::ModelID<Interfaces::BooleanVariableModel> OptionID;

OptionID Interfaces::ShowPortsAndExports;
OptionID Interfaces::ShowTLMSockets;
OptionID Interfaces::ShowModules;
OptionID Interfaces::ShowChannels;
OptionID Interfaces::ShowProcesses;
OptionID Interfaces::ShowEvents;
OptionID Interfaces::ShowAttributes;
OptionID Interfaces::ShowMbRegisters;
OptionID Interfaces::DesignShowGlobalVariables;
OptionID Interfaces::DesignShowBaseClasses;
OptionID Interfaces::DesignShowFields;
OptionID Interfaces::DesignShowMethods;
OptionID Interfaces::DesignShowDerefs;
OptionID Interfaces::DesignShowIndexes;

OptionID Interfaces::ShowPortsAndExportsFolder;
OptionID Interfaces::ShowTLMSocketsFolder;
OptionID Interfaces::ShowModulesFolder;
OptionID Interfaces::ShowChannelsFolder;
OptionID Interfaces::ShowProcessesFolder;
OptionID Interfaces::ShowEventsFolder;
OptionID Interfaces::ShowAttributesFolder;
OptionID Interfaces::ShowMbRegistersFolder;
OptionID Interfaces::DesignShowGlobalVariablesFolder;
OptionID Interfaces::DesignShowBaseClassesFolder;
OptionID Interfaces::DesignShowFieldsFolder;
OptionID Interfaces::DesignShowMethodsFolder;
OptionID Interfaces::DesignShowDerefsFolder;
OptionID Interfaces::DesignShowIndexesFolder;

const Interfaces::OptionPair* Interfaces::getOptionPairs(int& count) {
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
    count = static_cast<int>(sizeof pairs / sizeof pairs[0]);
    return pairs;
}

bool Interfaces::readOption(_jyx_telva_document::Document* document,
                            const ModelID<BooleanVariableModel>& option) {
    if (document == nullptr) return false;
    return getBooleanFromModel(document, option);
}

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2
