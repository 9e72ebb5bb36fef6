// Reading back what the trace recorder wrote (common/TraceRecorder.h):
// the events of a wave database's track, bit sets and texts through its value
// store, and the binary script's records as the dump tool prints them.
#ifndef TESTS_ACCESS_TRACEFILES_H
#define TESTS_ACCESS_TRACEFILES_H

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "binary_script/ScriptReader.h"
#include "storage/zlib/RandomAccessCompressedFileReader.h"
#include "utl/BitSet.h"
#include "utl/String.h"
#include "utl/StringBuffer.h"
#include "wave_db/WaveDbTestSupport.h"

namespace trace_files {

// `n` bytes as lower-case hexadecimal, lowest address first.
inline std::string bytesOf(const unsigned char* bytes, unsigned n) {
    std::string hex;
    for (unsigned i = 0; i < n; ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        hex += two;
    }
    return hex;
}
// The events of a track of a closed wave database, one "TIME:VALUE" each
// (events before time 0 left out), VALUE by `kind`: 'n' a number in
// decimal, 'b' a stored bit set as "BITS/" and its bytes in hexadecimal,
// 's' a stored text (or "(null)"); "?" for unknown.
inline std::vector<std::string> waveEvents(const std::string& file, const std::string& descriptor,
                                           char kind = 'n') {
    wave_db_test::Reading reading(file);
    std::vector<std::string> out;
    for (const wave_db_test::Event& e : reading.forward(descriptor)) {
        if (e.time < 0) continue;  // the writer's value before the start
        std::ostringstream text;
        text << e.time << ":";
        if (!e.known) {
            text << "?";
        } else {
            uint64_t value = 0;
            for (unsigned char c : e.value) value = value << 8 | c;  // database order
            if (kind == 'n') {
                text << value;
            } else if (kind == 'b') {
                const _jyx_telva_utl::BitSet bits = reading.mapping.getBitSet(int64_t(value));
                text << bits.getBitCount() << "/"
                     << bytesOf(bits.getBits(), bits.getBitCount() / 8);
            } else {
                const _jyx_telva_utl::String s = reading.mapping.getString(int64_t(value));
                text << (s.isNull() ? "(null)" : s.c_str());
            }
        }
        out.push_back(text.str());
    }
    return out;
}
// The records of a closed binary script, one a line as the dump tool prints
// them, without the definitions.
inline std::vector<std::string> scriptRecords(const std::string& file) {
    _jyx_telva_pure_zlib::racf::ContentStream content(file);
    std::vector<std::string> out;
    _jyx_telva_v2::binary_script::ScriptReader reader(content, content.getLength());
    while (reader.readNext()) {
        _jyx_telva_utl::StringBuffer line;
        reader.printRecord(line);
        std::string text = line.makeString();
        if (text.rfind("proc", 0) == 0 || text.rfind("arg", 0) == 0) continue;
        out.push_back(text);
    }
    return out;
}

}  // namespace trace_files

#endif  // TESTS_ACCESS_TRACEFILES_H
