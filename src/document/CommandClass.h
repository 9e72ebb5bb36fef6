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
#ifndef DOCUMENT_COMMANDCLASS_H
#define DOCUMENT_COMMANDCLASS_H

#include "document/Command.h"
#include "object/InterfaceID.h"

namespace _jyx_telva_document {

template <class C, class Base = Command>
class CommandClass : public Base {
  public:
    static _jyx_telva_object::InterfaceID ID;
    static C* singleton() { return commandSingleton<C>(); }
};

template <class C, class Base>
_jyx_telva_object::InterfaceID CommandClass<C, Base>::ID;

}  // namespace _jyx_telva_document

#endif  // DOCUMENT_COMMANDCLASS_H
