// Register field watches over hand-made memory: the four members of a
// register (from, word pointer, mask, word offset) at addresses of their
// own, the register word elsewhere. Each text is read directly and through
// a serialised batch in the evaluator, which must agree.
#include <functional>
#include <string>
#include <typeinfo>

#include "AccessTestSupport.h"
#include "access/RegisterWatch.h"
#include "tcl/Serializer.h"

namespace access_test {
namespace {

using _jyx_telva_object::ObjRef;
namespace w = _jyx_telva_v2::access::watch;

class RegisterWatchTest : public AccessTest {
  protected:
    // The members of one register: the field of `mask` shifted by `from`
    // in word `index` of an array of four words of T holding `value` there.
    struct Register {
        uint32_t from, word, mask, wordOffset, words;
    };
    template <class T>
    Register make(uint64_t value, uint64_t mask, uint32_t from, uint64_t index) {
        Register r;
        r.words = image.alloc(4 * sizeof(T));
        const uint32_t word = r.words + uint32_t(index % 4) * uint32_t(sizeof(T));
        std::memcpy(image.at(word), &value, sizeof(T));
        r.from = image.words({from});
        r.word = image.words({word});
        r.mask = image.alloc(8);
        std::memcpy(image.at(r.mask), &mask, sizeof(T));
        r.wordOffset = image.alloc(8);
        image.put64(r.wordOffset, index);
        return r;
    }
    template <class T>
    w::Watch* watch(const Register& r, char radix, bool withOffset = true) {
        return new w::MbRegisterWatch<T>(at(r.from), at(r.word), at(r.mask),
                                         withOffset ? at(r.wordOffset) : nullptr, radix);
    }

    // The watch's text read directly, which must be the evaluator's text of
    // the watch serialised as a batch.
    std::string text(w::Watch* watch) {
        ObjRef<w::Watch> hold(watch);
        const std::string direct = textOf(watch);
        EXPECT_EQ(direct, evaluated(watch));
        return direct;
    }
    std::string evaluated(const w::Watch* watch) {
        w::TypeKeyCache cache;
        _jyx_telva_tcl::utl::Serializer out(cache);
        out.serialize(watch);
        const TclObject batch = out.getResult();
        w::installDebuggerHooks();
        const std::string evaluated = w::evaluateWatches(batch, cache).getElement(0).getString();
        useDirectHooks();
        return evaluated;
    }
};

// The field value in every word type and radix: the worked example (a
// 4-bit field at bits 4 to 7 of the third 32-bit word holding 9), sign
// rules, shifts taken modulo the word's width, the printed widths.
TEST_F(RegisterWatchTest, FieldValuesByWordTypeAndRadix) {
    struct Case {
        const char* what;
        std::function<w::Watch*(char)> watch;
        const char* d;
        const char* h;
        const char* o;
        const char* b;
    };
    const Case cases[] = {
        {"the worked example",
         [&](char r) { return watch<unsigned>(make<unsigned>(0x95, 0xf0, 4, 2), r); }, "(8)=9",
         "(0x8)=0x9", "(010)=011", "(1000)=1001"},
        {"bit 31 of a signed word is negative",
         [&](char r) { return watch<int>(make<int>(0x80000000u, 0x80000000u, 31, 0), r); },
         "(0)=-1", "(0x0)=0xffffffff", "(00)=037777777777", "(0)=11111111111111111111111111111111"},
        {"the same field unsigned",
         [&](char r) {
             return watch<unsigned>(make<unsigned>(0x80000000u, 0x80000000u, 31, 0), r);
         },
         "(0)=1", "(0x0)=0x1", "(00)=01", "(0)=1"},
        {"a shift of 33 in a 4-byte word is a shift of 1",
         [&](char r) { return watch<unsigned>(make<unsigned>(0xf0, 0xf0, 33, 1), r); }, "(4)=120",
         "(0x4)=0x78", "(04)=0170", "(100)=1111000"},
        {"signed 1-byte -1 prints as a 4-byte integer",
         [&](char r) { return watch<char>(make<char>(0xff, 0xff, 0, 3), r); }, "(3)=-1",
         "(0x3)=0xffffffff", "(03)=037777777777", "(11)=11111111111111111111111111111111"},
        {"unsigned 1-byte",
         [&](char r) { return watch<unsigned char>(make<unsigned char>(0xa5, 0xf0, 4, 1), r); },
         "(1)=10", "(0x1)=0xa", "(01)=012", "(1)=1010"},
        {"signed 2-byte -1 prints as a 2-byte integer",
         [&](char r) { return watch<short>(make<short>(0xffff, 0xffff, 0, 1), r); }, "(2)=-1",
         "(0x2)=0xffff", "(02)=0177777", "(10)=1111111111111111"},
        {"unsigned 2-byte",
         [&](char r) {
             return watch<unsigned short>(make<unsigned short>(0xbeef, 0xff00, 8, 1), r);
         },
         "(2)=190", "(0x2)=0xbe", "(02)=0276", "(10)=10111110"},
        {"signed 8-byte, shift modulo 64",
         [&](char r) {
             return watch<long long>(
                 make<long long>(0x8000000000000000ull, 0xff00000000000000ull, 56 + 64, 1), r);
         },
         "(8)=-128", "(0x8)=0xffffffffffffff80", "(010)=01777777777777777777600",
         "(1000)=1111111111111111111111111111111111111111111111111111111110000000"},
        {"unsigned 8-byte",
         [&](char r) {
             return watch<unsigned long long>(
                 make<unsigned long long>(0x8000000000000000ull, 0xff00000000000000ull, 56, 2), r);
         },
         "(16)=128", "(0x10)=0x80", "(020)=0200", "(10000)=10000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.d, text(c.watch('d')));
        EXPECT_EQ(c.h, text(c.watch('h')));
        EXPECT_EQ(c.o, text(c.watch('o')));
        EXPECT_EQ(c.b, text(c.watch('b')));
    }
}

// The byte offset: read once and kept (a later change of the index is not
// seen), 0 and retried without a word-offset expression; a failed field read
// ends the text with "=", a failed offset read goes to the caller.
TEST_F(RegisterWatchTest, OffsetsAndReadFailures) {
    const Register r = make<unsigned>(0x95, 0xf0, 4, 2);
    ObjRef<w::Watch> kept(watch<unsigned>(r, 'd'));
    EXPECT_EQ("(8)=9", textOf(kept));
    image.put64(r.wordOffset, 3);
    EXPECT_EQ("(8)=9", textOf(kept));
    EXPECT_EQ("(12)=9", text(watch<unsigned>(r, 'd')));

    ObjRef<w::Watch> none(watch<unsigned>(r, 'd', false));
    EXPECT_EQ("(0)=9", textOf(none));
    EXPECT_EQ(
        ~uint64_t(0),
        dynamic_cast<const w::MbRegisterWatch<unsigned>*>(none.operator->())->getByteOffset());

    // A word pointer into unmapped memory, a mask and a shift that cannot
    // be read: the value is left out.
    const uint32_t unmapped = image.base + Image::capacity - 8;
    const Register fine = make<unsigned>(0x95, 0xf0, 4, 2);
    Register away = make<unsigned>(0x95, 0xf0, 4, 2);
    image.put32(away.word, unmapped);
    EXPECT_EQ("(8)=", text(watch<unsigned>(away, 'd')));
    EXPECT_EQ("(0x8)=", text(new w::MbRegisterWatch<unsigned>(
                            at(fine.from), at(fine.word), at(unmapped), at(fine.wordOffset), 'h')));
    EXPECT_EQ("(8)=", text(new w::MbRegisterWatch<unsigned>(
                          at(unmapped), at(fine.word), at(fine.mask), at(fine.wordOffset), 'd')));
    // The word offset itself unreadable: the caller's failure.
    ObjRef<w::Watch> lost(
        new w::MbRegisterWatch<unsigned>(at(r.from), at(r.word), at(r.mask), at(unmapped), 'd'));
    EXPECT_EQ(
        "<Cannot access memory at address 0x" +
            [&] {
                char hex[16];
                std::snprintf(hex, sizeof hex, "%x", unmapped);
                return std::string(hex);
            }() +
            ">",
        textOf(lost));
    EXPECT_EQ(textOf(lost), evaluated(lost));
}

// The type keys of the eight instances, and the serialised fields.
TEST_F(RegisterWatchTest, TypeKeysAndSerialisedFields) {
    const struct {
        const char* key;
        const char* name;
    } keys[] = {
        {typeid(w::MbRegisterWatch<char>).name(),
         "N13_jyx_telva_v26access5watch15MbRegisterWatchIcEE"},
        {typeid(w::MbRegisterWatch<unsigned char>).name(),
         "N13_jyx_telva_v26access5watch15MbRegisterWatchIhEE"},
        {typeid(w::MbRegisterWatch<short>).name(),
         "N13_jyx_telva_v26access5watch15MbRegisterWatchIsEE"},
        {typeid(w::MbRegisterWatch<unsigned short>).name(),
         "N13_jyx_telva_v26access5watch15MbRegisterWatchItEE"},
        {typeid(w::MbRegisterWatch<int>).name(),
         "N13_jyx_telva_v26access5watch15MbRegisterWatchIiEE"},
        {typeid(w::MbRegisterWatch<unsigned int>).name(),
         "N13_jyx_telva_v26access5watch15MbRegisterWatchIjEE"},
        {typeid(w::MbRegisterWatch<long long>).name(),
         "N13_jyx_telva_v26access5watch15MbRegisterWatchIxEE"},
        {typeid(w::MbRegisterWatch<unsigned long long>).name(),
         "N13_jyx_telva_v26access5watch15MbRegisterWatchIyEE"},
    };
    for (const auto& k : keys) EXPECT_STREQ(k.name, k.key);

    const Register r = make<unsigned short>(0xbeef, 0xff00, 8, 1);
    ObjRef<w::Watch> fresh(watch<unsigned short>(r, 'h'));
    w::TypeKeyCache cache;
    _jyx_telva_tcl::utl::Serializer out(cache);
    out.serialize(fresh);
    const TclObject entry = out.getResult().getElement(0);
    // Number, type key, four expressions, then the plain fields.
    ASSERT_EQ(10, entry.getElementCount()) << entry.getString();
    EXPECT_STREQ("2", entry.getElement(6).getString());
    EXPECT_STREQ("1", entry.getElement(7).getString());
    EXPECT_STREQ("18446744073709551615", entry.getElement(8).getString());
    EXPECT_STREQ("h", entry.getElement(9).getString());
    // A computed offset travels with the watch.
    EXPECT_EQ("(0x2)=0xbe", textOf(fresh));
    _jyx_telva_tcl::utl::Serializer again(cache);
    again.serialize(fresh);
    EXPECT_STREQ("2", again.getResult().getElement(0).getElement(8).getString());
    // No word offset: an empty element.
    ObjRef<w::Watch> without(watch<unsigned short>(r, 'h', false));
    _jyx_telva_tcl::utl::Serializer empty(cache);
    empty.serialize(without);
    EXPECT_STREQ("", empty.getResult().getElement(0).getElement(5).getString());
    EXPECT_EQ("(0x0)=0xbe", evaluated(without));
}

// Entries with a field missing, extra or malformed read "<Malformed
// watch>": a missing from, word or mask, a word size or signedness that is
// not the class's, an offset beyond 64 bits or signed, a long radix.
TEST_F(RegisterWatchTest, MalformedEntriesAreRefused) {
    const Register r = make<int>(5, 0xff, 0, 0);
    ObjRef<w::Watch> good(watch<int>(r, 'd'));
    w::TypeKeyCache cache;
    _jyx_telva_tcl::utl::Serializer out(cache);
    out.serialize(good);
    const TclObject entry = out.getResult().getElement(0);
    const int n = entry.getElementCount();
    auto changed = [&](int k, const char* text) {
        TclObject words;
        words.makeEmptyList();
        for (int i = 0; i < n; ++i) {
            if (i != k) {
                words << entry.getElement(i);
            } else if (text != nullptr) {
                words << TclObject(text);
            }
        }
        if (k == n) words << TclObject(text);
        TclObject batch;
        batch.makeEmptyList();
        batch << words;
        w::installDebuggerHooks();
        std::string result = w::evaluateWatches(batch, cache).getElement(0).getString();
        useDirectHooks();
        return result;
    };
    EXPECT_EQ("(0)=5", changed(-1, nullptr));
    const struct {
        int field;
        const char* text;
    } bad[] = {{2, ""},     {3, ""},   {4, ""},      {6, "2"},
               {6, "16"},   {7, "1"},  {8, "-1"},    {8, "18446744073709551616"},
               {8, "0x10"}, {9, "dd"}, {9, nullptr}, {10, "x"}};
    for (const auto& b : bad) {
        SCOPED_TRACE(std::to_string(b.field) + " " + (b.text ? b.text : "(left out)"));
        EXPECT_EQ("<Malformed watch>", changed(b.field, b.text));
    }
}

}  // namespace
}  // namespace access_test
