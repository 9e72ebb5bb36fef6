// The conversion of a binary script into a wave database (see the header).
#include "v2-converter/Conversion.h"

#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "binary_script/ScriptReader.h"
#include "storage/zlib/RandomAccessCompressedFileReader.h"
#include "utl/BitSet.h"
#include "utl/Exception.h"
#include "utl/SystemIO.h"
#include "wave_db/DbOutDatabase.h"

namespace _jyx_telva_v2 {
namespace converter {

using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using binary_script::ArgumentType;
using binary_script::Command;
using binary_script::CommandArguments;

namespace {

// What initialize_track declares, as the wave database writer asks for it.
class DeclaredTrack : public wave_db::DbTrackSpecification {
  public:
    explicit DeclaredTrack(const CommandArguments& a)
        : descriptor(a[1].stringValue),
          name(a[2].stringValue),
          simpleName(a[3].stringValue),
          typeName(a[4].stringValue),
          visibleNameDescriptor(a[5].stringValue),
          others(a[7].uint16Value) {}
    String getDescriptorString() const override { return descriptor; }
    String getVisibleName() const override { return name; }
    String getSimpleVisibleName() const override { return simpleName; }
    String getTypeVisibleName() const override { return typeName; }
    // "others": the value kind in the low 8 bits, the TLM kind from bit 8,
    // bit 15 for "traced with its parent".
    uint32_t getCscValueKind() const override { return others & 0xFF; }
    uint32_t getTlmKind() const override { return (others >> 8) & 0x7F; }
    bool mustBeTracedWithParent() const override { return (others & 0x8000) != 0; }
    String getVisibleNameDescriptorString() const override { return visibleNameDescriptor; }

  private:
    String descriptor, name, simpleName, typeName, visibleNameDescriptor;
    uint16_t others;
};

constexpr ArgumentType U8 = ArgumentType::UINT8;
constexpr ArgumentType U16 = ArgumentType::UINT16;
constexpr ArgumentType U32 = ArgumentType::UINT32;
constexpr ArgumentType U64 = ArgumentType::UINT64;
constexpr ArgumentType Txt = ArgumentType::String;
constexpr ArgumentType Blk = ArgumentType::Data;

// The commands the conversion applies: name, what it does, the width of a
// sized bit or logic command (or the value size of "dataN"), and the
// argument types the writer's vocabulary gives it.
struct KnownCommand {
    const char* name;
    uint8_t action;  // Conversion::Action
    unsigned width;
    unsigned count;
    ArgumentType types[8];
};

}  // namespace

// clang-format off
#define V2_ACTION(a) uint8_t(Conversion::Action::a)
static const KnownCommand kKnownCommands[] = {
    {"::v2::wave_db::initialize_track", V2_ACTION(kTrack), 0, 8, {U32, Txt, Txt, Txt, Txt, Txt, U32, U16}},
    {"::v2::wave_db::data",             V2_ACTION(kValue), 0, 2, {U32, Blk}},
    {"::v2::wave_db::data1",            V2_ACTION(kValue), 1, 2, {U32, U8}},
    {"::v2::wave_db::data2",            V2_ACTION(kValue), 2, 2, {U32, U16}},
    {"::v2::wave_db::data4",            V2_ACTION(kValue), 4, 2, {U32, U32}},
    {"::v2::wave_db::data8",            V2_ACTION(kValue), 8, 2, {U32, U64}},
    {"::v2::wave_db::unknown_value",    V2_ACTION(kUnknown), 0, 1, {U32}},
    {"::v2::wave_db::string",           V2_ACTION(kText), 0, 2, {U32, Txt}},
    {"::v2::wave_db::bit_set",          V2_ACTION(kBitSet), 0, 3, {U32, U32, Blk}},
    {"::v2::wave_db::bit_set01",        V2_ACTION(kBitSet), 1, 2, {U32, U8}},
    {"::v2::wave_db::bit_set02",        V2_ACTION(kBitSet), 2, 2, {U32, U8}},
    {"::v2::wave_db::bit_set04",        V2_ACTION(kBitSet), 4, 2, {U32, U8}},
    {"::v2::wave_db::bit_set08",        V2_ACTION(kBitSet), 8, 2, {U32, U8}},
    {"::v2::wave_db::bit_set12",        V2_ACTION(kBitSet), 12, 2, {U32, U16}},
    {"::v2::wave_db::bit_set16",        V2_ACTION(kBitSet), 16, 2, {U32, U16}},
    {"::v2::wave_db::bit_set32",        V2_ACTION(kBitSet), 32, 2, {U32, U32}},
    {"::v2::wave_db::bit_set64",        V2_ACTION(kBitSet), 64, 2, {U32, U64}},
    {"::v2::wave_db::sc_logic_set",     V2_ACTION(kLogicSet), 0, 3, {U32, U32, Blk}},
    {"::v2::wave_db::sc_logic_set01",   V2_ACTION(kLogicSet), 1, 2, {U32, U8}},
    {"::v2::wave_db::sc_logic_set02",   V2_ACTION(kLogicSet), 2, 2, {U32, U8}},
    {"::v2::wave_db::sc_logic_set04",   V2_ACTION(kLogicSet), 4, 2, {U32, U8}},
    {"::v2::wave_db::sc_logic_set08",   V2_ACTION(kLogicSet), 8, 2, {U32, U16}},
    {"::v2::wave_db::sc_logic_set16",   V2_ACTION(kLogicSet), 16, 2, {U32, U32}},
    {"::v2::wave_db::sc_logic_set32",   V2_ACTION(kLogicSet), 32, 2, {U32, U64}},
    {"::v2::wave_db::time_inc",         V2_ACTION(kTimeStep), 0, 3, {U64, U64, U64}},
    {"::v2::wave_db::delta_inc",        V2_ACTION(kDeltaStep), 0, 1, {U64}},
};
#undef V2_ACTION
// clang-format on

namespace {

// The bytes of a number argument of `type`, as the number's low bytes in
// little-endian order.
uint64_t numberOf(const binary_script::Argument& a, ArgumentType type) {
    switch (type) {
        case ArgumentType::UINT8:
            return a.uint8Value;
        case ArgumentType::UINT16:
            return a.uint16Value;
        case ArgumentType::UINT32:
            return a.uint32Value;
        default:
            return a.uint64Value;
    }
}

bool fileExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

Conversion::Conversion(const std::string& scriptPath, const std::string& wavePath, bool deltaMode,
                       bool counterMode)
    : scriptPath(scriptPath), registry(new binary_script::CommandRegistry()) {
    database.reset(new wave_db::DbOutDatabase(wavePath.c_str(), currentTime, deltaCount,
                                              currentDelta, deltaMode, counterMode));
}

Conversion::~Conversion() {}

const Conversion::Resolved& Conversion::resolve(const Command* command) {
    Resolved& slot = resolved[command->getID()];
    // A stream may add arguments to a command after its first use.
    if (slot.command == command && slot.count == command->getArgumentCount()) return slot;
    slot = Resolved();
    slot.command = command;
    slot.count = command->getArgumentCount();
    for (const KnownCommand& known : kKnownCommands) {
        if (std::strcmp(command->getName().c_str(), known.name) != 0) continue;
        bool same = slot.count == known.count;
        for (unsigned i = 0; same && i < known.count; ++i)
            same = command->getArgumentType(i) == known.types[i];
        if (!same) {
            slot.action = Action::kForeign;
            return slot;
        }
        slot.action = Action(known.action);
        slot.width = known.width;
        slot.type = known.count > 1 ? known.types[known.count - 1] : known.types[0];
        return slot;
    }
    return slot;
}

wave_db::DbEventConsumer* Conversion::consumerOf(uint32_t id, uint32_t* size) const {
    auto found = tracks.find(id);
    if (found == tracks.end()) return nullptr;
    *size = found->second.size;
    return found->second.consumer;
}

// Applies one record; returns a damage description, or null.
const char* Conversion::apply(const Resolved& r, const CommandArguments& a) {
    uint32_t size = 0;
    switch (r.action) {
        case Action::kSkip:
            return nullptr;
        case Action::kForeign:
            return "the command's arguments are not those of a recording's vocabulary";
        case Action::kTimeStep:
            currentTime += a[0].uint64Value;
            deltaCount += a[1].uint64Value;
            currentDelta = a[2].uint64Value;
            return nullptr;
        case Action::kDeltaStep:
            deltaCount += a[0].uint64Value;
            return nullptr;
        case Action::kTrack: {
            const uint32_t id = a[0].uint32Value;
            if (a[1].stringValue == nullptr) return "a track without a descriptor";
            DeclaredTrack track(a);
            wave_db::DbEventConsumer* consumer =
                database->initializeDatabaseTrack(track, a[6].uint32Value);
            tracks[id] = Track{consumer, a[6].uint32Value};
            return nullptr;
        }
        case Action::kUnknown: {
            wave_db::DbEventConsumer* consumer = consumerOf(a[0].uint32Value, &size);
            if (consumer != nullptr) database->addEvent(consumer, nullptr);
            return nullptr;
        }
        case Action::kValue: {
            wave_db::DbEventConsumer* consumer = consumerOf(a[0].uint32Value, &size);
            if (consumer == nullptr) return nullptr;
            const void* bytes;
            uint32_t length;
            uint64_t number = 0;
            if (r.width == 0) {
                bytes = a[1].dataValue.bytes;
                length = a[1].dataValue.length;
            } else {
                // The writer read the value's bytes in this machine's order.
                number = numberOf(a[1], r.type);
                bytes = &number;
                length = r.width;
            }
            if (length != size) {
                // Never read past what the record holds: the rest is zero.
                scratch.assign(size, 0);
                if (bytes != nullptr) std::memcpy(scratch.data(), bytes, std::min(length, size));
                bytes = scratch.data();
            }
            database->addEvent(consumer, bytes);
            return nullptr;
        }
        case Action::kText: {
            wave_db::DbEventConsumer* consumer = consumerOf(a[0].uint32Value, &size);
            if (consumer == nullptr) return nullptr;
            // The reader gives an empty text as null (it cannot tell the two
            // apart); traces record texts they read, empty ones among them.
            const char* text = a[1].stringValue;
            const uint64_t reference = database->writeString(String(text == nullptr ? "" : text));
            database->addEvent(consumer, &reference);
            return nullptr;
        }
        case Action::kBitSet:
        case Action::kLogicSet: {
            wave_db::DbEventConsumer* consumer = consumerOf(a[0].uint32Value, &size);
            if (consumer == nullptr) return nullptr;
            const bool logic = r.action == Action::kLogicSet;
            const unsigned width = r.width != 0 ? r.width : a[1].uint32Value;
            const uint64_t bytes = ((logic ? 2 : 1) * uint64_t(width) + 7) / 8;
            // The bytes the set is made of: the block, or the number's bytes
            // from the lowest.
            unsigned char packed[8];
            const unsigned char* from = packed;
            if (r.width == 0) {
                if (a[2].dataValue.length != bytes)
                    return "a vector whose bytes do not fit its width";
                from = static_cast<const unsigned char*>(a[2].dataValue.bytes);
            } else {
                const uint64_t number = numberOf(a[1], r.type);
                for (unsigned i = 0; i < 8; ++i) packed[i] = uint8_t(number >> (8 * i));
            }
            uint64_t reference;
            if (logic) {
                _jyx_telva_utl::ScLogicSet set(width);
                if (bytes != 0) std::memcpy(set.getMutableValues(), from, bytes);
                reference = database->writeScLogicSet(set);
            } else {
                _jyx_telva_utl::BitSet set;
                set.init(width);
                if (bytes != 0) std::memcpy(set.getMutableBits(), from, bytes);
                reference = database->writeBitSet(set);
            }
            database->addEvent(consumer, &reference);
            return nullptr;
        }
    }
    return nullptr;
}

bool Conversion::convertTo(uint64_t target, uint64_t maxRecords) {
    more = false;
    if (ended) return false;
    if (target <= position || !fileExists(scriptPath)) return true;
    _jyx_telva_pure_zlib::racf::ContentStream content(scriptPath);
    const uint64_t available = content.getLength();
    const uint64_t limit = std::min(target, available);
    std::string problem;
    if (limit > position) {
        binary_script::ScriptReader reader(content, position, limit, registry);
        uint64_t budget = maxRecords;
        try {
            while (true) {
                if (budget == 0) {
                    more = position < limit;
                    break;
                }
                --budget;
                if (!reader.readNext()) break;
                const binary_script::ScriptRecord& record = reader.getRecord();
                ++recordCount;
                const char* wrong = apply(resolve(record.command), record.arguments);
                if (wrong != nullptr) {
                    char line[96];
                    std::snprintf(line, sizeof line, "Record at byte %" PRIu64 ": ",
                                  record.position);
                    problem = std::string(line) + record.command->getName().c_str() + ": " + wrong;
                    break;
                }
                position = record.end;
            }
        } catch (Exception* e) {
            const std::string text = e->toOneLine().c_str();
            // A record the stretch holds only in part waits for the next
            // step, unless the file is damaged there.
            const std::string cut = "Read failed";
            const bool partial = text.size() >= cut.size() &&
                                 text.compare(text.size() - cut.size(), cut.size(), cut) == 0;
            if (!partial || !content.getError().empty()) problem = text;
        }
    }
    if (problem.empty() && !content.getError().empty() && position >= available)
        problem = content.getError();
    try {
        database->flush();
    } catch (Exception* e) {
        if (problem.empty()) problem = e->toOneLine().c_str();
    }
    if (!problem.empty()) {
        end(scriptPath + ": " + problem);
        return false;
    }
    return true;
}

void Conversion::cancel() {
    if (ended) return;
    ended = true;
    try {
        database->flush();
    } catch (Exception*) {
        // Nothing more is converted; what could not be written is lost.
    }
}

void Conversion::end(const std::string& line) {
    ended = true;
    damage = line;
    V2_DEBUG(binaryScript) << "converter: conversion ended: " << line.c_str() << "\n";
}

}  // namespace converter
}  // namespace _jyx_telva_v2
