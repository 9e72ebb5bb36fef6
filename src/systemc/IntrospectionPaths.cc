// The design path shorthand (Introspection::preprocessAFSPath).
//
// Six rewritings, each over the result of the one before:
//
//   1  "\->"                                   ".(deref)."
//   2  "\(([0-9]+)\)"                          ".(binding)\1."
//   3  "\[(end|end-([0-9]+)|([0-9]+))\]"       ".(index)\1."
//   4  "\[((end|end-([0-9]+)|([0-9])+)(:|\-)(end|end-([0-9]+)|([0-9]+)))\]"
//                                              ".(range)\1."
//   5  the design's separator                  "."
//   6  "\.+"                                   "."
//
// Steps 1 to 4 and 6 are Tcl's regsub -all, called as a list of words (the
// path is a word, never a script). Step 5 replaces the separator character
// literally: as a regular expression "\a" would be the bell and "\[" would
// open nothing, so a letter, a bracket or a backslash as separator would not
// be what is replaced. A kind in parentheses ("(range)" from step 4, or a
// kind the user wrote) is copied as it is, so that a letter separator does
// not break the kind words.
#include <string>

#include "afs/HandleAFSKinds.h"
#include "systemc/Introspection.h"
#include "tcl/Utilities.h"

namespace _jyx_telva_v2 {
namespace systemc {

namespace {

// clang-format off
const char* const kRewritings[][2] = {
    {"\\->",                                        ".(deref)."},
    {"\\(([0-9]+)\\)",                              ".(binding)\\1."},
    {"\\[(end|end-([0-9]+)|([0-9]+))\\]",           ".(index)\\1."},
    {"\\[((end|end-([0-9]+)|([0-9])+)(:|\\-)(end|end-([0-9]+)|([0-9]+)))\\]",
                                                    ".(range)\\1."},
};
// clang-format on

String regsubAll(const String& text, const char* pattern, const char* replacement) {
    TclObject options;
    options << "-all"
            << "--";
    return _jyx_telva_tcl::utl::Utilities::regsub(options, String(pattern), text,
                                                  String(replacement));
}

// Whether `word` is a kind name: one of the table's, or "range", the kind
// of index ranges that the shorthand makes.
bool isKindWord(const std::string& word) {
    return word == "range" || HandleAFSKinds::getAFSKindKey(String(word.c_str())) != 0;
}

}  // namespace

String Introspection::preprocessAFSPath(const String& path) const {
    if (path.isNull() || path.isEmpty()) return path;
    String text = path;
    for (const auto& rewriting : kRewritings) {
        String next = regsubAll(text, rewriting[0], rewriting[1]);
        // Without an interpreter nothing is rewritten.
        if (next.isNull()) return path;
        text = next;
    }
    if (separator != '.') {
        const std::string from(text.c_str());
        std::string to;
        to.reserve(from.size());
        for (size_t i = 0; i < from.size(); ++i) {
            if (from[i] == '(') {
                size_t close = from.find(')', i + 1);
                if (close != std::string::npos && close > i + 1 &&
                    isKindWord(from.substr(i + 1, close - i - 1))) {
                    to.append(from, i, close - i + 1);
                    i = close;
                    continue;
                }
            }
            to += from[i] == separator ? '.' : from[i];
        }
        text = String(to.c_str());
    }
    String collapsed = regsubAll(text, "\\.+", ".");
    return collapsed.isNull() ? path : collapsed;
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
