// The text of a process watch (see ProcessWatchText.h).
#include "access/ProcessWatchText.h"

#include <tcl.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "tcl/TclObject.h"

namespace _jyx_telva_v2 {
namespace access {
namespace watch {

using _jyx_telva_tcl::utl::TclObject;

namespace {

// An unsigned decimal number of 64 bits at most; false for anything else
// (a sign, blanks, another base, too many digits).
bool readUnsigned(const char* text, uint64_t& value) {
    if (text == nullptr || *text == 0) return false;
    uint64_t n = 0;
    for (const char* p = text; *p != 0; ++p) {
        if (*p < '0' || *p > '9') return false;
        const unsigned digit = unsigned(*p - '0');
        // Tests before multiplying, because an unsigned overflow would wrap unnoticed. After the
        // nineteen digits 1844674407370955161 a final 5 passes, giving 2^64 - 1, while a final 6
        // lowers the limit to 1844674407370955160 and is refused.
        if (n > (UINT64_MAX - digit) / 10) return false;
        n = n * 10 + digit;
    }
    // Stored only on success, so a refused text leaves the caller's variable as it was.
    value = n;
    return true;
}

// The elements of the Tcl list `list`; false when it is no list.
bool listElements(const TclObject& list, int& count, Tcl_Obj**& elements) {
    count = 0;
    elements = nullptr;
    // The null interpreter keeps Tcl from leaving an error message anywhere. The element array
    // belongs to the list object, so `list` must outlive the use of `elements`.
    return list.getTclObj() != nullptr &&
           Tcl_ListObjGetElements(nullptr, list.getTclObj(), &count, &elements) == TCL_OK;
}

}  // namespace

// A process that has run, is named "top.p" and waits for the event at 4096 gives "10001   5
// top.p{4 0 0 4096}". No separator stands between name and wait; the reader finds the brace by the
// length alone.
std::string encodeProcessWatch(const ProcessWatchText& value) {
    std::string out;
    for (bool flag : {value.hasRun, value.terminated, value.ranThisDelta, value.runnable})
        out += flag ? '1' : '0';
    out += value.name.empty() ? '0' : '1';
    char number[32];
    if (!value.name.empty()) {
        std::snprintf(number, sizeof number, "%4lu ",
                      static_cast<unsigned long>(value.name.size()));
        out += number;
        out += value.name;
    }
    // Without a wait the text ends here: "10000" decodes as kBare, and one with a name as
    // kNameOnly.
    if (value.kind == kWaitNone) return out;
    std::snprintf(number, sizeof number, "{%ld %llu %llu", static_cast<long>(value.kind),
                  static_cast<unsigned long long>(value.first),
                  static_cast<unsigned long long>(value.second));
    out += number;
    for (uint64_t event : value.events) {
        std::snprintf(number, sizeof number, " %llu", static_cast<unsigned long long>(event));
        out += number;
    }
    out += '}';
    return out;
}

// The two numberings differ in order, so a cast or a fixed offset will not do: the or-list trigger
// 2 becomes 6, but the and-list trigger 3 becomes 5. The result is never kWaitNothing; a caller
// that means this has to set it itself.
int32_t waitKindOfTrigger(int32_t trigger) {
    switch (trigger) {
        case kTriggerStatic:
            return kWaitStatic;
        case kTriggerEvent:
            return kWaitEvent;
        case kTriggerOrList:
            return kWaitOrList;
        case kTriggerAndList:
            return kWaitAndList;
        case kTriggerTimeout:
            return kWaitTime;
        case kTriggerEventTimeout:
            return kWaitTimeOrEvent;
        case kTriggerOrListTimeout:
            return kWaitTimeOrOrList;
        case kTriggerAndListTimeout:
            return kWaitTimeOrAndList;
        default:
            return kWaitNone;
    }
}

void decodeProcessStatus(const char* text, bool& hasRun, bool& terminated, bool& ranThisDelta,
                         bool& runnable) {
    const size_t length = text == nullptr ? 0 : std::strlen(text);
    // The index is tested before the character is read, so "11" gives the first two flags true and
    // the other two false without reading past the end.
    auto status = [&](size_t i) { return i < length && text[i] == '1'; };
    hasRun = status(0);
    terminated = status(1);
    ranThisDelta = status(2);
    runnable = status(3);
}

DecodedProcessWatch decodeProcessWatch(const char* text) {
    DecodedProcessWatch decoded;
    const size_t length = text == nullptr ? 0 : std::strlen(text);
    // Past this line the text has at least five characters, so text[4] is a real one.
    if (length <= 4 || (length == 5 && text[4] == '0')) return decoded;
    size_t waitStart = 5;
    if (text[4] == '1') {
        // The length field: five characters, a decimal number with blanks
        // around it.
        if (length < 10) return decoded;
        // Exactly the five characters of the field: for "   5 " the digits start at index 3, the
        // next blank is at 4, and the number is "5".
        const std::string field(text + 5, 5);
        const size_t digits = field.find_first_not_of(' ');
        if (digits == std::string::npos) return decoded;
        const size_t end = field.find(' ', digits);
        const std::string number =
            field.substr(digits, end == std::string::npos ? std::string::npos : end - digits);
        uint64_t n = 0;
        // Digits after an inner blank, as in "1 2  ", are refused. The subtraction cannot wrap,
        // since shorter texts than ten characters have left above, and the bound on n keeps the
        // name loop inside the text.
        if ((end != std::string::npos && field.find_first_not_of(' ', end) != std::string::npos) ||
            !readUnsigned(number.c_str(), n) || n > length - 10)
            return decoded;
        size_t nameLength = 0;
        // The cast matters: std::isspace is undefined for negative values, which a plain char
        // beyond ASCII may have.
        while (nameLength < n && !std::isspace(static_cast<unsigned char>(text[10 + nameLength])))
            ++nameLength;
        decoded.hasName = true;
        decoded.name.assign(text + 10, nameLength);
        // Counted from the stated length, not from the name as cut at white space, so the wait is
        // found even when the name was cut. A length of 5 puts it at 15.
        waitStart = 10 + size_t(n);
        if (waitStart >= length) {
            decoded.form = DecodedProcessWatch::kNameOnly;
            return decoded;
        }
    }
    // Set before the list is parsed: from here on a damaged wait still answers kWait, with the
    // defaults for what could not be read.
    decoded.form = DecodedProcessWatch::kWait;
    int count = 0;
    Tcl_Obj** elements = nullptr;
    TclObject description(text + waitStart);
    if (!listElements(description, count, elements) || count == 0) return decoded;
    // Taken out of the outer list first, because the next call overwrites both `count` and
    // `elements`.
    TclObject wait(elements[0]);
    if (!listElements(wait, count, elements) || count == 0) return decoded;
    int kind = kWaitNone;
    // Tcl's integer reader is wider than readUnsigned: it takes a sign or "0x4" too. A number
    // outside ProcessWaitKind is passed on as it is, so users of `kind` need a default case.
    if (Tcl_GetIntFromObj(nullptr, elements[0], &kind) != TCL_OK) kind = kWaitNone;
    decoded.kind = kind;
    if (count > 1 && !readUnsigned(Tcl_GetString(elements[1]), decoded.first)) decoded.first = 0;
    if (count > 2 && !readUnsigned(Tcl_GetString(elements[2]), decoded.second)) decoded.second = 0;
    for (int i = 3; i < count; ++i) {
        uint64_t event = 0;
        // An unreadable event still takes its place, so later ones keep their index: {5 0 0 x 16}
        // gives the events 0 and 16.
        if (!readUnsigned(Tcl_GetString(elements[i]), event)) event = 0;
        decoded.events.push_back(event);
    }
    return decoded;
}

}  // namespace watch
}  // namespace access
}  // namespace _jyx_telva_v2
