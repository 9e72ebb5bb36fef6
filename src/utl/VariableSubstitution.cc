// Shell-style variable substitution.
#include <cctype>

#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_utl {

namespace impl {
namespace {

// Replaces `$name`, `$(name)` and `${name}` by what a StringGetter returns for the name, and `$$`
// by a single `$`. The three-argument form is a recursive scanner: it returns the position of the
// first unmatched closing bracket, or null at the end of the text. A bracketed name is scanned by
// the same function, so it may itself contain variables. The two-argument form restarts the
// scanner after each stray bracket.
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

void appendValue(StringBuffer& out, const StringGetter& getter, const String& name) {
    String value = getter.get(name);
    out << value;
}

}  // namespace
}  // namespace impl

const char* ShellUtilities::substituteEnvVariables(const char* text, const StringGetter& getter,
                                                   StringBuffer& out) {
    if (text == nullptr) return nullptr;
    int depth = 0;
    const char* p = text;
    for (;;) {
        char c = *p;
        if (c == '\0') return nullptr;
        if (c == '$') {
            char next = p[1];
            // A single `$` at the very end is dropped.
            if (next == '\0') return nullptr;
            if (next == '$') {
                out.writeChar('$');
                p += 2;
                continue;
            }
            if (next == '(' || next == '{') {
                StringBuffer name(80, true);
                // The name is expanded before it is looked up: with b giving "X", `${a$b}` asks
                // for "aX".
                const char* stop = substituteEnvVariables(p + 2, getter, name);
                impl::appendValue(out, getter, name);
                // An unclosed name has run to the end of the text; it was still looked up, and
                // nothing is left to scan.
                if (stop == nullptr) return nullptr;
                p = stop + 1;
                continue;
            }
            const char* start = p + 1;
            const char* end = start;
            while (impl::isNameChar(*end)) ++end;
            impl::appendValue(out, getter, String(start, unsigned(end - start)));
            p = end;
            continue;
        }
        if (c == '(' || c == '{') {
            ++depth;
        } else if (c == ')' || c == '}') {
            // Plain brackets are counted so that only an unmatched one ends a name: `${f(x)}` asks
            // for "f(x)". Round and curly brackets count alike.
            if (depth == 0) return p;
            --depth;
        }
        out.writeChar(c);
        ++p;
    }
}

String ShellUtilities::substituteEnvVariables(const char* text, const StringGetter& getter) {
    if (text == nullptr) return String();
    StringBuffer out(80, true);
    const char* p = text;
    for (;;) {
        const char* stop = substituteEnvVariables(p, getter, out);
        if (stop == nullptr) break;
        // At the top level an unmatched closing bracket is ordinary text.
        out.writeChar(*stop);
        p = stop + 1;
    }
    return out;
}

}  // namespace _jyx_telva_utl
