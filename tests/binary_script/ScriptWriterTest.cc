// The writer of a simulation's binary script, read back from its compressed
// file by the reading side (ScriptReader over the tests' reader of the
// compressed file).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ScriptTestSupport.h"
#include "binary_script/DbOutDatabaseBinaryScript.h"
#include "storage/filedb/FileDbTestSupport.h"
#include "storage/zlib/RandomAccessCompressedFileReader.h"
#include "support/Files.h"
#include "support/TempDir.h"
#include "utl/BitSet.h"

namespace racf = _jyx_telva_pure_zlib::racf;

namespace {

using namespace script_test;
using _jyx_telva_utl::BitSet;
using _jyx_telva_utl::ScLogicSet;
using _jyx_telva_utl::String;
using _jyx_telva_v2::wave_db::DbOutDatabaseBinaryScript;
using _jyx_telva_v2::wave_db::DbTrackSpecification;
using Event = DbOutDatabaseBinaryScript::Event;
using Process = DbOutDatabaseBinaryScript::Process;
using Channel = DbOutDatabaseBinaryScript::PrimitiveChannel;

// A traced object as the traces describe themselves; counts the questions.
struct Specification : DbTrackSpecification {
    // Text properties that a test leaves unset stay empty and are printed as "" in the track's
    // record.
    std::string descriptor, name, simpleName, typeName, visibleNameDescriptor;
    uint32_t valueKind = 0, tlmKind = 0;
    bool withParent = false;
    // Mutable because the getters are const. There are eight getters and each adds one, so a full
    // declaration of a track raises the count by 8 and a look at the descriptor alone by 1.
    mutable int asked = 0;

    String getDescriptorString() const override { return ask(descriptor); }
    String getVisibleName() const override { return ask(name); }
    String getSimpleVisibleName() const override { return ask(simpleName); }
    String getTypeVisibleName() const override { return ask(typeName); }
    // The comma operator counts the question first and then yields the value; the two getters
    // below work the same way.
    uint32_t getCscValueKind() const override { return ++asked, valueKind; }
    uint32_t getTlmKind() const override { return ++asked, tlmKind; }
    bool mustBeTracedWithParent() const override { return ++asked, withParent; }
    String getVisibleNameDescriptorString() const override { return ask(visibleNameDescriptor); }

  private:
    String ask(const std::string& text) const {
        ++asked;
        return String(text.c_str());
    }
};

// Kernel objects: only their addresses matter to the writer.
char kernelObjects[8];
// The three helpers hand out addresses in one shared array, so process(1), event(1) and channel(1)
// are the same address. Tests must give different objects different indices, below 8, because the
// writer numbers objects by address: in the long test below, process(0), event(1), event(2) and
// channel(3) become 1, 2, 3 and 4. The pointers must not be dereferenced, as no such objects exist
// behind them.
const Process* process(int i) { return reinterpret_cast<const Process*>(kernelObjects + i); }
const Event* event(int i) { return reinterpret_cast<const Event*>(kernelObjects + i); }
const Channel* channel(int i) { return reinterpret_cast<const Channel*>(kernelObjects + i); }

// A record read back: where it starts and its printed form.
struct Line {
    // Offset of the record in the uncompressed content, comparable with the writer's
    // getWritePosition().
    uint64_t position;
    std::string text;
};

// Fixture that opens a writer on a new file, lets a test call it, and reads the file back. The
// writer follows the fixture's time, deltas and currentDelta: a test changes these members between
// calls, and the next record that carries time shows the difference. Reading back closes the
// writer, so the calls to be checked must come first.
class ScriptWriter : public ObjectsTest {
  protected:
    // The base class drains the finalizer's queue before the writer exists, so leftovers of an
    // earlier test don't mix with this one's objects.
    void SetUp() override {
        ObjectsTest::SetUp();
        path = dir.path("script.bin");
        writer = new DbOutDatabaseBinaryScript(path.c_str(), time, deltas, currentDelta);
        // The constructor has already written the command definitions, so this position separates
        // them from whatever the test records.
        definitionsEnd = writer->getWritePosition();
    }
    void TearDown() override {
        // The reference has to go before the base class runs the finalizer and expects an empty
        // queue. Left to the fixture's destructor, the writer would be released only after that
        // check.
        writer = nullptr;
        ObjectsTest::TearDown();
    }

    // Closes the writer and reads every record of the file.
    std::vector<Line> readBack(bool backward = false) {
        // Closing comes first so that the file is complete when it is read. A second readBack() in
        // one test is fine, since closing a closed writer does nothing.
        writer->close();
        racf::ContentStream content(path);
        // EXPECT instead of ASSERT here and below, because the fatal form can't be used in a
        // function that returns a value.
        EXPECT_EQ("", content.getError());
        std::vector<Line> lines;
        ScriptReader reader(content, content.getLength());
        // Lines collected before an exception are kept, so a damaged file shows both the error and
        // the records that came before it.
        std::string error = thrownText([&] {
            if (backward) {
                // Puts the reader at the end of the content; it has to precede the first
                // readPrevious().
                reader.startBackward();
                while (reader.readPrevious())
                    lines.push_back({reader.getRecord().position, printed(reader)});
            } else {
                while (reader.readNext())
                    lines.push_back({reader.getRecord().position, printed(reader)});
            }
        });
        EXPECT_EQ("no exception", error);
        return lines;
    }
    // The records after the definitions, printed.
    std::vector<std::string> events() {
        std::vector<std::string> texts;
        // The definitions are read as well, since the reader learns the commands from them, and
        // are then dropped by position.
        for (const Line& line : readBack())
            if (line.position >= definitionsEnd) texts.push_back(line.text);
        return texts;
    }
    // The raw bytes after the definitions.
    std::string eventBytes() {
        writer->close();
        // Cuts the uncompressed content at definitionsEnd; a file shorter than that makes substr
        // throw instead of returning an empty string.
        return racf::Reader(path).readFrom(0).substr(definitionsEnd);
    }

    // One call of the writer and the records it must write.
    struct Step {
        // Label shown when the step fails; it isn't interpreted.
        const char* call;
        std::function<void()> run;
        // Printed records in file order. An empty list is a check too: the call must write
        // nothing.
        std::vector<std::string> records;
    };
    // Runs the steps, then reads the file back and checks the records of
    // each step in turn.
    void checkSteps(const std::vector<Step>& steps) {
        // ends[s] is the write position right after step s, so a record belongs to the first step
        // whose end lies beyond its start. Splitting by position keeps a missing or extra record
        // inside its own step instead of shifting all later comparisons. A step that writes
        // nothing has the same end as the one before it and collects no records.
        std::vector<uint64_t> ends;
        for (const Step& step : steps) {
            step.run();
            ends.push_back(writer->getWritePosition());
        }
        // All steps have run by now; readBack() closes the writer.
        std::vector<Line> lines = readBack();
        size_t next = 0;
        while (next < lines.size() && lines[next].position < definitionsEnd) ++next;
        // The 154 is the sum of the arguments of the 70 commands listed in
        // TheStreamBeginsWithTheVocabulary. A new command or argument changes this count as well
        // as that list.
        EXPECT_EQ(70u + 154u, next) << "70 proc records and one arg record per argument";
        for (size_t s = 0; s < steps.size(); ++s) {
            std::vector<std::string> records;
            while (next < lines.size() && lines[next].position < ends[s])
                records.push_back(lines[next++].text);
            EXPECT_EQ(steps[s].records, records) << steps[s].call;
        }
        // Catches records that closing the writer would add behind the last step.
        EXPECT_EQ(lines.size(), next) << "nothing after the last call";
    }

    // Declared before the writer, so it is destroyed after it.
    testsupport::TempDir dir;
    std::string path;
    // All three start at 0, which is also where the stream's time starts: a test that leaves them
    // alone gets no time record before its events.
    uint64_t time = 0, deltas = 0, currentDelta = 0;
    ObjRef<DbOutDatabaseBinaryScript> writer;
    uint64_t definitionsEnd = 0;
};

// Checks the definitions in three ways: their extent, the exact first bytes, and the commands a
// reader rebuilds from them. Files recorded earlier don't depend on this list, as each carries its
// own definitions, but the ids and argument types written now do.
TEST_F(ScriptWriter, TheStreamBeginsWithTheVocabulary) {
    std::string content = racf::Reader(path).readFrom(0);
    EXPECT_EQ(definitionsEnd, content.size()) << "the definitions are flushed by the constructor";
    // Three records: the command "::v2::wave_db::data" and its two arguments, id and data. The
    // byte 13 is the length of the name, 19 characters. The last byte of each record is C0 plus
    // the number of bytes before it: 22, 6 and 8 give D6, C6 and C8. Together they take 23 + 7 + 9
    // = 39 bytes.
    EXPECT_EQ(hex(bytes("01 03 13 \"::v2::wave_db::data\" D6 02 03 02 69 64 06 C6"
                        " 02 03 04 64 61 74 61 0A C8")),
              hex(content.substr(0, 39)));

    // Every command as the reading side rebuilds it: id, name, arguments.
    racf::ContentStream stream(path);
    // The reader fills its registry while it reads, so the loop must reach the end of the stream
    // before the registry is questioned. Ids 1 and 2 belong to the records that define commands
    // and arguments; a higher id here would mean that the constructor had recorded an event.
    ScriptReader reader(stream, stream.getLength());
    while (reader.readNext()) ASSERT_LE(reader.getRecord().command->getID(), 2);
    // Ordered by id: the entry at index i is the command with id i + 3. Inserting an entry in the
    // middle moves the ids of all the commands behind it. The number after each argument name is
    // its type as an integer.
    const char* expected[] = {
        "::v2::wave_db::data(id 6, data 10)",
        "::v2::wave_db::data1(id 6, data 2)",
        "::v2::wave_db::data2(id 6, data 4)",
        "::v2::wave_db::data4(id 6, data 6)",
        "::v2::wave_db::data8(id 6, data 8)",
        "::v2::wave_db::unknown_value(id 6)",
        "::v2::wave_db::data_at(id 6, data 10, time 8)",
        "::v2::wave_db::data1_at(id 6, data 2, time 8)",
        "::v2::wave_db::data2_at(id 6, data 4, time 8)",
        "::v2::wave_db::data4_at(id 6, data 6, time 8)",
        "::v2::wave_db::data8_at(id 6, data 8, time 8)",
        "::v2::wave_db::unknown_value_at(id 6, time 8)",
        "::v2::wave_db::time_inc(timeinc 8, deltainc 8, current_delta 8)",
        "::v2::wave_db::delta_inc(deltainc 8)",
        "::v2::wave_db::string(id 6, data 9)",
        "::v2::wave_db::bit_set(id 6, width 6, data 10)",
        "::v2::wave_db::bit_set01(id 6, data 2)",
        "::v2::wave_db::bit_set02(id 6, data 2)",
        "::v2::wave_db::bit_set04(id 6, data 2)",
        "::v2::wave_db::bit_set08(id 6, data 2)",
        "::v2::wave_db::bit_set12(id 6, data 4)",
        "::v2::wave_db::bit_set16(id 6, data 4)",
        "::v2::wave_db::bit_set32(id 6, data 6)",
        "::v2::wave_db::bit_set64(id 6, data 8)",
        "::v2::wave_db::sc_logic_set(id 6, width 6, data 10)",
        "::v2::wave_db::sc_logic_set01(id 6, data 2)",
        "::v2::wave_db::sc_logic_set02(id 6, data 2)",
        "::v2::wave_db::sc_logic_set04(id 6, data 2)",
        "::v2::wave_db::sc_logic_set08(id 6, data 4)",
        "::v2::wave_db::sc_logic_set16(id 6, data 6)",
        "::v2::wave_db::sc_logic_set32(id 6, data 8)",
        "::v2::wave_db::initialize_track(id 6, descriptor 9, name 9, simple_name 9, type_name 9, "
        "visible_name_descriptor 9, size 6, others 4)",
        "::v2::wave_db::initialize_time_units(time_units 8, time_resolution 8)",
        "::v2::wave_db::set_fastest_system_clock_in_ps(clock 8)",
        "::v2::evd::init_process(process 5, path 9, count 6, events 10)",
        "::v2::evd::init_event(event 5, channel 5, path 9, name 9)",
        "::v2::evd::init_prim_channel(channel 5, path 9, name 9)",
        "::v2::evd::process_r(process 5, timeout 2, reset 2)",
        "::v2::evd::process_t()",
        "::v2::evd::process_s()",
        "::v2::evd::process_s_cycles(cycles 5)",
        "::v2::evd::process_s_event(event 5)",
        "::v2::evd::process_s_event_vector_and(count 6, events 10)",
        "::v2::evd::process_s_event_vector_or(count 6, events 10)",
        "::v2::evd::process_s_time(time_delta 8)",
        "::v2::evd::process_s_time_event(time_delta 8, event 5)",
        "::v2::evd::process_s_time_event_vector_and(time_delta 8, count 6, events 10)",
        "::v2::evd::process_s_time_event_vector_or(time_delta 8, count 6, events 10)",
        "::v2::evd::event_notify(event 5)",
        "::v2::evd::event_notify_time(event 5, time 8)",
        "::v2::evd::event_notify_time_dummy(event 5, time 8)",
        "::v2::evd::event_notify_delayed(event 5)",
        "::v2::evd::event_notify_delayed_time(event 5, time 8)",
        "::v2::evd::event_cancel(event 5)",
        "::v2::evd::event_trigger(event 5)",
        "::v2::evd::request_update(channel 5)",
        "::v2::stack_ip_vector(count 6, stack_ip_vector 10)",
        "::v2::wave_db::end_of_simulation(lastEventTime 8)",
        "::v2::wave_db::initialize_transaction_track(id 6, descriptor 9, path 9, "
        "visibleNameDescriptor 9)",
        "::v2::wave_db::write_initial_data_for_tlm_transaction_track(descriptor 9)",
        "::v2::wave_db::start_transaction(id 6, startTime 8, isRead 2, size 6, transactionId 8)",
        "::v2::wave_db::end_transaction(id 6, endTime 8, transactionId 8)",
        "::v2::wave_db::transaction_phase_change_start(id 6, time 8, transactionId 8)",
        "::v2::wave_db::transaction_phase_change_end(id 6)",
        "::v2::wave_db::add_socket_info(socketDescriptor 9, socketHandleDescriptor 9, "
        "socketPairHandleDescriptor 9, isTarget 2)",
        "::v2::wave_db::add_socket_pair_track(socketPairHandleDescriptor 9)",
        "::v2::wave_db::mark_database_track_as_traced(visibleNameDescriptor 9, descriptor 9)",
        "::v2::wave_db::start_method_transaction(trackId 6, transactionId 8)",
        "::v2::wave_db::end_method_transaction(trackId 6, transactionId 8)",
        "::v2::wave_db::initialize_method_transaction_track(id 6, descriptor 9, visibleName 9, "
        "simpleName 9)",
    };
    // Ties the list to the loop's bounds; without it a shorter list would be read past its end.
    static_assert(sizeof expected / sizeof expected[0] == 70, "70 commands");
    for (unsigned id = 3; id <= 72; ++id) {
        const auto* command = reader.getRegistry().getCommand(uint8_t(id));
        // Fatal, since the next line dereferences the command.
        ASSERT_NE(nullptr, command) << id;
        std::string text = std::string(command->getName().c_str()) + "(";
        for (unsigned i = 0; i < command->getArgumentCount(); ++i) {
            if (i > 0) text += ", ";
            text += std::string(command->getArgumentName(i).c_str()) + " " +
                    std::to_string(int(command->getArgumentType(i)));
        }
        EXPECT_EQ(expected[id - 3], text + ")") << id;
    }
    // Id 72 is the last one: a command added to the writer but not to the list fails here.
    EXPECT_EQ(nullptr, reader.getRegistry().getCommand(73));
}

// Pins the encoding itself, which the tests on printed records can't see because writer and reader
// could change together. The time stays 0, so no time record comes between. Tracks 5 and 100 are
// not declared: an event by number is written with the number it is given.
TEST_F(ScriptWriter, ByteExactRecords) {
    writer->processTerminated();
    uint32_t value = 300;
    writer->addEvent(5ul, &value, 4);
    uint8_t bit = 1;
    writer->addEvent(100ul, &bit, 1);
    // The ids follow from the list above: process_t is 41, or 29 in hexadecimal, data4 is 6 and
    // data1 is 4. The value 300 is 2 * 128 + 44 and takes two bytes, 82 2C, seven bits in each
    // with the high part first and the top bit set on the byte that has a successor. The closing
    // bytes C1, C4 and C3 again count the 1, 4 and 3 bytes before them.
    EXPECT_EQ("29 C1 06 05 82 2C C4 04 64 01 C3", hex(eventBytes()))
        << "process_t; data4 of track 5 with 300; a one-bit change on track 100 in 4 bytes";
}

// Gives the same calls to the file writer and to one over a string in memory. The uncompressed
// content of the file must equal the string, so compression belongs to the file's stream and
// leaves the recording itself unchanged.
TEST_F(ScriptWriter, AnyStreamGetsTheSameRecording) {
    // Outlives the block below because the sink keeps only a pointer to it.
    std::string plain;
    {
        ObjRef<DbOutDatabaseBinaryScript> other(
            new DbOutDatabaseBinaryScript(sinkInto(&plain), time, deltas, currentDelta));
        // Both writers watch the same three counters, so each pass sets time to 5 itself and puts
        // it back to 0. Each writer keeps its own last written time and therefore records the same
        // step of 5. The list holds plain pointers; the two references keep the objects alive.
        for (DbOutDatabaseBinaryScript* w : {writer.operator->(), other.operator->()}) {
            time = 5;
            uint16_t value = 513;
            w->addEvent(3ul, &value, 2);
            w->processSuspendedCycles(2);
            time = 0;
        }
        other->close();
    }
    // The reference to the second writer ended with the block, so the finalizer can destroy it
    // while the string is still there.
    EXPECT_TRUE(Finalizer::run());
    writer->close();
    EXPECT_EQ(hex(racf::Reader(path).readFrom(0)), hex(plain));
}

// Calls the recording operations one after another. The steps depend on each other: track numbers,
// object numbers and the last written time carry over, so a step inserted in the middle can change
// the records of later ones. Several steps move the time before a call that writes no time record;
// the difference then stays pending and turns up in the next call that does.
TEST_F(ScriptWriter, EveryOperationDecodesToItsRecord) {
    Specification signal;
    signal.descriptor = "top.sig";
    signal.name = "top.sig";
    signal.simpleName = "sig";
    signal.typeName = "bool";
    signal.visibleNameDescriptor = "top.sig@v";
    // These three are packed into the last number of the track's record, 33283: the value kind 3
    // in the low bits, the tlm kind 2 times 256, which is 512, and 32768 for being traced with the
    // parent. 3 + 512 + 32768 = 33283.
    signal.valueKind = 3;
    signal.tlmKind = 2;
    signal.withParent = true;
    // The first three values lie above the signed maximum of their width, so a signed reading
    // would print them as negative. The bytes of the 64-bit value all differ, so a wrong byte
    // order would show.
    uint8_t u8 = 200;
    uint16_t u16 = 65000;
    uint32_t u32 = 4000000000u;
    uint64_t u64 = 0x0123456789ABCDEFull;
    // Three bytes match none of the fixed sizes 1, 2, 4 and 8, so the value goes out through the
    // general command with its length.
    const char three[3] = {1, 2, 3};
    uint64_t notifyAt = 12;
    uint64_t zero = 0;
    uint64_t delta7 = 7;

    // The lambdas capture by reference and run later, inside checkSteps(). The variables above
    // must live until then, and each change of time or deltas takes effect in the order of the
    // steps, not while this list is built.
    std::vector<Step> steps = {
        {"initializeTimeUnits",
         [&] { writer->initializeTimeUnits(1000, 1); },
         {"::v2::wave_db::initialize_time_units 1000 1"}},
        {"setFastestSystemClockInPS",
         [&] { writer->setFastestSystemClockInPS(10000); },
         {"::v2::wave_db::set_fastest_system_clock_in_ps 10000"}},
        {"initializeDatabaseTrack",
         [&] { EXPECT_EQ(1u, writer->initializeDatabaseTrack(signal, 1)); },
         {"::v2::wave_db::initialize_track 1 \"top.sig\" \"top.sig\" \"sig\" \"bool\" "
          "\"top.sig@v\" 1 33283"}},
        {"initializeTransactionDatabaseTrack",
         [&] {
             // Value tracks and transaction tracks draw from one sequence of numbers but are
             // looked up separately by descriptor. That is why "top.sig", already value track 1,
             // gets the new number 3 as a transaction track two steps below, while repeated
             // declarations return the old number and write nothing.
             EXPECT_EQ(2u, writer->initializeTransactionDatabaseTrack("top.sock", "top/sock", "v"));
         },
         {"::v2::wave_db::initialize_transaction_track 2 \"top.sock\" \"top/sock\" \"v\""}},
        {"initializeDatabaseTrack again",
         [&] { EXPECT_EQ(1u, writer->initializeDatabaseTrack(signal, 8)); },
         {}},
        {"initializeTransactionDatabaseTrack again",
         [&] { EXPECT_EQ(2u, writer->initializeTransactionDatabaseTrack("top.sock", "x", "y")); },
         {}},
        {"a transaction track under a value track's descriptor",
         [&] { EXPECT_EQ(3u, writer->initializeTransactionDatabaseTrack("top.sig", "p", "v")); },
         {"::v2::wave_db::initialize_transaction_track 3 \"top.sig\" \"p\" \"v\""}},
        {"writeInitialDataForTlmTransactionTrack",
         [&] { writer->writeInitialDataForTlmTransactionTrack("top.sock"); },
         {"::v2::wave_db::write_initial_data_for_tlm_transaction_track \"top.sock\""}},
        {"addEvent 1 byte at time 10",
         [&] {
             // From 0 to 10: the step of 10 is written before the event. The events that follow at
             // the same time need no step of their own.
             time = 10;
             writer->addEvent(1ul, &u8, 1);
         },
         {"::v2::wave_db::time_inc 10 0 0", "::v2::wave_db::data1 1 200"}},
        {"addEvent 2 bytes",
         [&] { writer->addEvent(1ul, &u16, 2); },
         {"::v2::wave_db::data2 1 65000"}},
        {"addEvent 4 bytes",
         [&] { writer->addEvent(1ul, &u32, 4); },
         {"::v2::wave_db::data4 1 4000000000"}},
        {"addEvent 8 bytes",
         [&] { writer->addEvent(1ul, &u64, 8); },
         {"::v2::wave_db::data8 1 81985529216486895"}},
        {"addEvent 3 bytes",
         [&] { writer->addEvent(1ul, three, 3); },
         {"::v2::wave_db::data 1 (3 bytes) [1, 2, 3]"}},
        {"addEvent size 0",
         [&] { writer->addEvent(1ul, &u8, 0); },
         {"::v2::wave_db::unknown_value 1"}},
        {"addEvent no value",
         [&] { writer->addEvent(1ul, nullptr, 4); },
         {"::v2::wave_db::unknown_value 1"}},
        {"addEvent by descriptor",
         [&] { writer->addEvent("top.sig", &u8, 1); },
         {"::v2::wave_db::data1 1 200"}},
        {"addEvent by an undeclared descriptor, at a new time",
         [&] {
             // The unknown descriptor stops the call before the time is written, so the move from
             // 10 to 11 stays pending. The addEventAt calls below don't write it either, as they
             // carry their own time.
             time = 11;
             writer->addEvent("top.nothing", &u8, 1);
         },
         {}},
        {"addEventAt 1 byte",
         [&] { writer->addEventAt(1ul, &u8, 1, 5); },
         {"::v2::wave_db::data1_at 1 200 5"}},
        {"addEventAt 2 bytes",
         [&] { writer->addEventAt(1ul, &u16, 2, 5); },
         {"::v2::wave_db::data2_at 1 65000 5"}},
        {"addEventAt 4 bytes",
         [&] { writer->addEventAt(1ul, &u32, 4, 5); },
         {"::v2::wave_db::data4_at 1 4000000000 5"}},
        {"addEventAt 8 bytes",
         [&] { writer->addEventAt(1ul, &u64, 8, 5); },
         {"::v2::wave_db::data8_at 1 81985529216486895 5"}},
        {"addEventAt 3 bytes",
         [&] { writer->addEventAt(1ul, three, 3, 5); },
         {"::v2::wave_db::data_at 1 (3 bytes) [1, 2, 3] 5"}},
        {"addEventAt no value",
         [&] { writer->addEventAt(1ul, nullptr, 1, 5); },
         {"::v2::wave_db::unknown_value_at 1 5"}},
        {"addStringEvent, a new delta",
         [&] {
             // The record is time_inc 1 2 0: the 1 is left from the move to 11 above, the 2 is the
             // new delta count.
             deltas = 2;
             writer->addStringEvent(1ul, "text");
         },
         {"::v2::wave_db::time_inc 1 2 0", "::v2::wave_db::string 1 \"text\""}},
        {"addStringEvent null",
         [&] { writer->addStringEvent(1ul, String()); },
         {"::v2::wave_db::string 1 \"\""}},
        {"addBitSetEvent",
         [&] { writer->addBitSetEvent(1ul, BitSet(8, 0xA5)); },
         {"::v2::wave_db::bit_set08 1 165"}},
        {"addScLogicSetEvent",
         [&] { writer->addScLogicSetEvent(1ul, ScLogicSet(1)); },
         {"::v2::wave_db::sc_logic_set01 1 0"}},
        {"initializeProcess",
         [&] {
             // Objects are numbered from 1 when the writer first meets them: the process gets 1,
             // the two events 2 and 3. The events go out as one block of four bytes per number,
             // lowest byte first, hence 8 bytes for two events.
             writer->initializeProcess(process(0), "top.p", {event(1), event(2)});
         },
         {"::v2::evd::init_process 1 \"top.p\" 2 (8 bytes) [2, 0, 0, 0, 3, 0, 0, 0]"}},
        {"initializeEvent",
         [&] { writer->initializeEvent(event(1), channel(3), "top.e", "e"); },
         {"::v2::evd::init_event 2 4 \"top.e\" \"e\""}},
        {"initializePrimitiveChannel",
         [&] { writer->initializePrimitiveChannel(channel(3), "top.ch", "ch"); },
         {"::v2::evd::init_prim_channel 4 \"top.ch\" \"ch\""}},
        {"processResumed, a new delta count",
         [&] {
             // Time hasn't moved, so the shorter delta_inc is enough, with 3 - 2 = 1. It has no
             // field for currentDelta; the new value 1 first shows in the next time_inc.
             deltas = 3;
             currentDelta = 1;
             writer->processResumed(process(0), true, false);
         },
         {"::v2::wave_db::delta_inc 1", "::v2::evd::process_r 1 1 0"}},
        {"processTerminated, time moved (no time first)",
         [&] {
             // This call and the suspend, notify and cancel calls after it write no time. The
             // difference 15 - 11 = 4 appears only with eventTrigger, as time_inc 4 0 1.
             time = 15;
             writer->processTerminated();
         },
         {"::v2::evd::process_t"}},
        {"processSuspendedStatic",
         [&] { writer->processSuspendedStatic(); },
         {"::v2::evd::process_s"}},
        {"processSuspendedCycles",
         [&] { writer->processSuspendedCycles(-3); },
         {"::v2::evd::process_s_cycles -3"}},
        {"processSuspendedEvent",
         [&] { writer->processSuspendedEvent(event(2)); },
         {"::v2::evd::process_s_event 3"}},
        {"processSuspendedEventVectorAnd",
         [&] { writer->processSuspendedEventVectorAnd({event(1)}); },
         {"::v2::evd::process_s_event_vector_and 1 (4 bytes) [2, 0, 0, 0]"}},
        {"processSuspendedEventVectorOr, empty",
         [&] { writer->processSuspendedEventVectorOr({}); },
         {"::v2::evd::process_s_event_vector_or 0 (0 bytes) []"}},
        {"processSuspendedTime",
         [&] { writer->processSuspendedTime(delta7); },
         {"::v2::evd::process_s_time 7"}},
        {"processSuspendedTimeEvent",
         [&] { writer->processSuspendedTimeEvent(delta7, event(1)); },
         {"::v2::evd::process_s_time_event 7 2"}},
        {"processSuspendedTimeEventVectorAnd, a new object",
         [&] {
             // event(5) hasn't been introduced by an initialize call; it simply gets the next free
             // number, 5. The block keeps the order of the call, so 5 stands before 2.
             writer->processSuspendedTimeEventVectorAnd(delta7, {event(5), event(1)});
         },
         {"::v2::evd::process_s_time_event_vector_and 7 2 (8 bytes) [5, 0, 0, 0, 2, 0, 0, 0]"}},
        {"processSuspendedTimeEventVectorOr, empty",
         [&] { writer->processSuspendedTimeEventVectorOr(delta7, {}); },
         {"::v2::evd::process_s_time_event_vector_or 7 0 (0 bytes) []"}},
        {"eventNotify", [&] { writer->eventNotify(event(1)); }, {"::v2::evd::event_notify 2"}},
        {"eventNotifyTime",
         [&] { writer->eventNotifyTime(event(1), notifyAt); },
         {"::v2::evd::event_notify_time 2 12"}},
        {"eventNotifyTimeDummy",
         [&] { writer->eventNotifyTimeDummy(event(1), notifyAt); },
         {"::v2::evd::event_notify_time_dummy 2 12"}},
        {"eventNotifyDelayed",
         [&] { writer->eventNotifyDelayed(event(2)); },
         {"::v2::evd::event_notify_delayed 3"}},
        {"eventNotifyDelayedTime",
         [&] { writer->eventNotifyDelayedTime(event(2), notifyAt); },
         {"::v2::evd::event_notify_delayed_time 3 12"}},
        {"eventCancel", [&] { writer->eventCancel(event(2)); }, {"::v2::evd::event_cancel 3"}},
        {"eventTrigger at time 0: the ordinary emission",
         [&] { writer->eventTrigger(event(1), zero); },
         {"::v2::wave_db::time_inc 4 0 1", "::v2::evd::event_trigger 2"}},
        {"requestUpdate",
         [&] { writer->requestUpdate(channel(3)); },
         {"::v2::evd::request_update 4"}},
        {"requestUpdate of no channel",
         [&] { writer->requestUpdate(nullptr); },
         {"::v2::evd::request_update 0"}},
        {"stackIP",
         [&] {
             // Addresses are stored in the pointer width of the machine that records, lowest byte
             // first: 0x1234 begins with 52, 18 (0x34, 0x12). The expected record below therefore
             // has a form for 8-byte pointers and one for the others.
             writer->stackIP({reinterpret_cast<void*>(0x1234), reinterpret_cast<void*>(0x10)});
         },
         {sizeof(void*) == 8
              ? "::v2::stack_ip_vector 2 (16 bytes) [52, 18, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, "
                "0, 0, 0]"
              : "::v2::stack_ip_vector 2 (8 bytes) [52, 18, 0, 0, 16, 0, 0, 0]"}},
        {"stackIP, empty", [&] { writer->stackIP({}); }, {"::v2::stack_ip_vector 0 (0 bytes) []"}},
        {"addStartTransactionEvent, time moved",
         [&] {
             // 20 - 15 gives the step of 5. The times passed to the transaction calls, 20, 21 and
             // 25, are plain arguments and don't move the stream's time: the next step is still
             // counted from 20.
             time = 20;
             writer->addStartTransactionEvent(2ul, 20, true, 64, 99);
         },
         {"::v2::wave_db::time_inc 5 0 1", "::v2::wave_db::start_transaction 2 20 1 64 99"}},
        {"addTransactionStatusAndPhaseChangeStartEvent",
         [&] { writer->addTransactionStatusAndPhaseChangeStartEvent(2ul, 21, 99); },
         {"::v2::wave_db::transaction_phase_change_start 2 21 99"}},
        {"addTransactionStatusAndPhaseChangeEndEvent",
         [&] { writer->addTransactionStatusAndPhaseChangeEndEvent(2ul); },
         {"::v2::wave_db::transaction_phase_change_end 2"}},
        {"addEndTransactionEvent",
         [&] { writer->addEndTransactionEvent(2ul, 25, 99); },
         {"::v2::wave_db::end_transaction 2 25 99"}},
        {"addSocketInfo, time moved (no time first)",
         [&] {
             // The socket calls write no time, so the step of 30 - 20 = 10 waits until
             // markDatabaseTrackAsTraced().
             time = 30;
             writer->addSocketInfo("top.s", "top.s@h", "top.pair", true);
         },
         {"::v2::wave_db::add_socket_info \"top.s\" \"top.s@h\" \"top.pair\" 1"}},
        {"addSocketPairTrack",
         [&] { writer->addSocketPairTrack("top.pair"); },
         {"::v2::wave_db::add_socket_pair_track \"top.pair\""}},
        {"markDatabaseTrackAsTraced: the visible-name descriptor first",
         [&] { writer->markDatabaseTrackAsTraced("top.desc", "top.visible"); },
         {"::v2::wave_db::time_inc 10 0 1",
          "::v2::wave_db::mark_database_track_as_traced \"top.visible\" \"top.desc\""}},
        {"endOfSimulation",
         [&] { writer->endOfSimulation(30); },
         {"::v2::wave_db::end_of_simulation 30"}},
    };

    // Closes the writer, so no further calls can be recorded below this line.
    checkSteps(steps);

    // Walking backwards gives the same records in the opposite order.
    std::vector<Line> lines = readBack();
    // Covers the definitions as well as the events, since nothing is filtered by position here.
    std::vector<Line> backwards;
    {
        racf::ContentStream content(path);
        ScriptReader reader(content, content.getLength());
        reader.startBackward();
        while (reader.readPrevious())
            backwards.push_back({reader.getRecord().position, printed(reader)});
    }
    // Fatal, because the loop below indexes both lists with the length of the first.
    ASSERT_EQ(lines.size(), backwards.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        // The record at i from the front is the one at size - 1 - i in the backward list; equal
        // positions show that both directions find the same record boundaries.
        EXPECT_EQ(lines[i].position, backwards[lines.size() - 1 - i].position);
        EXPECT_EQ(lines[i].text, backwards[lines.size() - 1 - i].text);
    }
}

// Follows the difference between the current counters and the last ones written. A time_inc holds
// the advance of time, the advance of the delta count and the current delta as it is; when only
// the delta count moved, delta_inc is written instead. The steps build on each other's last
// written values.
TEST_F(ScriptWriter, TimeSteps) {
    uint8_t bit = 1;
    // Times handed to emitFutureTime() and eventTrigger(); `now` and `atLast` get their values
    // inside the steps that use them.
    uint64_t future = 100, atLast = 0, now = 0, zeroTime = 0;
    std::vector<Step> steps = {
        {"two events at one time and delta: one step before the first",
         [&] {
             // Everything starts from 0, so the first event records 40, 5 and 2 in full; the
             // second finds nothing changed and adds only its own record.
             time = 40;
             deltas = 5;
             currentDelta = 2;
             writer->addEvent(1ul, &bit, 1);
             writer->addEvent(2ul, &bit, 1);
         },
         {"::v2::wave_db::time_inc 40 5 2", "::v2::wave_db::data1 1 1",
          "::v2::wave_db::data1 2 1"}},
        {"a new delta at the same time",
         [&] {
             // 9 - 5 = 4 with the time unchanged.
             deltas = 9;
             writer->addEvent(1ul, &bit, 1);
         },
         {"::v2::wave_db::delta_inc 4", "::v2::wave_db::data1 1 1"}},
        {"nothing moved: emitTime writes nothing", [&] { writer->emitTime(); }, {}},
        {"emitFutureTime(0) and emitFutureTime(now) are emitTime",
         [&] {
             // Time 0 stands for "now", and so does a time equal to the current one. Both calls
             // write an ordinary step with the current delta 2: 45 - 40 and 50 - 45.
             time = 45;
             writer->emitFutureTime(zeroTime);
             time = 50;
             now = 50;
             writer->emitFutureTime(now);
         },
         {"::v2::wave_db::time_inc 5 0 2", "::v2::wave_db::time_inc 5 0 2"}},
        {"emitFutureTime at the stream's time, the current time behind it",
         [&] {
             // The given time differs from the current 48 but equals the stream's last time, 50. A
             // step is written even though it advances nothing, and its delta fields are 0 because
             // the time isn't the current one.
             atLast = 50;
             time = 48;
             writer->emitFutureTime(atLast);
         },
         {"::v2::wave_db::time_inc 0 0 0"}},
        {"a trigger in the future, then an event at the current time",
         [&] {
             // The trigger at 100 moves the stream's time forward by 100 - 60 = 40. The event at
             // the current time then has to go back by 40, which as an unsigned 64-bit number is
             // 2^64 - 40 = 18446744073709551576. A reader that adds modulo 2^64 lands on 60 again.
             time = 60;
             writer->emitTime();
             writer->eventTrigger(event(0), future);
             writer->addEvent(1ul, &bit, 1);
         },
         {"::v2::wave_db::time_inc 10 0 2", "::v2::wave_db::time_inc 40 0 0",
          "::v2::evd::event_trigger 1", "::v2::wave_db::time_inc 18446744073709551576 0 2",
          "::v2::wave_db::data1 1 1"}},
        {"addEventAt leaves the stream's time alone",
         [&] {
             // The explicit time 65 goes into the event's record and nowhere else. The next step
             // is still counted from 60 and 9, giving 70 - 60 = 10 and 10 - 9 = 1.
             time = 70;
             deltas = 10;
             writer->addEventAt(1ul, &bit, 1, 65);
             writer->addEvent(1ul, &bit, 1);
         },
         {"::v2::wave_db::data1_at 1 1 65", "::v2::wave_db::time_inc 10 1 2",
          "::v2::wave_db::data1 1 1"}},
        {"time wraps past 2^64 - 1",
         [&] {
             // The first step is 2^64 - 1 - 70. From there to 3 the unsigned subtraction wraps and
             // gives 4, so the sum of the steps stays right modulo 2^64.
             time = UINT64_MAX;
             writer->emitTime();
             time = 3;
             writer->emitTime();
         },
         {"::v2::wave_db::time_inc 18446744073709551545 0 2", "::v2::wave_db::time_inc 4 0 2"}},
    };
    checkSteps(steps);
}

// The width chooses the command. Bit sets have commands of their own for 1, 2, 4, 8, 12, 16, 32
// and 64 bits, logic sets for 1, 2, 4, 8, 16 and 32 values; other widths go out as a width and a
// block of bytes. The tables mix both kinds, including 0 and widths one past a fixed size.
TEST_F(ScriptWriter, BitSetAndLogicSetWidths) {
    // Bit 0 is the lowest bit of the number. Width 7 keeps bits 0, 2 and 6: 1 + 4 + 64 = 69. Width
    // 12 keeps 0, 2, 6, 7 and 8: 1 + 4 + 64 + 128 + 256 = 453. Blocks are rounded up to whole
    // bytes, so 65 bits take 9.
    struct Case {
        unsigned width;
        const char* record;
    } bitCases[] = {
        {0, "::v2::wave_db::bit_set 1 0 (0 bytes) []"},
        {1, "::v2::wave_db::bit_set01 1 1"},
        {2, "::v2::wave_db::bit_set02 1 1"},
        {3, "::v2::wave_db::bit_set 1 3 (1 bytes) [5]"},
        {4, "::v2::wave_db::bit_set04 1 5"},
        {7, "::v2::wave_db::bit_set 1 7 (1 bytes) [69]"},
        {8, "::v2::wave_db::bit_set08 1 197"},
        {12, "::v2::wave_db::bit_set12 1 453"},
        {16, "::v2::wave_db::bit_set16 1 45509"},
        {24, "::v2::wave_db::bit_set 1 24 (3 bytes) [197, 177, 160]"},
        {32, "::v2::wave_db::bit_set32 1 2158014917"},
        {64, "::v2::wave_db::bit_set64 1 9223372039012790725"},
        {65, "::v2::wave_db::bit_set 1 65 (9 bytes) [197, 177, 160, 128, 0, 0, 0, 128, 1]"},
    };
    for (const Case& c : bitCases) {
        // Bits 0, 2, 6, 7, 8, 12, 13, 15, 21, 23, 31, 63 and 64, cut to the width.
        BitSet bits;
        // Sets the width first; setBit() calls beyond it then have no effect, which lets one list
        // of bits serve all the cases.
        bits.init(c.width);
        for (unsigned b : {0u, 2u, 6u, 7u, 8u, 12u, 13u, 15u, 21u, 23u, 31u, 63u, 64u})
            bits.setBit(b, true);
        writer->addBitSetEvent(1ul, bits);
    }
    // Each value takes two bits, the first value in the lowest ones. The values 1, 2, 3 and 0 give
    // 1 + 2 * 4 + 3 * 16 = 57, and eight of them give 57 + 57 * 256 = 14649. From width 16 on, the
    // X at index 15 adds 3 * 2^30, giving 3221240121. With 33 values the 66 bits need 9 bytes.
    struct LogicCase {
        unsigned width;
        const char* record;
    } logicCases[] = {
        {0, "::v2::wave_db::sc_logic_set 1 0 (0 bytes) []"},
        {1, "::v2::wave_db::sc_logic_set01 1 1"},
        {2, "::v2::wave_db::sc_logic_set02 1 9"},
        {3, "::v2::wave_db::sc_logic_set 1 3 (1 bytes) [57]"},
        {4, "::v2::wave_db::sc_logic_set04 1 57"},
        {8, "::v2::wave_db::sc_logic_set08 1 14649"},
        {16, "::v2::wave_db::sc_logic_set16 1 3221240121"},
        {32, "::v2::wave_db::sc_logic_set32 1 3221240121"},
        {33, "::v2::wave_db::sc_logic_set 1 33 (9 bytes) [57, 57, 0, 192, 0, 0, 0, 0, 0]"},
    };
    for (const LogicCase& c : logicCases) {
        // 1, 2 (Z), 3 (X), 0 repeated through the first 8 values, X at 15.
        ScLogicSet values(c.width);
        const ScLogicSet::Value pattern[] = {ScLogicSet::Value_1, ScLogicSet::Value_Z,
                                             ScLogicSet::Value_X, ScLogicSet::Value_0};
        // As with the bits, indices beyond the width leave the set unchanged: width 1 keeps only
        // the first value.
        for (unsigned i = 0; i < 8; ++i) values.setValue(i, pattern[i % 4]);
        values.setValue(15, ScLogicSet::Value_X);
        writer->addScLogicSetEvent(1ul, values);
    }
    // One list in the order of the calls, bit sets first. The counters stay 0 throughout, so no
    // time records come between.
    std::vector<std::string> expected;
    for (const Case& c : bitCases) expected.push_back(c.record);
    for (const LogicCase& c : logicCases) expected.push_back(c.record);
    EXPECT_EQ(expected, events());
}

// Checks how tracks get their numbers and when a descriptor counts as declared. Numbers run from 1
// across both kinds of track, and a repeated declaration uses up none.
TEST_F(ScriptWriter, TracksShareOneIdSequence) {
    Specification a, b;
    a.descriptor = "a";
    b.descriptor = "b";
    EXPECT_EQ(1u, writer->initializeDatabaseTrack(a, 4));
    EXPECT_EQ(8, a.asked) << "every property asked once";
    // "a" is already a value track, yet as a transaction track it is new and takes the next
    // number.
    EXPECT_EQ(2u, writer->initializeTransactionDatabaseTrack("a", "", ""));
    EXPECT_EQ(3u, writer->initializeDatabaseTrack(b, 4));
    // The different size is ignored: the track keeps its number and its first record.
    EXPECT_EQ(1u, writer->initializeDatabaseTrack(a, 2));
    EXPECT_EQ(9, a.asked) << "a declared track is found by its descriptor alone";
    // An event by a descriptor never declared leaves no entry behind: a
    // later declaration of it still gets a track of its own.
    uint8_t bit = 1;
    // Writes nothing, which the count of five records below confirms: four declarations and the
    // one event after "c" was declared.
    writer->addEvent("c", &bit, 1);
    Specification c;
    c.descriptor = "c";
    EXPECT_EQ(4u, writer->initializeDatabaseTrack(c, 1));
    writer->addEvent("c", &bit, 1);
    std::vector<std::string> records = events();
    // Fatal, since records 3 and 4 are read next.
    ASSERT_EQ(5u, records.size());
    EXPECT_EQ("::v2::wave_db::initialize_track 4 \"c\" \"\" \"\" \"\" \"\" 1 0", records[3]);
    EXPECT_EQ("::v2::wave_db::data1 4 1", records[4]);
}

// Changes the file behind the writer's back and checks what the failed close reports and in what
// state it leaves the writer.
TEST_F(ScriptWriter, CloseReportsAFileThatStoppedBeingOurs) {
    uint8_t bit = 1;
    // Gives the writer something to record after the definitions, which the constructor has
    // already flushed.
    writer->addEvent(1ul, &bit, 1);
    // Another writer re-created the file meanwhile: its signature changed.
    std::string content = testsupport::readFile(path);
    // Keeps the index 8 + 448 inside the content; a shorter file stops the test here.
    ASSERT_GT(content.size(), 8u + 456u);
    // An exclusive or with a value other than 0 changes the byte whatever it was.
    content[8 + 448] ^= 0x55;
    testsupport::writeFile(path, content);
    // The exception has two lines, which thrownText() joins with " / ": the file concerned, then
    // the cause.
    EXPECT_EQ("Writing the binary script \"" + path + "\" / BinaryWriter failed",
              thrownText([&] { writer->close(); }));
    // A close that fails still leaves the writer closed. A later event reports the cause alone,
    // without the line that names the file, and a second close does nothing instead of throwing
    // again.
    EXPECT_TRUE(writer->isClosed());
    EXPECT_EQ("BinaryWriter failed", thrownText([&] { writer->addEvent(1ul, &bit, 1); }));
    EXPECT_EQ("no exception", thrownText([&] { writer->close(); }));
}

// A path in a directory that doesn't exist makes the constructor itself throw, not the first
// event.
TEST_F(ScriptWriter, AFileThatCannotBeCreated) {
    std::string missing = dir.path("no/such/dir/script.bin");
    std::string text = thrownText([&] {
        ObjRef<DbOutDatabaseBinaryScript> other(
            new DbOutDatabaseBinaryScript(missing.c_str(), time, deltas, currentDelta));
    });
    // Position 0 means that the text starts with the line naming the file. What follows is left
    // open, as only the first line is fixed here; on a failure the whole text is printed.
    EXPECT_EQ(0u, text.find("Writing the binary script \"" + missing + "\" / ")) << text;
}

}  // namespace
