// v2_watch_probe: watches of the simulated program's objects evaluated over
// a memory image, one object a line, for tests and for looking at what the
// debugger side would answer.
//
//   v2_watch_probe --types DB --image FACTS < LINES
//   v2_watch_probe --help
//
// DB is the program's types database (v2_types_db import), FACTS a memory
// image (src/debuggee/MemoryImage.h: a facts file of dump records, such as
// the harness's). Each line of standard input is
//
//   TYPE ADDRESS RADIX
//
// TYPE the object's type by its key in the database (the ABI's name of a
// class, "i" for int, ...), ADDRESS its 32-bit address ("0x" hexadecimal or
// decimal; a leading 0 is a decimal digit), RADIX one radix letter. For
// each line the probe builds the watch as the browsing side does (the
// type's access-type code, the watch of that code over the address),
// serialises it as a batch of its own and evaluates the batch as the
// debugger side does, reading the image through "gdb_read_mem" (and
// "::v2::compute_dwarf_expr_lambda" for the member offsets of ac_int's and
// ac_fixed's v), with the SystemC classes' layout values read from the
// database. It prints the line, the type's name and size, the object's
// bytes as the image holds them, the code, the batch's type keys (the
// arguments of ::v2::watch_type_names), the batch and the evaluator's
// text:
//
//   N5sc_dt5sc_bvILi4EEE 0x1002b7b8 b
//     type sc_bv<4> size 16
//     bytes 5cb50110040000000100000050720410
//     code 4
//     types {1 N13_jyx_telva_v26access5watch11WatchAccessINS0_17ScBitVe...E ...}
//     batch {1 1 {2 2 268613560} b}
//     text 1010
//
// A code without a watch (a class of no value kind, an array) prints
// "watch none" instead of the batch and text.
//
// The special watches (container sizes, vector<bool> elements, a TLM
// payload's data and its data field; SpecialFields.h) take lines
//
//   KIND TYPE ADDRESS RADIX [NUMBER]
//
// KIND one of list-size, deque-size, vector-size, bits-size, bit, bit-back
// (NUMBER the element number), payload and memory (NUMBER the bus width,
// 0 when omitted), TYPE and ADDRESS the container's or the payload's; their
// answer prints "special KIND" in place of the code. A text the evaluator cannot
// read is its "<" message ">" (such as "<Unhandled C Exception>"); the line
// is still probed.
//
// A line that cannot be probed (malformed, an unknown type, an object the
// image does not hold) gets one line on standard error naming its number,
// and the probe goes on with the next. Exit status: 0 when every line was
// probed; 1 when a file cannot be read or a line could not be probed; 2 for
// a wrong command line.
#include <tcl.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "access/Accessible.h"
#include "access/Light.h"
#include "access/Watch.h"
#include "access/WatchEvaluator.h"
#include "access/WatchFactory.h"
#include "common/ProbeSetup.h"
#include "common/SpecialFields.h"
#include "common/ToolMain.h"
#include "debuggee/MemoryImage.h"
#include "lambda/LambdaKinds.h"
#include "object/Object.h"
#include "tcl/Serializer.h"
#include "tcl/TclObject.h"
#include "types/LambdaAndType.h"
#include "types/TypePointer.h"
#include "types/TypesData.h"
#include "utl/Exception.h"

namespace {

using _jyx_telva_object::ConstObjRef;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_v2::debuggee::MemoryImage;
using _jyx_telva_v2::types::LambdaAndType;
namespace access = _jyx_telva_v2::access;
using _jyx_telva_v2::types::TypePointer;
using _jyx_telva_v2::types::TypesData;

const char kUsage[] =
    "Usage: v2_watch_probe --types DB --image FACTS < LINES\n"
    "       v2_watch_probe --help\n"
    "\n"
    "Reads lines \"TYPE ADDRESS RADIX\" (TYPE the type's key in the types\n"
    "database DB, ADDRESS a 32-bit address, RADIX one radix letter) and\n"
    "prints, for each, the object's type, its bytes in the memory image FACTS\n"
    "(a facts file of \"dump START END FILE\" records), its access-type code,\n"
    "its watch serialised as a batch and the text the watch evaluator gives\n"
    "for it over the image. Lines \"KIND TYPE ADDRESS RADIX [NUMBER]\" probe\n"
    "the special watch KIND (list-size, deque-size, vector-size, bits-size,\n"
    "bit, bit-back: NUMBER the element; payload, memory: NUMBER the bus\n"
    "width) of the container or payload at ADDRESS.\n"
    "\n"
    "Exit status 0 when every line was probed; 1 when a file cannot be read\n"
    "or a line could not be probed (one line on standard error each); 2 for\n"
    "a wrong command line.\n";

int usageError(const std::string& what) {
    std::cerr << "v2_watch_probe: " << what << "\n" << kUsage;
    return 2;
}

struct Probe {
    TypesData* types;
    const MemoryImage* image;
};

// The batch and text of a watch (none: "watch none"), as lines of the
// answer.
void batchLines(const ObjRef<access::watch::Watch>& watch, std::ostream& answer) {
    if (watch == nullptr) {
        answer << "  watch none\n";
        return;
    }
    access::watch::TypeKeyCache cache;
    _jyx_telva_tcl::utl::Serializer out(cache);
    out.serialize(watch);
    const TclObject batch = out.getResult();
    const TclObject texts = access::watch::evaluateWatches(batch, cache);
    answer << "  types " << cache.definitions().getString() << "\n  batch " << batch.getString()
           << "\n  text " << texts.getElement(0).getString() << "\n";
}

// What a line asks for beyond the object: its special kind, if any, and
// that kind's number.
struct Request {
    bool special = false;
    _jyx_telva_v2::tools::Special kind = _jyx_telva_v2::tools::Special::listSize;
    uint32_t number = 0;
};

// The code (or special kind), batch and text of the object's watch, as
// lines of the answer; the reason when the special fields are missing.
std::string watchLines(const TypePointer& handle, uint32_t address, char radix,
                       const Request& request, const std::string& kindName, std::ostream& answer) {
    const ConstObjRef<LambdaAndType> path(
        new LambdaAndType(new _jyx_telva_v2::lambda::FixedPointerLambda(address), handle));
    if (request.special) {
        _jyx_telva_v2::tools::SpecialFields fields;
        std::string why;
        if (!_jyx_telva_v2::tools::findSpecialFields(request.kind, path, &fields, &why)) {
            return kindName + ": " + why;
        }
        answer << "  special " << kindName << "\n";
        batchLines(ObjRef<access::watch::Watch>(_jyx_telva_v2::tools::createSpecialWatch(
                       request.kind, fields, radix, request.number)),
                   answer);
        return "";
    }
    const access::Accessible::AccessType code = access::Accessible::classify(handle);
    answer << "  code " << code << "\n";
    batchLines(ObjRef<access::watch::Watch>(access::watch::createWatch(path, code, radix)), answer);
    return "";
}

// One object: its line's answer on standard output, or the reason it
// cannot be probed (returned; nothing printed then).
std::string probeObject(const Probe& probe, const std::string& type, uint32_t address, char radix,
                        const Request& request, const std::string& kindName, std::string& out) {
    const TypePointer handle(probe.types, _jyx_telva_utl::String(type.c_str()));
    if (handle.isNull()) return "no type " + type + " in the types database";
    const uint32_t size = handle.getTypeSize();
    if (size == 0) return "the type " + type + " has no size (only declared?)";
    std::vector<uint8_t> bytes(size);
    if (!probe.image->read(address, size, bytes.data())) {
        char text[80];
        std::snprintf(text, sizeof text, "the image holds no %u bytes at 0x%x", size, address);
        return text;
    }
    std::ostringstream answer;
    char head[40];
    std::snprintf(head, sizeof head, " 0x%x %c\n", address, radix);
    answer << type << head << "  type " << handle.getTypeVisibleName().c_str() << " size " << size
           << "\n  bytes ";
    for (uint8_t b : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        answer << hex;
    }
    answer << "\n";
    const std::string error = watchLines(handle, address, radix, request, kindName, answer);
    if (!error.empty()) return error;
    out = answer.str();
    return "";
}

// Reads the lines of `in`; answers whether every one was probed.
bool probeLines(const Probe& probe, std::istream& in) {
    bool all = true;
    std::string line;
    for (unsigned number = 1; std::getline(in, line); ++number) {
        std::istringstream split(line);
        std::vector<std::string> words;
        for (std::string word; split >> word;) words.push_back(word);
        if (words.empty()) continue;
        std::string error;
        uint32_t address = 0;
        Request request;
        std::string kindName;
        if (_jyx_telva_v2::tools::specialKind(words[0], &request.kind)) {
            request.special = true;
            kindName = words[0];
            words.erase(words.begin());
            if (words.size() == 4 &&
                !_jyx_telva_v2::debuggee::readNumber32(words[3], request.number)) {
                error = "the number " + words[3] + " is not a 32-bit number";
            } else if (words.size() == 4) {
                words.pop_back();
            }
        }
        if (error.empty() && words.size() != 3) {
            error = request.special ? "want KIND TYPE ADDRESS RADIX [NUMBER]"
                                    : "want TYPE ADDRESS RADIX";
        } else if (error.empty() && !_jyx_telva_v2::debuggee::readNumber32(words[1], address)) {
            error = "the address " + words[1] + " is not a 32-bit number";
        } else if (error.empty() && words[2].size() != 1) {
            error = "the radix " + words[2] + " is not one letter";
        } else if (error.empty()) {
            std::string out;
            error = probeObject(probe, words[0], address, words[2][0], request, kindName, out);
            std::cout << out;
        }
        if (!error.empty()) {
            std::cout.flush();
            std::cerr << "v2_watch_probe: line " << number << ": " << error << "\n";
            all = false;
        }
    }
    std::cout.flush();
    return all;
}

int run(std::vector<std::string> arguments) {
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    _jyx_telva_v2::tools::ProbeFiles files;
    try {
        files = _jyx_telva_v2::tools::takeProbeFiles(arguments);
    } catch (Exception* e) {
        return usageError(std::string(e->toOneLine().c_str()));
    }
    if (!arguments.empty()) return usageError("want --types DB and --image FACTS");
    const std::string& database = files.types;
    const std::string& facts = files.facts;
    std::string current = database;
    try {
        _jyx_telva_object::ObjRef<TypesData> types(TypesData::read(database.c_str()));
        current = facts;
        const MemoryImage image = MemoryImage::read(facts);
        // The debugger side over the image: its reader and the layout
        // values of the program's SystemC build.
        _jyx_telva_v2::tools::defineImageDebugger(image, types);
        return probeLines(Probe{types, &image}, std::cin) ? 0 : 1;
    } catch (Exception* e) {
        std::cerr << "v2_watch_probe: " << current << ": " << std::string(e->toOneLine().c_str())
                  << "\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    return _jyx_telva_v2::tools::runProbe("v2_watch_probe", argc, argv, run);
}
