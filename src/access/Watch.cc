// The texts, serialisation and rebuilding of the watches over the accessors,
// and the part of the factory that makes them (WatchFactory.cc makes the
// rest).
#include "access/Watch.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "access/ProcessWatchText.h"
#include "access/WatchFields.h"
#include "tcl/TclObject.h"
#include "utl/Exception.h"

namespace _jyx_telva_v2 {
namespace access {
namespace watch {

using _jyx_telva_tcl::utl::Deserializer;
using _jyx_telva_tcl::utl::Serializable;
using _jyx_telva_tcl::utl::Serializer;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::BitSet;
using _jyx_telva_utl::IntFormat;
using _jyx_telva_utl::ScLogicSet;
using _jyx_telva_utl::String;

Watch::~Watch() {}

// Returns 0 for a letter that names no base. The callers read that 0 as "no radix chosen":
// getBaseByRadix puts in its fallback and numberText switches to 'd'.
int Watch::radixToBase(char radix) {
    switch (radix) {
        case 'b':
        case 'B':
            return 2;
        case 'd':
        case 'D':
            return 10;
        case 'o':
        case 'O':
            return 8;
        case 'h':
        case 'H':
        case 'x':
        case 'X':
            return 16;
        default:
            return 0;
    }
}

// The fallback is the caller's default for its kind of value: bytes and bit-set integers pass 16,
// bit and logic vectors pass 2. A watch with radix 'o' gives 8 under either; one with an
// unrecognised letter gives 16 or 2.
int Watch::getBaseByRadix(int fallback) const {
    int base = radixToBase(radix);
    return base == 0 ? fallback : base;
}

// ------------------------------------------------------------ texts

namespace impl {

// An integer of `width` bits through the integer format of the radix: the
// bit pattern in the fewest binary digits, or the printf conversion of the
// format's letter with its prefix (the value's own width, never the
// host's).
String integerText(char radix, uint64_t value, int width, bool isSigned) {
    // Shifting a 64-bit value by 64 is undefined, so widths from 64 up take all ones directly.
    // Width 8 gives 0xff, which drops the sign-extension bits the caller's widening put above the
    // value.
    uint64_t mask = width >= 64 ? ~0ull : (1ull << width) - 1;
    uint64_t bits = value & mask;
    IntFormat format = IntFormat::getIntFormatByRadix(radix);
    char letter = isSigned ? format.formatChar : format.unsignedFormatChar;
    // The longest result built digit by digit is 64 binary digits and the terminator, which fits
    // in 80.
    char digits[80];
    if (letter == 'b') {
        int n = 0;
        // Works from the top bit down and skips zeros while n is still 0, that is until the first
        // 1 is written. Value 5 at width 8 skips five zeros and gives "101".
        for (int bit = width - 1; bit >= 0; --bit) {
            if (n == 0 && ((bits >> bit) & 1) == 0) continue;
            digits[n++] = char('0' + ((bits >> bit) & 1));
        }
        // A zero value has every bit skipped, so without this line the text would be empty.
        if (n == 0) digits[n++] = '0';
        digits[n] = '\0';
        return String(digits);
    }
    if (letter == 'd') {
        // Sign extension from `width` to 64 bits: when the top bit of the value is set, the bits
        // above the mask are filled with ones. At width 8, 0xff becomes -1 while 0x7f stays 127.
        // At 64 bits there is nothing to extend, and the cast alone does it.
        int64_t signedValue = width >= 64                 ? int64_t(bits)
                              : (bits >> (width - 1)) & 1 ? int64_t(bits | ~mask)
                                                          : int64_t(bits);
        std::snprintf(digits, sizeof digits, "%s%" PRId64, format.prefix.c_str(), signedValue);
    } else {
        // Any letter other than 'X', 'o' and 'u' ends up in lower-case hex here, as 'b' and 'd'
        // were handled above. The masked bits are printed, so a negative value shows as the bit
        // pattern of its own width.
        const char* conversion = letter == 'X'   ? "%s%" PRIX64
                                 : letter == 'o' ? "%s%" PRIo64
                                 : letter == 'u' ? "%s%" PRIu64
                                                 : "%s%" PRIx64;
        std::snprintf(digits, sizeof digits, conversion, format.prefix.c_str(), bits);
    }
    return String(digits);
}

// Numbers default to decimal: a radix that radixToBase doesn't know is replaced by 'd' before the
// format is looked up. Pointer texts call integerText directly and skip this replacement.
String numberText(char radix, uint64_t value, int width, bool isSigned) {
    return integerText(Watch::radixToBase(radix) == 0 ? 'd' : radix, value, width, isSigned);
}

// Strict parse of a whole word: an optional minus and then digits only, so a plus sign, a blank or
// a trailing letter is refused. On failure the result is false and *out keeps its old value, which
// the caller must not use.
bool decimalWord(const TclObject& word, long long low, long long high, long long* out) {
    const String text = word.getString();
    const char* p = text.isNull() ? "" : text.c_str();
    const bool negative = *p == '-';
    if (negative) ++p;
    // Refuses both the empty or null word and a lone "-", since the sign has been stepped over by
    // now.
    if (*p == '\0') return false;
    unsigned long long magnitude = 0;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        // Tested before the multiplication: with magnitude at most 10^17, the next step gives at
        // most 10^18 + 9. That still fits a signed 64-bit number, so neither the multiplication
        // nor the cast and negation below can overflow.
        if (magnitude > 100000000000000000ull) return false;  // beyond every field
        magnitude = magnitude * 10 + unsigned(*p - '0');
    }
    const long long value = negative ? -(long long)magnitude : (long long)magnitude;
    if (value < low || value > high) return false;
    *out = value;
    return true;
}

}  // namespace impl

namespace {

using impl::integerText;

template <class T>
String integerValue(const Watch& w, T value) {
    // The conversion through int64_t sign-extends a negative value, and the width from sizeof(T)
    // lets integerText cut it back. A short of -1 becomes 64 one bits and is masked to 0xffff, so
    // hex shows four digits and not sixteen.
    return impl::numberText(w.getRadix(), uint64_t(int64_t(value)), int(8 * sizeof(T)),
                            std::is_signed<T>::value);
}

// One-byte integers print through a base: 8 binary digits, %.3o, 0x%.2x
// or decimal, of the value widened to 32 bits.
String byteText(const Watch& w, int32_t wide, bool isSigned) {
    char text[40];
    // With no usable radix a byte prints in hex, unlike the wider integers, which fall back to
    // decimal in numberText.
    switch (w.getBaseByRadix(16)) {
        case 2:
            // Highest bit first with leading zeros kept, so 5 gives "00000101". Bits above the
            // eighth are not looked at, so -1 gives eight ones.
            for (int i = 0; i < 8; ++i) text[i] = char('0' + ((wide >> (7 - i)) & 1));
            text[8] = '\0';
            break;
        case 8:
            // The precision is a minimum, not a limit: 5 gives "005", but a signed byte of -1 was
            // widened to 32 one bits and prints as 37777777777. The hex case below likewise gives
            // 0xffffffff for it.
            std::snprintf(text, sizeof text, "%.3o", unsigned(wide));
            break;
        case 10:
            if (isSigned) {
                std::snprintf(text, sizeof text, "%d", wide);
            } else {
                std::snprintf(text, sizeof text, "%u", unsigned(wide));
            }
            break;
        default:
            std::snprintf(text, sizeof text, "0x%.2x", unsigned(wide));
            break;
    }
    return String(text);
}

// %g keeps six significant digits and drops trailing zeros: 0.5 gives "0.5" and 1234567 gives
// "1.23457e+06". The radix plays no part in floating-point texts.
String floatText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return String(text);
}

// The formatting of each stored value kind.
String valueText(const Watch&, bool value) { return String(value ? "1" : "0"); }
// Widening happens here because the sign is lost once the value is in byteText: a signed char of
// -1 arrives as 0xffffffff, an unsigned char of 255 as 0xff.
String valueText(const Watch& w, signed char value) { return byteText(w, int32_t(value), true); }
String valueText(const Watch& w, unsigned char value) { return byteText(w, int32_t(value), false); }
String valueText(const Watch& w, short value) { return integerValue(w, value); }
String valueText(const Watch& w, unsigned short value) { return integerValue(w, value); }
String valueText(const Watch& w, int value) { return integerValue(w, value); }
String valueText(const Watch& w, unsigned value) { return integerValue(w, value); }
String valueText(const Watch& w, target::Long value) { return integerValue(w, value.value); }
// A pointer (the only value read as the target's unsigned long): in the
// natural radix in lower-case hex, as gdb prints an address.
String valueText(const Watch& w, target::ULong value) {
    // Calls integerText and not numberText, so an unrecognised radix letter reaches the format
    // lookup as it is instead of turning into decimal.
    return integerText(w.getRadix(), value.value, 32, false);
}
String valueText(const Watch& w, long long value) { return integerValue(w, value); }
String valueText(const Watch& w, unsigned long long value) { return integerValue(w, value); }
String valueText(const Watch&, float value) { return floatText(double(value)); }
String valueText(const Watch&, double value) { return floatText(value); }
String valueText(const Watch&, target::LongDouble value) {
    char text[64];
    std::snprintf(text, sizeof text, "%Lg", value.value);
    return String(text);
}
String valueText(const Watch&, LogicCode value) {
    static const char* const codes[] = {"0", "1", "Z"};
    // The range test guards the table index. Any code outside 0 to 2, negative ones included,
    // shows as "X".
    return String(value.code >= 0 && value.code <= 2 ? codes[value.code] : "X");
}

// Reads through the watch policy at a known address.
template <class T>
T readAt(uint32_t address) {
    return IdentityConverter<T>::template convert<Access>(address);
}

// The words of `data` are addresses in the target, not values. The kind is read first, and a
// second address is followed only for the two kinds whose text carries a number.
String valueText(const Watch&, const light::EventRunningData& data) {
    int32_t kind = readAt<int32_t>(data.word[0]);
    char text[64];
    switch (kind) {
        case 0:
            return String("discharged");
        case 1:
            // The doubled percent sign prints one literal '%', so a count of 12 gives "%12". Kind
            // 3 marks its number with '@' instead, which lets a reader of the text tell the two
            // apart.
            std::snprintf(text, sizeof text, "%%%llu",
                          static_cast<unsigned long long>(readAt<uint64_t>(data.word[2])));
            return String(text);
        case 2:
            return String("charged(discharged in the next cycle)");
        case 3:
            std::snprintf(text, sizeof text, "@%llu",
                          static_cast<unsigned long long>(readAt<uint64_t>(data.word[1])));
            return String(text);
        case 4:
            return String("discharged(cancelled)");
        // An unknown kind gives an empty text rather than an error.
        default:
            return String("");
    }
}

// Upper limit on the events taken from one vector, so a damaged finish pointer can't cause a huge
// read: 4096 words are 16384 bytes.
enum { maxDetailWords = 4096 };

// SystemC's offsets as the run-time's table gives them (word 2 of a process
// record; the order of SystemCOffset in target/runtime/control/RunState.h).
enum RunTimeOffset {
    // The enumerators are indexes into the table, not byte offsets. The gaps (1, 3 and 7) are
    // entries this code doesn't use, but they must stay counted: RunTimeOffsetCount follows 12 and
    // so is 13, the number of words read.
    OffsetEventP = 0,
    OffsetEventListP = 2,
    OffsetStaticEvents = 4,
    OffsetTimeoutEventP = 5,
    OffsetTriggerType = 6,
    OffsetNotifyType = 8,
    OffsetTimed = 9,
    OffsetTimedNotifyTime = 10,
    OffsetListEvents = 11,
    OffsetProcessState = 12,
    RunTimeOffsetCount
};

// The run-time's offsets, read from the program; one outside the objects
// read is damage.
struct RunTimeOffsets {
    // Reads the whole table in one go and checks each entry, the unused ones too, so that at() can
    // add an offset without testing it again.
    explicit RunTimeOffsets(uint32_t table) {
        TargetWords words = TargetWords::read<Access>(table, RunTimeOffsetCount);
        for (int i = 0; i < RunTimeOffsetCount; ++i) {
            value[i] = int32_t(words[uint32_t(i)]);
            if (value[i] < 0 || value[i] > 4096) badAddress();
        }
    }
    // Gives the address of the member, not its content; the caller still has to read it with the
    // type the member has.
    uint32_t at(uint32_t object, RunTimeOffset member) const {
        return object + uint32_t(value[member]);
    }
    int32_t value[RunTimeOffsetCount];
};

// The events of a std::vector<const sc_event*> at `vector` (its first two
// words: start and finish), at most maxDetailWords of them.
void appendEvents(uint32_t vector, std::vector<uint64_t>& events) {
    const uint32_t start = readAt<uint32_t>(vector);
    const uint32_t finish = readAt<uint32_t>(vector + 4);
    // Must come before the count is computed: the subtraction is unsigned, so a finish below start
    // would wrap to a huge size. A distance that isn't a multiple of 4 can't be an array of 4-byte
    // pointers.
    if (finish < start || (finish - start) % 4 != 0) badAddress();
    // Start 0x1000 and finish 0x100c give 3 events; equal pointers give 0 and nothing is appended.
    // Above the limit the list is cut short, and the events beyond it don't appear in the text.
    uint32_t count = (finish - start) / 4;
    if (count > maxDetailWords) count = maxDetailWords;
    TargetWords words = TargetWords::read<Access>(start, count);
    for (uint32_t i = 0; i < count; ++i) events.push_back(words[i]);
}

// The wait of the live process `process` (SystemC's members through the
// run-time's offsets; `now` the address of the kernel's current time,
// `start` that of the run-time's wait start, 0 for none).
void readWait(const RunTimeOffsets& offsets, uint32_t process, uint32_t now, uint32_t start,
              ProcessWatchText& text) {
    // The trigger type steers the rest: it gives the kind of wait, where the events are found and
    // whether a timeout is looked up.
    const int32_t trigger = readAt<int32_t>(offsets.at(process, OffsetTriggerType));
    // The timeout's pending time; none for a wait without a time or one
    // whose timeout is a delta notification (SC_ZERO_TIME).
    bool timed = false;
    // Holds a time only while `timed` is true; the check against the note below depends on that
    // pairing.
    uint64_t at = 0;
    text.kind = waitKindOfTrigger(trigger);
    switch (trigger) {
        case kTriggerStatic:
            // The static events are a vector inside the process object itself, so its address is
            // passed without following a pointer first.
            appendEvents(offsets.at(process, OffsetStaticEvents), text.events);
            break;
        case kTriggerEvent:
        case kTriggerEventTimeout:
            text.events.push_back(readAt<uint32_t>(offsets.at(process, OffsetEventP)));
            break;
        case kTriggerOrList:
        case kTriggerAndList:
        case kTriggerOrListTimeout:
        case kTriggerAndListTimeout:
            // Here the process holds a pointer to a separate list object, and the vector lies
            // inside that. A null list leaves the events empty.
            if (uint32_t list = readAt<uint32_t>(offsets.at(process, OffsetEventListP)))
                appendEvents(offsets.at(list, OffsetListEvents), text.events);
            break;
        default:
            break;
    }
    // The range test relies on the trigger kinds with a timeout being numbered consecutively, from
    // kTriggerTimeout to kTriggerAndListTimeout. The test near the end of this function relies on
    // the kinds without one lying below them.
    if (trigger >= kTriggerTimeout && trigger <= kTriggerAndListTimeout) {
        // The time left until the timeout event's pending notification
        // (SystemC's notify_t TIMED is 2); none pending (a delta
        // notification, SC_ZERO_TIME) leaves none.
        const uint32_t timeout = readAt<uint32_t>(offsets.at(process, OffsetTimeoutEventP));
        // Follows process, timeout event, notification and time in turn. Each pointer is tested
        // before it is used as a base, since adding an offset to 0 would give a small but
        // plausible-looking address.
        if (timeout != 0 && readAt<int32_t>(offsets.at(timeout, OffsetNotifyType)) == 2) {
            const uint32_t notification = readAt<uint32_t>(offsets.at(timeout, OffsetTimed));
            if (notification != 0) {
                timed = true;
                at = readAt<uint64_t>(offsets.at(notification, OffsetTimedNotifyTime));
                const uint64_t current = readAt<uint64_t>(now);
                // Time left, not the absolute time: a notification at 1500 with the clock at 1200
                // gives 300. One already due gives 0, as the unsigned subtraction would otherwise
                // wrap.
                text.first = at > current ? at - current : 0;
            }
        }
    }
    // When the wait began, as the run-time noted it: only when the note is
    // of this wait (the same kind; its timeout where the note puts it).
    if (start != 0) {
        // Layout of the note: the trigger type in the word at byte 0, the start time in 8 bytes at
        // 8 and the duration in 8 bytes at 16. Bytes 4 to 7 are not used. It is copied in one
        // piece and then taken apart.
        unsigned char note[24];
        Access::copy(start, sizeof note, note);
        const int32_t noted = int32_t(loadWord(note));
        const uint64_t since = loadWord64(note + 8), duration = loadWord64(note + 16);
        // Start 1000 and duration 500 match a timeout pending at 1500, while a note left from an
        // earlier wait would normally add up to another time. Without a pending time the noted
        // duration has to be 0.
        const bool sameTime = timed ? at == since + duration : duration == 0;
        // Kinds without a timeout need only the same trigger type. When the note doesn't match,
        // text.second keeps its initial value, so no start time is taken from it.
        if (noted == trigger && (trigger < kTriggerTimeout || sameTime)) text.second = since;
    }
}

// Collects the state in dependent steps: has run, terminated, runnable, ran in this delta, and
// last the wait. Later steps are skipped once an earlier one rules them out, so the order matters.
// Apart from words 1 and 2, the words used are addresses to read from.
String valueText(const Watch&, const light::ProcessRunningData& data) {
    typedef light::SystemCFriend::sc_process_b_helper P;
    typedef light::SystemCFriend::pelmar_sc_portability_helper K;
    ProcessWatchText text;
    // Words 1 and 2 (the process object and the run-time's offsets) are 0
    // for a process let go once it terminated.
    const uint32_t process = data.word[2] != 0 ? data.word[1] : 0;
    // Stays null when there is no process object to look into; the tests of `offsets` below stand
    // for that condition as well.
    std::unique_ptr<RunTimeOffsets> offsets;
    if (process != 0) offsets.reset(new RunTimeOffsets(data.word[2]));
    text.hasRun = readAt<uint8_t>(data.word[0]) != 0;
    // The terminated flag is read only for a process that has run; otherwise text.terminated keeps
    // its initial value.
    if (text.hasRun) text.terminated = readAt<uint8_t>(data.word[6]) != 0;
    // SystemC's own state tells a process ended since the library's last
    // stop (bit 8 of m_state).
    if (!text.terminated && offsets)
        text.terminated = (readAt<int32_t>(offsets->at(process, OffsetProcessState)) & 8) != 0;
    if (!text.terminated) {
        // The width of the field comes from the helper and is limited to the 4-byte buffer. The
        // buffer starts as zeros, so a narrower field leaves no stray bytes and the word is
        // non-zero exactly when a copied byte is. A width of 0 or less skips the read.
        int32_t width = P::runnable_field_size;
        if (width > 4) width = 4;
        if (width > 0) {
            unsigned char bytes[4] = {0, 0, 0, 0};
            Access::copy(data.word[5], uint32_t(width), bytes);
            text.runnable = loadWord(bytes) != 0;
        }
    }
    // The current delta count's address is the reading side's to find; while
    // it is unknown (0) no process counts as run in this delta.
    if (text.hasRun && !text.terminated && K::pcurrent_delta != 0) {
        // Compares the count kept for this process with the current delta count; equal values mean
        // it ran in this delta.
        uint64_t count = readAt<uint64_t>(data.word[4]);
        uint64_t delta = readAt<uint64_t>(uint32_t(K::pcurrent_delta));
        text.ranThisDelta = count == delta;
    }
    // The wait: none before the process was first scheduled and after it
    // ended; nothing for the running process and the runnable ones.
    if (text.hasRun && !text.terminated && offsets) {
        // Word 7 is the address of a pointer to the running process, with 0 where that address
        // isn't known. In that case no process is taken as running, and the runnable flag alone
        // decides.
        const bool running = data.word[7] != 0 && readAt<uint32_t>(data.word[7]) == process;
        if (text.runnable || running)
            text.kind = kWaitNothing;
        else
            readWait(*offsets, process, data.word[3], data.word[8], text);
    }
    // The fields travel as one encoded string, so whatever shows this watch has to decode it
    // rather than print it as it is.
    return String(encodeProcessWatch(text).c_str());
}

String bitSetText(const BitSet& set, int base, bool isSigned) {
    return set.toString(base, isSigned, _jyx_telva_utl::DataRepresentationOptions::EndianessInfo(0),
                        false);
}

// The text of one accessor, by its class.
template <class S, class V, class C>
String accessText(const Watch& w, const SimpleAccess<Access, S, V, C>& a) {
    // The value type of the accessor picks the valueText overload at compile time. A new plain
    // value kind therefore needs an overload above before it can be watched.
    return valueText(w, a.read());
}
String accessText(const Watch& w, const ScIntAccess<Access>& a) {
    return bitSetText(a.read(), w.getBaseByRadix(16), true);
}
String accessText(const Watch& w, const ScUIntAccess<Access>& a) {
    return bitSetText(a.read(), w.getBaseByRadix(16), false);
}
String accessText(const Watch& w, const ScFifoAccess<Access>& a) {
    return integerValue(w, int32_t(a.read()));
}
String accessText(const Watch& w, const StringAccess<Access>& a) {
    // The pointer is read separately because the text shows both: the address, a blank and then
    // the characters. With a null text the address and the blank remain.
    uint32_t pointer = readPointerValue<Access>(a.getLambda());
    String text = a.read();
    // integerText returns a temporary that is gone after this statement, so its characters are
    // copied into `out` and no pointer to them is kept.
    std::string out = integerText(w.getRadix(), pointer, 32, false).c_str();
    out += ' ';
    if (!text.isNull()) out += text.c_str();
    return String(out.c_str());
}
String accessText(const Watch&, const ScStringAccess<Access>& a) {
    String text = a.read();
    // The quotes are added even for a null text, which therefore shows as a pair of quotes with
    // nothing between them.
    std::string out = "\"";
    if (!text.isNull()) out += text.c_str();
    out += '"';
    return String(out.c_str());
}
String accessText(const Watch& w, const ScBitVectorAccess<Access>& a) {
    // Vectors fall back to binary, since they are read bit by bit; the integer accessors around
    // them fall back to hex.
    return bitSetText(a.read(), w.getBaseByRadix(2), false);
}
String accessText(const Watch& w, const ScLogicVectorAccess<Access>& a) {
    return a.read().toString(w.getBaseByRadix(2), false);
}
template <class H, bool Signed>
String accessText(const Watch& w, const ScBigNumberAccess<Access, H, Signed>& a) {
    return bitSetText(a.read(), w.getBaseByRadix(16), Signed);
}

}  // namespace

// The cast to the accessor class A selects the accessText overload, while the watch itself is
// passed along for its radix. One body thus serves every accessor type.
template <class A>
String WatchAccess<A>::getStringValue() const {
    return accessText(*this, static_cast<const A&>(*this));
}

template <class T>
String EnumWatch<T>::getStringValue() const {
    // The text is the name found by the accessor; the radix isn't passed on here. The this-> is
    // needed because the base class depends on T.
    return this->readName();
}

String AcIntWatch::getStringValue() const { return bitSetText(read(), getBaseByRadix(16), true); }

String AcFixedWatch::getStringValue() const { return read(); }

// ------------------------------------------------------------ serialisation

template <class A>
void WatchAccess<A>::serialize(Serializer& out) const {
    // The order here is a contract with WatchAccessTemplate::restore, which expects exactly two
    // elements: the lambda at 0 and the radix at 1.
    out.serialize(this->getLambda());
    out.getResult() << radix;
}

template <class T>
void EnumWatch<T>::serialize(Serializer& out) const {
    out.serialize(this->getLambda());
    out.getResult() << radix;
    // The names follow the lambda and the radix, each as its own two-element list of value and
    // name. A watch with 3 names gives 5 elements, and restore reads the pairs from index 2 on.
    for (const auto& entry : this->names) {
        TclObject pair;
        pair << entry.first << entry.second;
        out.getResult() << pair;
    }
}

void AcIntWatch::serialize(Serializer& out) const {
    // Width and sign come before the lambda here, unlike in the other watches, so
    // AcIntWatchTemplate looks for the lambda at 2 and the radix at 3.
    out.getResult() << int(width) << isSigned;
    out.serialize(getLambda());
    out.getResult() << radix;
}

void AcFixedWatch::serialize(Serializer& out) const {
    // Five parameters and then the lambda, six elements in all. No radix is written, and the
    // matching restore builds the watch without one.
    out.getResult() << int(W) << int(I) << S << int(Q) << int(O);
    out.serialize(getLambda());
}

// ------------------------------------------------------------ rebuilding

namespace {

using impl::Fields;

template <class A>
class WatchAccessTemplate : public Deserializer::Template {
  public:
    Serializable* restore(Deserializer& in, const TclObject& words) const override {
        Fields f(in, words);
        const lambda::Lambda* lambda;
        char radix;
        // The count is tested first so that the elements exist before they are fetched. `lambda`
        // and `radix` start uninitialised and are used only after both fetches succeeded; any
        // failure returns null.
        if (f.count() != 2 || !f.lambda(0, &lambda) || !f.radix(1, &radix)) return nullptr;
        return new WatchAccess<A>(lambda, radix);
    }
};

template <class T>
class EnumWatchTemplate : public Deserializer::Template {
  public:
    Serializable* restore(Deserializer& in, const TclObject& words) const override {
        Fields f(in, words);
        const lambda::Lambda* lambda;
        char radix;
        // Two is the least: an enumeration without names is accepted and gives an empty table.
        if (f.count() < 2 || !f.lambda(0, &lambda) || !f.radix(1, &radix)) return nullptr;
        typename EnumAccess<Access, T>::Names names;
        for (int k = 2; k < f.count(); ++k) {
            TclObject pair = f.element(k);
            long long value = 0;
            // A value must fit in 32 unsigned bits, so that the cast below keeps it unchanged. One
            // bad pair rejects the whole watch, and if a value comes twice the later name replaces
            // the earlier.
            if (pair.getElementCount() != 2 ||
                !impl::decimalWord(pair.getElement(0), 0, 0xffffffffll, &value))
                return nullptr;
            names[unsigned(value)] = pair.getElement(1).getString();
        }
        // Allocated only after all pairs were parsed, so the early returns above have nothing to
        // free.
        EnumWatch<T>* watch = new EnumWatch<T>(lambda, radix);
        watch->names = names;
        return watch;
    }
};

class AcIntWatchTemplate : public Deserializer::Template {
  public:
    Serializable* restore(Deserializer& in, const TclObject& words) const override {
        Fields f(in, words);
        long long width;
        bool isSigned;
        const lambda::Lambda* lambda;
        char radix;
        // The limits passed for the width make the later cast to int32_t lossless; a number
        // outside them is refused instead of cut.
        if (f.count() != 4 || !f.integer(0, INT32_MIN, INT32_MAX, &width) ||
            !f.boolean(1, &isSigned) || !f.lambda(2, &lambda) || !f.radix(3, &radix)) {
            return nullptr;
        }
        return new AcIntWatch(lambda, int32_t(width), isSigned, radix);
    }
};

class AcFixedWatchTemplate : public Deserializer::Template {
  public:
    Serializable* restore(Deserializer& in, const TclObject& words) const override {
        Fields f(in, words);
        long long W, I, Q, O;
        AcFixedParameters p;
        const lambda::Lambda* lambda;
        // The positions mirror AcFixedWatch::serialize: W, I, S, Q, O and then the lambda. S goes
        // straight into p, while the others pass through long long and are narrowed below, once
        // their range is known.
        if (f.count() != 6 || !f.integer(0, INT32_MIN, INT32_MAX, &W) ||
            !f.integer(1, INT32_MIN, INT32_MAX, &I) || !f.boolean(2, &p.S) ||
            !f.integer(3, INT32_MIN, INT32_MAX, &Q) || !f.integer(4, INT32_MIN, INT32_MAX, &O) ||
            !f.lambda(5, &lambda)) {
            return nullptr;
        }
        p.W = int32_t(W);
        p.I = int32_t(I);
        p.Q = int32_t(Q);
        p.O = int32_t(O);
        return new AcFixedWatch(lambda, p);
    }
};

template <class A>
void addAccessTemplate() {
    // The deserializer is handed the address of this object, so it has to outlive the call. Being
    // static in a function template, there is one for each accessor type. The key is the type's
    // typeid name, whose spelling depends on the compiler.
    static const WatchAccessTemplate<A> t;
    Deserializer::addTemplate(String(typeid(WatchAccess<A>).name()), &t);
}

template <class T>
void addEnumTemplate() {
    static const EnumWatchTemplate<T> t;
    Deserializer::addTemplate(String(typeid(EnumWatch<T>).name()), &t);
}

// The accessor of each simple value kind.
template <class Stored>
using Plain = SimpleAccess<Access, Stored, Stored, IdentityConverter<Stored>>;

}  // namespace

// Covers the same watch classes that createAccessWatch makes. A class added there needs its
// template here too, and this has to run before watches of these classes are rebuilt.
void registerAccessWatchTemplates() {
    addAccessTemplate<Plain<bool>>();
    addAccessTemplate<ScBitAccess<Access>>();
    addAccessTemplate<ScLogicAccess<Access>>();
    addAccessTemplate<ScBitVectorAccess<Access>>();
    addAccessTemplate<ScLogicVectorAccess<Access>>();
    addAccessTemplate<ScIntAccess<Access>>();
    addAccessTemplate<ScUIntAccess<Access>>();
    addAccessTemplate<ScBigIntAccess<Access>>();
    addAccessTemplate<ScBigUIntAccess<Access>>();
    addAccessTemplate<ScSignedAccess<Access>>();
    addAccessTemplate<ScUnsignedAccess<Access>>();
    addAccessTemplate<ScStringAccess<Access>>();
    addAccessTemplate<ScFifoAccess<Access>>();
    addAccessTemplate<Plain<float>>();
    addAccessTemplate<Plain<double>>();
    addAccessTemplate<Plain<target::LongDouble>>();
    addAccessTemplate<StringAccess<Access>>();
    addAccessTemplate<Plain<target::Long>>();
    addAccessTemplate<Plain<target::ULong>>();
    addAccessTemplate<Plain<signed char>>();
    addAccessTemplate<Plain<unsigned char>>();
    addAccessTemplate<Plain<short>>();
    addAccessTemplate<Plain<unsigned short>>();
    addAccessTemplate<Plain<long long>>();
    addAccessTemplate<Plain<unsigned long long>>();
    addAccessTemplate<Plain<int>>();
    addAccessTemplate<Plain<unsigned>>();
    addAccessTemplate<Plain<light::ProcessRunningData>>();
    addAccessTemplate<Plain<light::EventRunningData>>();
    // Enumerations are registered by the integer type they are stored in, the same three that
    // makeEnum is used with below.
    addEnumTemplate<char>();
    addEnumTemplate<short>();
    addEnumTemplate<int>();
    static const AcIntWatchTemplate acInt;
    Deserializer::addTemplate(String(typeid(AcIntWatch).name()), &acInt);
    static const AcFixedWatchTemplate acFixed;
    Deserializer::addTemplate(String(typeid(AcFixedWatch).name()), &acFixed);
}

// ------------------------------------------------------------ factory

namespace {

template <class A>
Watch* make(const lambda::Lambda* lambda, char radix) {
    return new WatchAccess<A>(lambda, radix);
}

template <class T>
Watch* makeEnum(const types::LambdaAndType* path, char radix) {
    // The names are copied from the type while the path is at hand. A rebuilt watch has no type to
    // ask, which is why serialize writes the names out.
    EnumWatch<T>* watch = new EnumWatch<T>(path->getLambda(), radix);
    Accessible::fillEnumValuesList(path->getTypePointer(), watch->names);
    return watch;
}

}  // namespace

// Returns a new watch that nothing here keeps hold of, or null for a null path, a path without a
// lambda or a code not handled here. The caller has to test for null.
Watch* createAccessWatch(const types::LambdaAndType* path, Accessible::AccessType code,
                         char radix) {
    if (path == nullptr) return nullptr;
    const lambda::Lambda* lambda = path->getLambda();
    if (lambda == nullptr) return nullptr;
    switch (code) {
        // Codes 1 and 43 both read a plain bool and give the same watch class.
        case 1:
        case 43:
            return make<Plain<bool>>(lambda, radix);
        case 2:
            return make<ScBitAccess<Access>>(lambda, radix);
        case 3:
            return make<ScLogicAccess<Access>>(lambda, radix);
        case 4:
            return make<ScBitVectorAccess<Access>>(lambda, radix);
        case 5:
            return make<ScLogicVectorAccess<Access>>(lambda, radix);
        case 6:
            return make<ScIntAccess<Access>>(lambda, radix);
        case 7:
            return make<ScUIntAccess<Access>>(lambda, radix);
        case 8:
            return make<ScBigIntAccess<Access>>(lambda, radix);
        case 9:
            return make<ScBigUIntAccess<Access>>(lambda, radix);
        case 10:
            return make<ScSignedAccess<Access>>(lambda, radix);
        case 11:
            return make<ScUnsignedAccess<Access>>(lambda, radix);
        case 12:
            return make<ScStringAccess<Access>>(lambda, radix);
        case 13:
            return make<ScFifoAccess<Access>>(lambda, radix);
        case 14:
            return make<Plain<float>>(lambda, radix);
        case 15:
            return make<Plain<double>>(lambda, radix);
        case 16:
            return make<Plain<target::LongDouble>>(lambda, radix);
        case 17:
            return make<StringAccess<Access>>(lambda, radix);
        // Codes 18 and 19 differ in more than sign: without a usable radix the first falls back to
        // decimal, while the second is formatted as a pointer.
        case 18:
            return make<Plain<target::Long>>(lambda, radix);
        case 19:
            return make<Plain<target::ULong>>(lambda, radix);
        case 20:
            return make<Plain<signed char>>(lambda, radix);
        case 21:
            return make<Plain<unsigned char>>(lambda, radix);
        case 22:
            return make<Plain<short>>(lambda, radix);
        case 23:
            return make<Plain<unsigned short>>(lambda, radix);
        case 24:
            return make<Plain<long long>>(lambda, radix);
        case 25:
            return make<Plain<unsigned long long>>(lambda, radix);
        case 26:
            return make<Plain<int>>(lambda, radix);
        case 27:
            return make<Plain<unsigned>>(lambda, radix);
        case 28:
            return make<Plain<light::ProcessRunningData>>(lambda, radix);
        case 29:
            return makeEnum<char>(path, radix);
        case 30:
            return makeEnum<short>(path, radix);
        case 31:
            return makeEnum<int>(path, radix);
        case 36:
            return make<Plain<light::EventRunningData>>(lambda, radix);
        case 40: {
            // The watch reads the member "v" of the object, not the object itself. Width and sign
            // aren't taken from that member but parsed from the visible name of the whole type.
            const types::LambdaAndType* v = path->accessField("v");
            // Without such a member the result is still a watch, with a null lambda and width 0,
            // and not the null pointer that an unhandled code gives.
            if (v == nullptr) return new AcIntWatch(nullptr, 0, false, radix);
            // Lives to the end of this case, so it is destroyed only after v->getLambda() has been
            // read and the watch built.
            _jyx_telva_object::ConstObjRef<types::LambdaAndType> hold(v);
            AcIntParameters p = parseAcIntName(path->getTypePointer().getTypeVisibleName().c_str());
            return new AcIntWatch(v->getLambda(), p.width, p.isSigned, radix);
        }
        case 41: {
            // Made with a null lambda, which computeLambdasAndParameters then fills in from the
            // path along with the parameters. The radix argument isn't used for this class.
            AcFixedWatch* watch = new AcFixedWatch(nullptr);
            watch->computeLambdasAndParameters(path);
            return watch;
        }
        default:
            return nullptr;
    }
}

}  // namespace watch

}  // namespace access
}  // namespace _jyx_telva_v2
