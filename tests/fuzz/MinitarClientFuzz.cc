// Fuzz target: the packages' client reading a package's memory image
// (target/minitar_client/image.c): the package array read and the whole image
// checked, then, when the check passed, everything walked as the install
// walks it, and every regular file's data inflated as the install inflates
// it (into /dev/null).
//
// Input: byte 0 chooses the pointer width (bit 0: 8 bytes, else 4), bytes 1
// to 8 are the address the image's pointers count from, bytes 9 to 16 the
// offset of the package array, the rest the image.
//
// Promises checked: a checked image is walked without a pointer leading out
// of it, every name, link text and setting ends inside it, file data lies
// inside it, no element is walked twice, directories nest at most
// MC_MOST_DEPTH deep; nothing crashes or hangs on any image.
//
// Seeds: packages of the project's packer (createvp/minitar/MinitarStream.h)
// for both widths, assembled, moved into their section and linked as the
// package linker does (v2home/bin/telva_link_assembly_input), their section
// taken out of the linked file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "createvp/minitar/MinitarStream.h"
#include "support/Programs.h"
#include "utl/StringBuffer.h"

extern "C" {
#include "minitar_client.h"
}

namespace {

constexpr size_t kHeader = 17;
// Inflated bytes of one input at most: a file may claim any size.
constexpr int64_t kMostInflated = int64_t(1) << 24;

struct Walk {
    const mc_image* image;
    uint64_t elements = 0;
    int64_t inflated = 0;
    int sink = -1;
};

bool inside(const mc_image& image, const void* p, uint64_t n) {
    const unsigned char* at = static_cast<const unsigned char*>(p);
    return at >= image.bytes && uint64_t(at - image.bytes) <= image.size &&
           image.size - uint64_t(at - image.bytes) >= n;
}

bool textInside(const mc_image& image, const char* text) {
    if (!inside(image, text, 1)) return false;
    uint64_t left =
        image.size - uint64_t(reinterpret_cast<const unsigned char*>(text) - image.bytes);
    return std::memchr(text, 0, size_t(left)) != nullptr;
}

void walkList(Walk& walk, const unsigned char* list, unsigned depth) {
    V2_FUZZ_CHECK(depth <= MC_MOST_DEPTH + 1);
    const mc_image& image = *walk.image;
    for (;; list = mc_next_entry(&image, list)) {
        V2_FUZZ_CHECK(inside(image, list, 2 * image.width + 32));
        mc_entry entry;
        mc_read_entry(&image, list, &entry);
        if (entry.name == nullptr) return;
        // No element twice: the elements fit into the image side by side.
        ++walk.elements;
        V2_FUZZ_CHECK(walk.elements * (2 * image.width + 32) <= image.size);
        V2_FUZZ_CHECK(textInside(image, entry.name));
        V2_FUZZ_CHECK(entry.data != nullptr);
        switch (uint64_t(entry.mode) & 0170000) {
            case 0100000:
                V2_FUZZ_CHECK(inside(image, entry.data, entry.compressed_size));
                if (entry.size <= kMostInflated - walk.inflated) {
                    walk.inflated += entry.size;
                    mc_inflate(walk.sink, &entry, entry.name);
                }
                break;
            case 0120000:
                V2_FUZZ_CHECK(textInside(image, reinterpret_cast<const char*>(entry.data)));
                break;
            case 0040000:
                walkList(walk, entry.data, depth + 1);
                break;
            default:
                V2_FUZZ_CHECK(!"an entry of no known type passed the check");
        }
    }
}

// Runs a command line; true when it succeeded.
bool run(const std::string& line) {
    testsupport::ProgramRun r = testsupport::runProgram(line);
    if (r.status != 0) std::fprintf(stderr, "%s failed:\n%s", line.c_str(), r.err.c_str());
    return r.status == 0;
}

// The image of the package `object` for the target (0: i386, 1: x86-64),
// with its header; empty when a tool failed.
std::string imageOf(_jyx_telva_utl::minitar::Minitar& object, int target, const std::string& work) {
    using _jyx_telva_utl::minitar::Minitar;
    object.target = _jyx_telva_utl::AssemblyOutputStream::AssemblyType(target);
    _jyx_telva_utl::StringBuffer text(4096, true);
    object.generate(&text, Minitar::kGlobalSymbol, true);
    const std::string base = work + "/package" + std::to_string(target);
    const std::string source = base + ".s", object_ = base + ".o", linked = base + ".elf";
    const std::string section = base + ".bin", symbols = base + ".nm";
    testsupport::writeFile(source, std::string(text.getBuffer(), text.getLength()));
    using testsupport::quote;
    const uint64_t address = 0x400000;
    if (!run(std::string("as ") + (target == 0 ? "--32" : "--64") + " -o " + quote(object_) + " " +
             quote(source)) ||
        !run("objcopy --rename-section .rodata=minitar_package,alloc,load,readonly,data,contents " +
             quote(object_)) ||
        !run(std::string("ld -m ") + (target == 0 ? "elf_i386" : "elf_x86_64") + " -e 0 " +
             "--section-start=minitar_package=0x400000 -o " + quote(linked) + " " +
             quote(object_)) ||
        !run("objcopy -O binary --only-section=minitar_package " + quote(linked) + " " +
             quote(section)) ||
        !run("nm " + quote(linked) + " > " + quote(symbols)))
        return std::string();
    const std::string names = testsupport::readFile(symbols);
    // "ADDRESS TYPE NAME" lines; the package's data is read-only: "R".
    const size_t at = names.find(std::string(" R ") + Minitar::kGlobalSymbol);
    if (at == std::string::npos) return std::string();
    const size_t start = names.rfind('\n', at);
    const uint64_t root = std::strtoull(
        names.substr(start == std::string::npos ? 0 : start + 1).c_str(), nullptr, 16);
    std::string input(kHeader, '\0');
    input[0] = char(target == 0 ? 0 : 1);
    for (int i = 0; i < 8; ++i) {
        input[1 + i] = char(address >> (8 * i));
        input[9 + i] = char((root - address) >> (8 * i));
    }
    return input + testsupport::readFile(section);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) return 0;
    mc_image image;
    image.bytes = data + kHeader;
    image.size = size - kHeader;
    image.address = v2fuzz::loadLE(data + 1, 8);
    image.width = (data[0] & 1) != 0 ? 8 : 4;
    const uint64_t root = v2fuzz::loadLE(data + 9, 8);
    mc_package package;
    if (mc_read_package(&image, root, &package) != 0) return 0;
    V2_FUZZ_CHECK(package.image == &image);
    for (const char* text : {package.working_directory, package.executable, package.command_line,
                             package.default_behavior})
        V2_FUZZ_CHECK(textInside(image, text));
    for (const unsigned char* pair = package.environment;; pair = mc_next_pair(&image, pair)) {
        V2_FUZZ_CHECK(inside(image, pair, 2 * image.width));
        const char* key;
        const char* value;
        mc_read_pair(&image, pair, &key, &value);
        if (key == nullptr) break;
        V2_FUZZ_CHECK(textInside(image, key) && textInside(image, value));
    }
    Walk walk;
    walk.image = &image;
    walk.sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    walkList(walk, package.roots, 0);
    if (walk.sink >= 0) ::close(walk.sink);
    return 0;
}

std::vector<v2fuzz::Seed> v2fuzz::makeSeeds() {
    std::vector<Seed> seeds;
    testsupport::TempDir dir;
    // A tree of every kind of entry.
    const std::string tree = dir.path("tree");
    ::mkdir(tree.c_str(), 0755);
    ::mkdir((tree + "/sub").c_str(), 0755);
    ::mkdir((tree + "/sub/deeper").c_str(), 0700);
    testsupport::writeFile(tree + "/text", "some text\n");
    testsupport::writeFile(tree + "/empty", "");
    testsupport::writeFile(tree + "/sub/deeper/data", std::string(3000, 'd') + "end");
    ::symlink("text", (tree + "/link").c_str());
    const std::string single = dir.path("single");
    testsupport::writeFile(single, "one file");
    for (int target : {0, 1}) {
        _jyx_telva_utl::minitar::Minitar object;
        object.addRoot("$VPROOT/tree", tree.c_str(), false);
        object.addRoot("$VPROOT/one", single.c_str(), false);
        object.addRoot("$VPROOT/made/empty", "", false);
        object.addEnvironment("NAME", "value");
        object.addEnvironment("=DEFAULTED", "$VPROOT/x");
        object.workingDirectory = "$VPROOT";
        object.executable = "$VPROOT/run.sh";
        object.commandLine = "-a \"b c\"";
        object.defaultBehavior = "INSTALL_VP_FILES";
        std::string input = imageOf(object, target, dir.path(""));
        if (!input.empty())
            seeds.push_back({std::string("tree-") + (target == 0 ? "i386" : "x86_64"), input});
        _jyx_telva_utl::minitar::Minitar bare;
        input = imageOf(bare, target, dir.path(""));
        if (!input.empty())
            seeds.push_back({std::string("empty-") + (target == 0 ? "i386" : "x86_64"), input});
    }
    return seeds;
}
