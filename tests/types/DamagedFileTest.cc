// Damaged types databases: a rich database is cut in every place and
// damaged in its tables, lists, references, texts and kinds, then read and
// queried the way the program does (TypesExercise). Every variant gives a
// clean refusal, or answers: never a crash, a hang or a wild read. Each
// variant runs in a child process killed after 60 seconds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/Files.h"
#include "types/TypesTestSupport.h"
#include "types/exercise/TypesExercise.h"
#include "utl/InputStream.h"

namespace types_test {
namespace {

using _jyx_telva_object::ObjRef;
using _jyx_telva_utl::indexed_memory::IndexedMemory;
using _jyx_telva_v2::types::impl::TypeUtilities;

// What a child process left behind. The output holds whatever arrived before the end, also when
// the child crashed or was killed, and both flags being false means a crash, a nonzero status or a
// child that was not started.
struct ChildResult {
    bool exited = false;  // ended by itself with status 0
    bool timedOut = false;
    std::string output;
};

// Runs `body` in a child process and returns what it printed.
ChildResult runInChild(const std::function<std::string()>& body) {
    ChildResult result;
    int pipes[2];
    if (pipe(pipes) != 0) return result;
    // Output still buffered here would be copied into the child by fork and could then be printed
    // by both processes.
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipes[0]);
        // The text is sent once the body has finished, so a child that crashes within the body
        // sends nothing and its output stays empty.
        const std::string text = body();
        std::size_t done = 0;
        while (done < text.size()) {
            // A write may take just part of the text, and it waits while the pipe is full. The
            // loop goes on from the first byte not yet sent.
            const ssize_t n = write(pipes[1], text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += std::size_t(n);
        }
        // Leaves without running exit handlers or static destructors, which belong to the test
        // program the child is a copy of.
        _exit(0);
    }
    // The parent has to close its own copy of the writing end. While it stayed open, the read
    // below would not report the end of the output after the child is gone.
    close(pipes[1]);
    // One deadline covers the whole run, so a child that keeps printing slowly is stopped as well.
    // The steady clock does not follow changes of the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            // SIGKILL cannot be caught or ignored, so the waitpid after the loop is sure to
            // return.
            kill(child, SIGKILL);
            break;
        }
        struct pollfd wait = {pipes[0], POLLIN, 0};
        // A timeout or an interrupting signal leads back to the deadline check, which decides
        // whether to go on waiting.
        if (poll(&wait, 1, int(left.count())) <= 0) continue;
        const ssize_t n = read(pipes[0], buffer, sizeof buffer);
        // Zero is the end of the output: the child has ended, by itself or by a crash, and its end
        // of the pipe is closed. Which of the two it was is told by the status below.
        if (n <= 0) break;
        result.output.append(buffer, std::size_t(n));
    }
    close(pipes[0]);
    int status = 0;
    // Collects the child in every case, a killed one too, so that the many children of a run do
    // not stay behind as zombies.
    waitpid(child, &status, 0);
    result.exited = !result.timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

// The 32-bit word at `offset` of the slot `handle`.
uint32_t& word(IndexedMemory& heap, uint32_t handle, std::size_t offset) {
    // The offset counts bytes. The result is a reference into the slot, so it serves for reading
    // and for damaging, and calls can be nested: the word at 4 of the root is a handle, and word 0
    // of that handle's slot is one step further.
    return *reinterpret_cast<uint32_t*>(static_cast<char*>(heap.deref(handle)) + offset);
}

// A handle of no pool of any memory.
constexpr uint32_t kOutside = 0x7C000001;

// Root table offsets: the object file map and the five tables.
const std::size_t kRootTables[] = {0, 32, 64, 96, 128, 160};

// Holds a sound database as a file and as bytes. Damage made through the memory starts from the
// file, and damage made to single bytes or to the length starts from the bytes.
class DamagedFileTest : public TypesTest {
  protected:
    void SetUp() override {
        TypesTest::SetUp();
        sound = path("rich.tdb");
        TypesBuilder b;
        buildRichDatabase(b);
        b.write(sound);
        soundBytes = testsupport::readFile(sound);
        run("namespace eval ::v2::types {}");
        // The three filters accept whatever they are asked about, so no record is hidden from the
        // queries. They are defined before a child is forked, and the child inherits them.
        run("proc ::v2::types::types_filter {name} { return 1 }");
        run("proc ::v2::types::functions_filter {demangled mangled} { return 1 }");
        run("proc ::v2::types::global_variables_filter {demangled file} { return 1 }");
    }

    // Reads the file and runs the queries; "refused: <message>" when the
    // file is refused.
    static std::string readAndQuery(const std::string& file) {
        try {
            ObjRef<TypesData> data = TypesData::read(file.c_str());
            // The first line tells an accepted file from a refused one. An exception thrown by the
            // queries ends up in the handler too, so the result then begins with the refusal
            // although the file was read.
            return "read\n" + exerciseDatabase(data);
        } catch (Exception* e) {
            return "refused: " + str(e->toString());
        }
    }

    // A copy of the sound database damaged by `damage` (given the database
    // bound as current, its memory and root handle), written to a file.
    std::string damaged(const std::function<void(TypesData*, IndexedMemory&, uint32_t)>& damage) {
        // Each call starts from a fresh reading of the sound file, so the damage of one case does
        // not carry over to the next.
        ObjRef<TypesData> data = TypesData::read(sound.c_str());
        {
            SetCurrentTypesData bind(data);
            // The damage is done in the test process, not in a child. A damage function must
            // therefore look up records and follow handles while these are still intact, and
            // overwrite them afterwards.
            damage(data, *data->getIndexedMemory(), data->getRootHandle());
        }
        const std::string file = path("damaged.tdb");
        data->write(file.c_str());
        return file;
    }

    std::string sound;
    std::string soundBytes;
};

// Handles of records of the sound database, found by name.
uint32_t typeOf(TypesData* data, const char* name) {
    return data->getTypeIndexByMangledName(name).getIndex();
}
uint32_t functionOf(TypesData* data, const char* name) {
    return data->getFunctionIndexByMangledName(name).getIndex();
}

TEST_F(DamagedFileTest, TheSoundFileAnswersAlikeInAChild) {
    // The same queries run here and in a child. Equal answers show that the pipe loses nothing,
    // and the texts searched for below show that the database is rich enough for damage to matter.
    const std::string here = readAndQuery(sound);
    ChildResult child = runInChild([this] { return readAndQuery(sound); });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(here, child.output);
    EXPECT_NE(std::string::npos, here.find("type 3Foo: size=12 visible=Foo"));
    EXPECT_NE(std::string::npos, here.find("visible=vector<int>"));
    EXPECT_NE(std::string::npos, here.find("visible=map<int,double>"));
    EXPECT_NE(std::string::npos, here.find("function _Z3runv: run() this=0 addresses=1"));
    EXPECT_NE(std::string::npos, here.find("locals=3"));
    EXPECT_NE(std::string::npos, here.find("reread: 1\n"));
}

TEST_F(DamagedFileTest, FilesCutAnywhereAreRefused) {
    // One child tries all the lengths, so the 60 seconds apply to them together and a single crash
    // fails the whole test.
    ChildResult child = runInChild([this] {
        std::string bad;
        // Runs from an empty file to one that lacks just its last byte. The full length is left
        // out, being the sound file.
        for (std::size_t cut = 0; cut < soundBytes.size(); ++cut) {
            _jyx_telva_utl::ByteBlockInputStream in(soundBytes.data(), unsigned(cut));
            try {
                ObjRef<TypesData> data = TypesData::read(in);
                // Collects the lengths that were accepted, so that a failure names them; an empty
                // text means that each cut was refused.
                bad += std::to_string(cut) + " ";
            } catch (Exception*) {
            }
            // Finalizers run at every 256th length, so that what the many attempts leave behind
            // does not pile up until the end.
            if (cut % 256 == 0) _jyx_telva_object::Finalizer::run();
        }
        return bad;
    });
    ASSERT_TRUE(child.exited) << (child.timedOut ? "timed out" : "crashed");
    EXPECT_EQ("", child.output) << "cuts read as sound files";
}

TEST_F(DamagedFileTest, FlippedRootBytes) {
    for (std::size_t at = 15; at < 19; ++at) {
        // The masks turn over the lowest bit, the highest bit and the whole byte. With four
        // positions that makes 12 variants, and none equals the sound file, since no mask is zero.
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            std::string bytes = soundBytes;
            bytes[at] = char(bytes[at] ^ flip);
            const std::string file = path("flipped.tdb");
            testsupport::writeFile(file, bytes);
            ChildResult child = runInChild([file] { return readAndQuery(file); });
            EXPECT_TRUE(child.exited) << at << " " << int(flip);
            // Either outcome is right, as a changed handle may still name something readable. The
            // lengths 36 and 5 are those of the two beginnings, and the empty output of a crash
            // matches neither.
            EXPECT_TRUE(child.output.compare(0, 36, "refused: Bad Types Data root handle ") == 0 ||
                        child.output.compare(0, 5, "read\n") == 0)
                << child.output.substr(0, 200);
        }
    }
}

TEST_F(DamagedFileTest, DamagedRecordsAndTablesGiveNeutralAnswers) {
    struct Case {
        const char* what;
        std::function<void(TypesData*, IndexedMemory&, uint32_t)> damage;
        const char* expected;  // a line the answers must hold, or null
    };
    const std::vector<Case> cases = {
        {"table directories outside their pool",
         [](TypesData*, IndexedMemory& heap, uint32_t root) {
             for (std::size_t t : kRootTables) word(heap, root, t) = kOutside;
         },
         "lookup 3Foo: 0 0 0 \n"},
        {"first entries outside their pool",
         [](TypesData*, IndexedMemory& heap, uint32_t root) {
             for (std::size_t t : kRootTables) word(heap, root, t + 4) = kOutside;
         },
         "binaries: \n"},
        {"no buckets, and records to sweep",
         [](TypesData* data, IndexedMemory& heap, uint32_t root) {
             // These words are the lock counts of a type and a function; at zero the records are
             // ones to sweep. Both are looked up by name before the bucket counts at 20 are
             // cleared, since a lookup needs the buckets.
             word(heap, typeOf(data, "3Foo"), 8) = 0;
             word(heap, functionOf(data, "_Z3runv"), 48) = 0;
             for (std::size_t t : kRootTables) word(heap, root, t + 20) = 0;
         },
         "lookup 3Foo: 0 0 0 "},
        {"buckets past the directory",
         [](TypesData*, IndexedMemory& heap, uint32_t root) {
             for (std::size_t t : kRootTables) word(heap, root, t + 20) = 0x7FFFFFFF;
         },
         nullptr},
        {"huge directories of a damaged count",
         [](TypesData*, IndexedMemory& heap, uint32_t root) {
             for (std::size_t t : kRootTables) {
                 // Three counts are raised together here, where the case before raised the one at
                 // 20 alone.
                 word(heap, root, t + 16) = 0x40000000;
                 word(heap, root, t + 20) = 0x3FFFFFFF;
                 word(heap, root, t + 12) = 0x7FFFFFFF;
             }
         },
         nullptr},
        {"entry chains that come back on themselves",
         [](TypesData*, IndexedMemory& heap, uint32_t root) {
             for (std::size_t t : kRootTables) {
                 // Word 4 of a table is its first entry and word 8 of an entry leads to the next,
                 // with 0 at the end. Tying the last entry to the first makes a ring. The first
                 // entry is followed without a check, so the rich database must have one in each
                 // of the six tables.
                 const uint32_t first = word(heap, root, t + 4);
                 uint32_t last = first;
                 while (word(heap, last, 8) != 0) last = word(heap, last, 8);
                 word(heap, last, 8) = first;
             }
         },
         nullptr},
        {"entries holding no record, a text, a free slot",
         [](TypesData* data, IndexedMemory& heap, uint32_t root) {
             const uint32_t f = functionOf(data, "_Z3runv");
             word(heap, word(heap, root, 32 + 4), 0) = kOutside;
             word(heap, word(heap, root, 64 + 4), 0) = handleOfText("Foo");
             // The slot is given back while the function tables still lead to it, so a lookup
             // meets a handle whose slot is free.
             heap.free(f);
         },
         nullptr},
        {"kinds too large for their slot and kinds that are none",
         [](TypesData* data, IndexedMemory& heap, uint32_t) {
             // Byte 12 of a type record is its kind. A class needs more words than the slot of a
             // pointer record has, so trusting this kind would read past the slot; the lookup must
             // find nothing instead.
             reinterpret_cast<uint8_t*>(heap.deref(typeOf(data, "Pc")))[12] = Type::kClass;
             reinterpret_cast<uint8_t*>(heap.deref(typeOf(data, "Ki")))[12] = 99;
             reinterpret_cast<uint8_t*>(heap.deref(typeOf(data, "i")))[12] = Type::kArray;
         },
         "lookup Pc: 0 0 0 \n"},
        {"references to nothing, to identifiers and to texts of no type",
         [](TypesData* data, IndexedMemory& heap, uint32_t) {
             // Word 16 is the type referred to. The pointer keeps its size of 4 and its star, but
             // what it points to is gone, so peeling stops at null after one step.
             word(heap, typeOf(data, "P3Foo"), 16) = kOutside;
             word(heap, typeOf(data, "Ri"), 16) = 5;
             word(heap, typeOf(data, "A4_i"), 16) = handleOfText("Foo");
         },
         "type P3Foo: size=4 visible=* peeled=(null)/1"},
        {"a typedef naming itself",
         [](TypesData* data, IndexedMemory& heap, uint32_t) {
             const uint32_t typedefRecord = typeOf(data, "T:size");
             // Types refer to one another by the identifier in word 0, so copying it to word 16
             // makes the typedef its own target. Resolving it has to give up with size 0 instead
             // of going round.
             word(heap, typedefRecord, 16) = word(heap, typedefRecord, 0);
         },
         "type T:size: size=0 visible=T:size peeled=(null)/0"},
        {"base, field, method and enumerator lists that loop",
         [](TypesData* data, IndexedMemory& heap, uint32_t) {
             const uint32_t foo = typeOf(data, "3Foo");
             const uint32_t base = word(heap, foo, 20);
             // The rings have different lengths: the base leads to itself, while the second field,
             // method and enumerator lead back to the first. A check for an element that names
             // itself would catch just the former. The second elements are followed unchecked, so
             // those lists need at least two.
             word(heap, base, 0) = base;
             const uint32_t field = word(heap, foo, 28);
             word(heap, word(heap, field, 0), 0) = field;
             const uint32_t method = word(heap, foo, 36);
             word(heap, word(heap, method, 0), 0) = method;
             const uint32_t mode = typeOf(data, "4Mode");
             word(heap, word(heap, mode, 16), 0) = word(heap, mode, 16);
             // A class whose first base is the class record itself.
             word(heap, typeOf(data, "4Base"), 20) = typeOf(data, "4Base");
         },
         "type 3Foo: size=12 visible=Foo"},
        {"lists outside their pools",
         [](TypesData* data, IndexedMemory& heap, uint32_t) {
             word(heap, typeOf(data, "3Foo"), 36) = kOutside;
             word(heap, functionOf(data, "_ZNK3Foo3getEv"), 0) = kOutside;
             word(heap, typeOf(data, "M:Foo:set"), 20) = 0x04000000 | 0x3FFFFFF;
         },
         "function _ZNK3Foo3getEv: Foo::get() const this=0"},
        {"blocks nested in themselves and variables that loop",
         [](TypesData* data, IndexedMemory& heap, uint32_t) {
             const uint32_t block = word(heap, functionOf(data, "_Z3runv"), 28);
             // The block is its own inner block, and its first variable is followed by itself, so
             // both the descent into blocks and the walk along variables must find an end.
             word(heap, block, 4) = block;
             const uint32_t variable = word(heap, block, 12);
             word(heap, variable, 0) = variable;
             word(heap, variable, 24) = kOutside;
         },
         nullptr},
        {"texts that are no texts",
         [](TypesData* data, IndexedMemory& heap, uint32_t) {
             const uint32_t foo = typeOf(data, "3Foo");
             word(heap, foo, 44) = functionOf(data, "_Z3runv");
             word(heap, functionOf(data, "_Z3runv"), 12) = kOutside;
             // A string whose end is cut off: its slot filled up.
             const uint32_t text = handleOfText("Foo::get() const");
             const unsigned slot = heap.getSlotSize(text);
             // Keeps the first 8 bytes of the slot and fills the rest, leaving no terminating
             // zero. With a slot of 32 bytes that is 24 letters, and a reader has to stop at the
             // slot's end.
             std::memset(static_cast<char*>(heap.deref(text)) + 8, 'x', slot - 8);
         },
         "lookup 3Foo: "},
        {"object file bundles with damaged paths and tables",
         [](TypesData*, IndexedMemory& heap, uint32_t root) {
             // Goes from the object file map at the start of the root to its first entry and from
             // there to the bundle that the entry holds.
             const uint32_t bundle = word(heap, word(heap, root, 4), 0);
             word(heap, bundle, 0) = kOutside;
             word(heap, bundle, 192 + 4) = kOutside;
             word(heap, bundle, 192 + 100 + 20) = 0;
             word(heap, bundle, 28 + 4 + 4) = kOutside;
         },
         nullptr},
        {"lock counts below zero",
         [](TypesData* data, IndexedMemory& heap, uint32_t) {
             // Stored as 0xFFFFFFFB, which is -5 when read as a signed count.
             word(heap, typeOf(data, "3Foo"), 8) = uint32_t(-5);
             word(heap, functionOf(data, "_Z3runv"), 48) = uint32_t(-5);
             // At the ends of their range: no lock goes past them.
             word(heap, typeOf(data, "4Base"), 8) = 0x80000000u;
             word(heap, typeOf(data, "i"), 8) = 0x7FFFFFFFu;
         },
         "after removal: 0\n"},
        {"a damaged string set",
         [](TypesData*, IndexedMemory& heap, uint32_t) {
             word(heap, heap.getStringSet(), 0) = kOutside;
             word(heap, heap.getStringSet(), 4) = kOutside;
         },
         "dump refused: "},
    };
    for (const Case& c : cases) {
        const std::string file = damaged(c.damage);
        // The file name is captured by value, and the child reads the file anew, so nothing of the
        // damaged memory in this process is shared with the queries.
        ChildResult child = runInChild([file] { return readAndQuery(file); });
        EXPECT_TRUE(child.exited) << c.what << (child.timedOut ? ": timed out" : ": crashed");
        // Damage of these kinds must not make the reading fail: the output has to begin with the
        // accepted line, and the queries have to cope with what they meet.
        EXPECT_EQ(0u, child.output.find("read\n")) << c.what << ": " << child.output.substr(0, 300);
        if (c.expected != nullptr) {
            // Where no text is expected, surviving the queries in time is the whole demand,
            // because the answers themselves are left open.
            EXPECT_NE(std::string::npos, child.output.find(c.expected))
                << c.what << ": " << child.output.substr(0, 3000);
        }
    }
}

}  // namespace
}  // namespace types_test
