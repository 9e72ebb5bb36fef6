// The identifier and the singleton of a command class, written once.
//
// A command class C derives from CommandClass<C> (over Command) or from
// CommandClass<C, Base> (over another command base: TypedDocumentCommand<T>,
// ObjectCommand<T>, ChainCommand, or a command class it refines) and gets
//
//   static InterfaceID ID   the identifier documents register it under
//                           (numbered on first use, InterfaceID.h)
//   static C* singleton()   its one instance, made on first use and held
//                           for the life of the process (commandSingleton)
//
//   class ZoomInY : public CommandClass<ZoomInY, TypedDocumentCommand<AnalogWave>> {
//     public:
//       void run(AnalogWave* wave) override;
//   };
//   builder.addTclCommand(ZoomInY::singleton(), ZoomInY::ID, "ZoomInY");
//
// A class refining another command class gets its own identifier and
// singleton (they hide the base's). Main thread only, like every command.
//
// Arguments. A command class with arguments lists them in one public table,
// `kArguments`: each row names an argument as callers bind it and the
// variable of its type that holds it (Command.h). CommandClass answers the
// seven argument getters from the table, as Tk reads a widget's option
// table; a name the table does not have, or has with another type, goes to
// the base's getters.
//
//   class SetZoomCommand : public CommandClass<SetZoomCommand> {
//     public:
//       static LocalVariable<long long> StartTimeArg;
//       static LocalVariable<long long> EndTimeArg;
//       static inline const CommandArgument kArguments[] = {
//           {"StartTimeArg", StartTimeArg}, {"EndTimeArg", EndTimeArg}};
//       void run(Document* document) override;
//   };
#ifndef DOCUMENT_COMMANDCLASS_H
#define DOCUMENT_COMMANDCLASS_H

#include <type_traits>
#include <variant>

#include "document/Command.h"
#include "object/InterfaceID.h"

namespace _jyx_telva_document {

// One row of a command class's argument table: the argument's name and its
// variable.
struct CommandArgument {
    template <class T>
    CommandArgument(const char* name, _jyx_telva_utl::LocalVariable<T>& variable)
        : name(name), variable(&variable) {}

    const char* name;
    std::variant<_jyx_telva_utl::LocalVariable<Command::String>*,
                 _jyx_telva_utl::LocalVariable<int>*, _jyx_telva_utl::LocalVariable<long>*,
                 _jyx_telva_utl::LocalVariable<long long>*, _jyx_telva_utl::LocalVariable<double>*,
                 _jyx_telva_utl::LocalVariable<long double>*,
                 _jyx_telva_utl::LocalVariable<Command::TclObject>*>
        variable;
};

namespace impl {
template <class C, class = void>
struct HasArgumentTable : std::false_type {};
template <class C>
struct HasArgumentTable<C, std::void_t<decltype(C::kArguments)>> : std::true_type {};
}  // namespace impl

template <class C, class Base = Command>
class CommandClass : public Base {
  public:
    typedef Command::String String;
    typedef Command::TclObject TclObject;

    static _jyx_telva_object::InterfaceID ID;
    static C* singleton() { return commandSingleton<C>(); }

    _jyx_telva_utl::LocalVariable<String>* getStringArgumentVariable(const String& name) override {
        if (auto* variable = fromTable<String>(name)) return variable;
        return Base::getStringArgumentVariable(name);
    }
    _jyx_telva_utl::LocalVariable<int>* getIntegerArgumentVariable(const String& name) override {
        if (auto* variable = fromTable<int>(name)) return variable;
        return Base::getIntegerArgumentVariable(name);
    }
    _jyx_telva_utl::LocalVariable<long>* getLongArgumentVariable(const String& name) override {
        if (auto* variable = fromTable<long>(name)) return variable;
        return Base::getLongArgumentVariable(name);
    }
    _jyx_telva_utl::LocalVariable<long long>* getLongLongArgumentVariable(
        const String& name) override {
        if (auto* variable = fromTable<long long>(name)) return variable;
        return Base::getLongLongArgumentVariable(name);
    }
    _jyx_telva_utl::LocalVariable<double>* getDoubleArgumentVariable(const String& name) override {
        if (auto* variable = fromTable<double>(name)) return variable;
        return Base::getDoubleArgumentVariable(name);
    }
    _jyx_telva_utl::LocalVariable<long double>* getLDoubleArgumentVariable(
        const String& name) override {
        if (auto* variable = fromTable<long double>(name)) return variable;
        return Base::getLDoubleArgumentVariable(name);
    }
    _jyx_telva_utl::LocalVariable<TclObject>* getTclObjectArgumentVariable(
        const String& name) override {
        if (auto* variable = fromTable<TclObject>(name)) return variable;
        return Base::getTclObjectArgumentVariable(name);
    }

  private:
    // The variable of type T the table gives `name`; null when none.
    template <class T>
    static _jyx_telva_utl::LocalVariable<T>* fromTable(const String& name) {
        if constexpr (impl::HasArgumentTable<C>::value) {
            for (const CommandArgument& row : C::kArguments) {
                if (name != row.name) continue;
                if (auto* variable = std::get_if<_jyx_telva_utl::LocalVariable<T>*>(&row.variable))
                    return *variable;
            }
        }
        return nullptr;
    }
};

template <class C, class Base>
_jyx_telva_object::InterfaceID CommandClass<C, Base>::ID;

}  // namespace _jyx_telva_document

#endif  // DOCUMENT_COMMANDCLASS_H
