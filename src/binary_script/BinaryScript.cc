// The binary script's command registry and writer (format in the header).
#include "binary_script/BinaryScript.h"

#include <cassert>

#include "utl/Exception.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace binary_script {

using _jyx_telva_object::ObjRef;
using _jyx_telva_utl::CurrentExceptionKeeper;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;

// ---------------------------------------------------------------------------
// Descriptions and commands

CommandArgumentsDescription::CommandArgumentsDescription() : count(0) {
    // The enum array has no default value of its own, and Command's constructor copies all eight
    // slots, so the slots beyond the count must hold None too.
    for (ArgumentType& type : types) type = ArgumentType::None;
}

// Delegating to the default constructor first sets the count to 0, so the two add calls fill slots
// 0 and 1 in that order.
CommandArgumentsDescription::CommandArgumentsDescription(ArgumentType type0, const String& name0,
                                                         ArgumentType type1, const String& name1)
    : CommandArgumentsDescription() {
    add(type0, name0);
    add(type1, name1);
}

CommandArgumentsDescription& CommandArgumentsDescription::add(ArgumentType type,
                                                              const String& name) {
    if (count < CommandArguments::kMaxArguments) {
        names[count] = name;
        types[count] = type;
        ++count;
    }
    return *this;
}

Command::Command(uint8_t id, const String& name, const CommandArgumentsDescription& description)
    : id(id),
      name(name),
      argumentCount(description.count < CommandArguments::kMaxArguments
                        ? description.count
                        : CommandArguments::kMaxArguments) {
    // Copies all eight slots, not just those below the count, so no type is left indeterminate.
    // Slots past the count are overwritten later if appendArgument reaches them.
    for (unsigned i = 0; i < CommandArguments::kMaxArguments; ++i) {
        argumentNames[i] = description.names[i];
        argumentTypes[i] = description.types[i];
    }
}

// One argument array serves all the records. Slot 0 keeps the command's id throughout, while slot
// 1 holds first the command name and then each argument name. The text pointers are borrowed from
// this command's strings, so they need to last only until each emit returns. For "age" the record
// holds two ids, a length byte, three letters and a type code, 7 bytes in all, hence its closing
// C7.
void Command::emitDescription(binary_db::BinaryWriter& writer, const Command* procCommand,
                              const Command* argCommand) const {
    CommandArguments arguments;
    arguments[0].uint8Value = id;
    arguments[1].stringValue = name.c_str();
    procCommand->emit(writer, arguments);
    for (uint32_t i = 0; i < argumentCount; ++i) {
        arguments[1].stringValue = argumentNames[i].c_str();
        arguments[2].uint8Value = uint8_t(argumentTypes[i]);
        argCommand->emit(writer, arguments);
    }
}

void Command::appendArgument(const String& argumentName, ArgumentType type) {
    if (argumentCount >= CommandArguments::kMaxArguments) return;
    argumentNames[argumentCount] = argumentName;
    argumentTypes[argumentCount] = type;
    ++argumentCount;
}

// ---------------------------------------------------------------------------
// Registry

CommandRegistry::CommandRegistry()
    : idCounter(0), quitCommand(nullptr), procCommand(nullptr), argCommand(nullptr) {
    for (Command*& slot : commands) slot = nullptr;
    initCommandRegistry();
}

CommandRegistry::~CommandRegistry() {}

// While the counter's slot is free, this changes nothing, and only registerCommand advances the
// counter. After the built-ins the counter is 3, so repeated calls give 3 until a command is
// registered there.
uint8_t CommandRegistry::nextID() {
    if (commands[idCounter] == nullptr) return idCounter;
    for (unsigned id = 0; id < 255; ++id) {
        if (commands[id] == nullptr) {
            idCounter = uint8_t(id + 1);
            return uint8_t(id);
        }
    }
    // Slot 0 holds "quit" by now, so a caller recognises this result by finding the slot occupied,
    // as defineCommand does.
    return 0;
}

// The id table stores a bare pointer that stays valid only while the name map holds the command.
// The caller must therefore pass a free id and an unused name; defineCommand checks both
// beforehand.
void CommandRegistry::registerCommand(Command* command) {
    commands[command->getID()] = command;
    // Assigning the reference locks the command and unlocks one held before.
    commandsByName[command->getName()] = command;
    ++idCounter;  // wraps from 255 to 0
}

void CommandRegistry::initCommandRegistry() {
    // Clearing the map drops the references that own the commands, so the table's pointers must
    // not be followed until the loop below has nulled them. The table must be empty before nextID
    // runs, or the built-ins would not get their fixed ids.
    commandsByName.clear();
    idCounter = 0;
    for (Command*& slot : commands) slot = nullptr;

    // The order of registration matters: starting from counter 0, quit, proc and arg take ids 0, 1
    // and 2, matching kQuitID, kProcID and kArgID. The counter is then left at 3.
    Command* quit = new Command(nextID(), "quit", CommandArgumentsDescription());
    registerCommand(quit);
    Command* proc = new Command(
        nextID(), "proc",
        CommandArgumentsDescription(ArgumentType::UINT8, "id", ArgumentType::String, "name"));
    registerCommand(proc);
    CommandArgumentsDescription argDescription(ArgumentType::UINT8, "id", ArgumentType::String,
                                               "name");
    argDescription.add(ArgumentType::UINT8, "type");
    Command* arg = new Command(nextID(), "arg", argDescription);
    registerCommand(arg);
    quitCommand = quit;
    procCommand = proc;
    argCommand = arg;
}

void CommandRegistry::reset() { initCommandRegistry(); }

void CommandRegistry::mapCommand(uint8_t id, const String& name) {
    if (commands[id] == nullptr) {
        Command* command = new Command(id, name, CommandArgumentsDescription());
        commands[id] = command;
    }
    // For a new command this entry is what owns it, since the table's pointer does not. If the
    // slot was already taken, the name becomes an alias: mapping id 3 to "a" and then to "b" makes
    // both names find one command, whose getName still gives "a".
    commandsByName[name] = commands[id];
}

void CommandRegistry::mapArgument(uint8_t id, const String& name, uint8_t type) {
    Command* command = commands[id];
    // The built-ins frame the definitions themselves: a stream that gave them
    // arguments would change how its own earlier records read.
    if (command == nullptr || command == quitCommand || command == procCommand ||
        command == argCommand)
        return;
    // The type byte is stored as it came. A code such as 200 is kept, and Argument::emit writes
    // nothing for it.
    command->appendArgument(name, ArgumentType(type));
}

// The returned pointer is borrowed: it holds no lock, and a reset of the registry drops the map's
// reference behind it.
Command* CommandRegistry::findCommand(const String& name) const {
    auto found = commandsByName.find(name);
    if (found == commandsByName.end()) return nullptr;
    Command* command = found->second;
    return command;
}

void CommandRegistry::checkInvariants() const {
#ifndef NDEBUG
    assert(commands[kQuitID] == quitCommand && commands[kProcID] == procCommand &&
           commands[kArgID] == argCommand && "the built-ins hold slots 0, 1 and 2");
    // Searches the whole map by pointer for each occupied slot, because a command may be held
    // under a name other than its own.
    for (const Command* command : commands) {
        if (command == nullptr) continue;
        bool held = false;
        for (const auto& entry : commandsByName)
            held = held || static_cast<Command*>(entry.second) == command;
        assert(held && "the name map owns every command of the id table");
    }
#endif
}

// ---------------------------------------------------------------------------
// Writer

OutputBinaryScript::OutputBinaryScript(StreamHolder* streamHolder)
    : CommandRegistry(),
      holder(streamHolder),
      writer(new binary_db::BinaryWriter(streamHolder)),
      closedPosition(0) {}

// A derived destructor may already have closed the script through closeInDestructor; this call
// then returns at once.
OutputBinaryScript::~OutputBinaryScript() {
    closeInDestructor([this] { close(); });
}

void OutputBinaryScript::closeInDestructor(const std::function<void()>& closing) {
    if (isClosed()) return;
    // May run while an exception propagates: a failure here must not free it.
    CurrentExceptionKeeper keep;
    // An exception leaving a destructor would terminate the process, so a failed closing ends here
    // as a debug message.
    try {
        closing();
    } catch (Exception* e) {
        V2_DEBUG(binaryScript)
            << "Binary script: the last flush failed, the records not yet written are lost\n"
            << *e;
    }
}

// Both checks come before anything is registered or written, so a refused definition leaves no
// trace in the stream.
Command* OutputBinaryScript::defineCommand(const String& name,
                                           const CommandArgumentsDescription& description) {
    if (findCommand(name) != nullptr)
        Exception::throwExceptionFormat("Command \"%s\" is already defined in this binary script",
                                        name.isNull() ? "" : name.c_str());
    uint8_t id = nextID();
    if (getCommand(id) != nullptr)
        Exception::throwExceptionFormat(
            "Command \"%s\" cannot be defined: every command id of this binary script is taken",
            name.isNull() ? "" : name.c_str());
    // Fetching the writer first makes a closed script throw before a command is created or
    // registered.
    binary_db::BinaryWriter& out = getWriter();
    Command* command = new Command(id, name, description);
    // Registration precedes writing so that the name map already owns the command if
    // emitDescription throws.
    registerCommand(command);
    command->emitDescription(out, getProcCommand(), getArgCommand());
    return command;
}

// The null test comes first, so a null command is ignored even on a closed script, whereas a real
// one throws there.
void OutputBinaryScript::emitCommand(const Command* command, const CommandArguments& arguments) {
    if (command == nullptr) return;
    command->emit(getWriter(), arguments);
}

void OutputBinaryScript::flush() { getWriter().flush(); }

void OutputBinaryScript::close() {
    if (isClosed()) return;
    // Taken while the writer still exists, and counting buffered bytes, because getWritePosition
    // answers from this field once the writer is gone.
    closedPosition = writer->getPosition();
    // Whatever the flush gives, the script ends here: the writer (whose own
    // destructor then has nothing left to flush) and the holder go.
    std::unique_ptr<binary_db::BinaryWriter> ending(std::move(writer));
    // Locals are destroyed in reverse order, so this reference goes before the writer, which has
    // its own lock on the holder. That happens on a throw as well.
    ObjRef<StreamHolder> stream(holder);
    holder = nullptr;
    // The script already counts as closed here, so if this throws, neither a second close nor the
    // destructor tries the flush again.
    ending->flush();
}

// Uses the same text as a stream that refuses bytes, so the message does not tell the two cases
// apart.
void OutputBinaryScript::throwClosed() { Exception::throwException("BinaryWriter failed"); }

// Works once per script, because a second call throws for the duplicate name; testUseCommands
// makes this call itself.
Command* OutputBinaryScript::testDefineCommand() {
    CommandArgumentsDescription description(ArgumentType::String, "name", ArgumentType::INT32,
                                            "age");
    description.add(ArgumentType::INT64, "great");
    return defineCommand("mycommand", description);
}

void OutputBinaryScript::testUseCommands() {
    Command* command = testDefineCommand();
    CommandArguments arguments;
    arguments[0].stringValue = "kuku";
    arguments[1].int32Value = 19;
    // The high word 136998 contributes 588401929617408, and adding 394420598 gives
    // 588402324038006. The cast to 64 bits must come before the shift, which would not fit in 32
    // bits.
    arguments[2].int64Value = int64_t((uint64_t(136998) << 32) | 394420598u);
    emitCommand(command, arguments);
}

}  // namespace binary_script
}  // namespace _jyx_telva_v2
