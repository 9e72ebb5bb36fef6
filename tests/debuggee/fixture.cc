// The debugged program of the real-program tests: a 32-bit program built
// with the GNU tool chain (-m32, DWARF 4, no PIE), run under qemu-i386 and
// stopped by gdb at the lines marked "harness-stop:" (see harness.py).
//
// It holds what the address expressions must find: globals, objects with
// single, multiple and virtual inheritance (with a polymorphic second base),
// a function with parameters and locals, and the standard containers. Built
// at -O0 for the frame and object tests and at -O2 for location lists.
//
// The types-database tests import its debug information (tools/v2-types-db)
// and compare what the types database answers with what gdb answers: for
// them it also has templates over integers, named and anonymous enums,
// anonymous classes and unions, typedef chains, arrays (one of zero
// length), pointers to members and to functions, static, const and virtual
// methods, a class in a namespace, and the standard set, multiset, map,
// multimap, queue, stack, string and fstream, each calling the method by
// which the types database recognises it (front, find, operator[], insert,
// top).
//
// For the handles of functions, variables and members it has TLM-2.0-style
// initiator and target classes over tlm_fixture.h, which implement the six
// interface methods, with decoys beside them (a parameter too many, another
// return type, a misspelt name); a three-level hierarchy of data members;
// a pointer into an array; a local static variable; channel and register stand-ins.
//
// Its other units print the names `typeid` gives a table of types
// (typeid_table.h), which the harness records for the types-database tests.
//
// Later tests extend it; keep every name the harness looks up
// (tests/debuggee/harness.py, FIXTURE_* tables) in step with this file.
#include <deque>
#include <fstream>
#include <list>
#include <map>
#include <queue>
#include <set>
#include <stack>
#include <string>
#include <vector>

#include "tlm_fixture.h"
#include "typeid_table.h"

struct Base1 {
    int b1 = 11;
    virtual ~Base1() {}
    virtual int first() { return b1; }
};

struct Base2 {
    int b2 = 22;
    virtual ~Base2() {}
    virtual int second() { return b2; }
};

struct Single : Base1 {
    int s = 33;
};

// The second base is polymorphic: a Base2* to it is not the object's address.
struct Multi : Base1, Base2 {
    int m = 44;
};

struct VBase {
    int vb = 55;
    virtual ~VBase() {}
};

struct Left : virtual VBase {
    int l = 66;
};

struct Right : virtual VBase {
    int r = 77;
};

struct Diamond : Left, Right {
    int d = 88;
};

// A virtual base between two ordinary ones, the second of them polymorphic.
struct Mixed : Base1, virtual VBase, Base2 {
    int x = 99;
};

struct Point {
    int x, y, z;
};

// 200 bytes: a deque holds two of them per buffer.
struct Big {
    char bytes[200];
};

int gInt = 7;
short gShort = -3;
char gText[] = "fixture";
Single gSingle;
Multi gMulti;
Diamond gDiamond;
Mixed gMixed;
Base2* gSecondBase = &gMulti;
Base2* gMixedSecond = &gMixed;
VBase* gVirtualBase = &gDiamond;

std::vector<int> gVector;
std::vector<Point> gPoints;
std::vector<int> gEmptyVector;
std::deque<int> gDeque;
std::deque<Big> gBigDeque;
std::list<int> gList;
std::list<Point> gPointList;
std::list<int> gEmptyList;
// 70 bits over three words; the standard library's own answers of its
// size and bits are kept in fixture_bits_size and fixture_bits.
std::vector<bool> gBits;

// ---- Types for the types-database tests ------------------------------------

template <int N>
struct Fixed {
    int values[N];
    int size() const { return N; }
};

template <int N, unsigned M>
struct Tagged {
    static const int value = N;
    char label[M];
    long long wide;
};

enum Colour { Red, Green = 5, Blue };
enum { AnonymousFirst = 1, AnonymousSecond = -7 };

// Enumerations of one, two and eight bytes, each followed by bytes that are
// not 0: a read of four bytes takes the neighbours' bytes with the value.
enum class OneByte : unsigned char { Low = 1, High = 200 };
enum class TwoBytes : short { Negative = -300, Positive = 300 };
enum class EightBytes : long long { Minus = -2, Plus = 0x7fffffff };
struct EnumSizes {
    OneByte one;
    unsigned char afterOne;
    TwoBytes two;
    short afterTwo;
    EightBytes eight;
    int afterEight;
};

struct WithAnonymous {
    int head;
    union {
        int asInt;
        float asFloat;
    };
    struct {
        short low, high;
    } halves;
    Colour colour;
    unsigned flags : 3;
    unsigned mode : 5;
};

typedef int Count;
typedef Count Total;
typedef Total Sum;

// A zero-length array at the end, as C programs write variable records.
struct Flexible {
    int length;
    int data[0];
};

struct Methods {
    int value = 1;
    static int count() { return 3; }
    int get() const { return value; }
    virtual void touch() { ++value; }
    void set(volatile int v) volatile { value = v; }
    virtual ~Methods() {}
};

struct Derived : Methods {
    short extra = 2;
    void touch() override { extra = 3; }
};

int fixture_callback(int a, short b) { return a + b; }

Fixed<3> gFixed3;
Fixed<7> gFixed7;
Tagged<-3, 5> gTagged;
Colour gColour = Green;
decltype(AnonymousFirst) gAnonymousEnum = AnonymousSecond;
EnumSizes gEnumSizes = {OneByte::High,     0xab,      TwoBytes::Negative, 0x1234,
                        EightBytes::Minus, 0x5a5a5a5a};
EnumSizes gEnumSizesUnnamed = {OneByte(7), 0xab, TwoBytes(-5), 0x1234, EightBytes(9), 0x5a5a5a5a};
tlm::tlm_generic_payload gPayload;
tlm::tlm_base_socket<32> gSocket;
WithAnonymous gWithAnonymous;
struct {
    int a;
    char b;
} gAnonymousStruct;
Sum gSum = 12;
int gMatrix[3][4];
Flexible gFlexible;
Derived gDerived;
int Point::*gMemberPointer = &Point::y;
int (Methods::*gMethodPointer)() const = &Methods::get;
int (*gCallback)(int, short) = &fixture_callback;

std::set<int> gSet;
std::multiset<Point*> gMultiset;
std::map<int, Point> gMap;
std::multimap<int, short> gMultimap;
std::queue<int> gQueue;
std::stack<double> gStack;
std::string gString = "fixture string";
std::fstream gStream;

// Uses every standard class through the methods the types database reads
// its element types from, so that the compiler describes them.
__attribute__((noinline)) int fixture_types() {
    gSet.insert(4);
    gMultiset.insert(nullptr);
    gMap[1] = Point{1, 2, 3};
    gMultimap.insert(std::multimap<int, short>::value_type(1, 2));
    gQueue.push(5);
    gStack.push(1.5);
    gDerived.touch();
    Methods& methods = gDerived;
    methods.set(4);
    int total = gVector.front() + gList.front() + gDeque.front() + gQueue.front();
    total += int(gStack.top()) + *gSet.find(4) + int(gMultiset.count(nullptr));
    total += int(gMultiset.find(nullptr) != gMultiset.end()) + gMap[1].y;
    total += gFixed3.size() + gFixed7.size() + Tagged<-3, 5>::value + Methods::count();
    total += (gPayload.*(&tlm::tlm_generic_payload::m_length)) + gPoints.front().*gMemberPointer;
    total += (gDerived.*gMethodPointer)() + gCallback(1, 2) + gSum + int(gString.size());
    total += int(gStream.is_open()) + gWithAnonymous.asInt + gAnonymousStruct.a + gColour;
    total += gMatrix[2][3] + gFlexible.length + gAnonymousEnum + gPointList.front().x;
    total += int(gSocket.width());
    total += int(gEnumSizes.one) + int(gEnumSizes.two) + int(gEnumSizes.eight);
    total += int(gEnumSizesUnnamed.one) + int(gEnumSizesUnnamed.two);
    return total;
}

// ---- TLM-2.0 initiator and target ---------------------------------------------

// Three levels of data members below the target.
struct Device {
    int id = 5;
};

struct MemoryDevice : Device {
    unsigned size = 64;
};

// The four forward methods, and two decoys: an overload with a parameter
// too many and a misspelt name.
struct Target : MemoryDevice, tlm::tlm_fw_transport_if<> {
    unsigned char memory[64] = {};
    int accesses = 0;

    tlm::tlm_sync_enum nb_transport_fw(tlm::tlm_generic_payload& payload, tlm::tlm_phase& phase,
                                       sc_core::sc_time& delay) override {
        b_transport(payload, delay);
        phase = tlm::tlm_phase(phase.id() + 1);
        return tlm::TLM_COMPLETED;
    }
    void b_transport(tlm::tlm_generic_payload& payload, sc_core::sc_time& delay) override {
        ++accesses;
        delay = sc_core::sc_time(delay.value() + 10);
        if (payload.m_address < sizeof memory) payload.m_data = &memory[payload.m_address];
    }
    bool get_direct_mem_ptr(tlm::tlm_generic_payload& payload, tlm::tlm_dmi& dmi) override {
        dmi.m_dmi_ptr = memory;
        dmi.m_dmi_end_address = sizeof memory - 1;
        return payload.m_command != tlm::TLM_IGNORE_COMMAND;
    }
    unsigned int transport_dbg(tlm::tlm_generic_payload& payload) override {
        return payload.m_length;
    }
    tlm::tlm_sync_enum nb_transport_fw(tlm::tlm_generic_payload& payload, tlm::tlm_phase& phase,
                                       sc_core::sc_time& delay, int repeat) {
        for (int i = 1; i < repeat; ++i) b_transport(payload, delay);
        return nb_transport_fw(payload, phase, delay);
    }
    void b_transprot(tlm::tlm_generic_payload& payload, sc_core::sc_time& delay) {
        b_transport(payload, delay);
    }
};

// The two backward methods.
struct Initiator : tlm::tlm_bw_transport_if<> {
    int invalidations = 0;

    tlm::tlm_sync_enum nb_transport_bw(tlm::tlm_generic_payload& payload, tlm::tlm_phase& phase,
                                       sc_core::sc_time& delay) override {
        phase = tlm::tlm_phase(payload.m_length);
        delay = sc_core::sc_time(0);
        return tlm::TLM_ACCEPTED;
    }
    void invalidate_direct_mem_ptr(sc_dt::uint64 start, sc_dt::uint64 end) override {
        invalidations += int(end - start);
    }
};

// A decoy outside the interfaces: the debug transport returning int.
struct Monitor {
    int seen = 0;
    int transport_dbg(tlm::tlm_generic_payload& payload) { return int(payload.m_length) + seen; }
};

// A typedef of a class (its name enters the source index).
typedef Target TargetDevice;

Target gTarget;
Initiator gInitiator;
Monitor gMonitor;
Point gPointArray[4] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
Point* gPointCursor = &gPointArray[2];

// Calls every method through its interface and the decoys directly, so
// that the compiler emits them all.
__attribute__((noinline)) int fixture_tlm() {
    tlm::tlm_generic_payload payload{};
    payload.m_address = 3;
    payload.m_length = 4;
    tlm::tlm_phase phase;
    sc_core::sc_time delay(1);
    tlm::tlm_dmi dmi;
    tlm::tlm_fw_transport_if<>& target = gTarget;
    tlm::tlm_bw_transport_if<>& initiator = gInitiator;
    int total = int(target.nb_transport_fw(payload, phase, delay));
    target.b_transport(payload, delay);
    total += int(target.get_direct_mem_ptr(payload, dmi));
    total += int(target.transport_dbg(payload));
    total += int(initiator.nb_transport_bw(payload, phase, delay));
    initiator.invalidate_direct_mem_ptr(0, 64);
    total += int(gTarget.nb_transport_fw(payload, phase, delay, 2));
    gTarget.b_transprot(payload, delay);
    total += gMonitor.transport_dbg(payload);
    const TargetDevice& device = gTarget;
    total += gPointCursor[-1].y + device.id + gInitiator.invalidations;
    return total;
}

// Containers of containers and bit vectors of other lengths: a vector of
// four vectors (of 0 to 3 ints), 40 bools (one word and 8 bits), an array
// of two vectors, an array of two bit vectors (33 bits and 1) and a pointer
// to the array's first vector.
std::vector<std::vector<int>> gNested;
std::vector<bool> gFortyBits;
std::vector<int> gVectorArray[2];
std::vector<bool> gBitsArray[2];
std::vector<int>* gVectorPointer = gVectorArray;

// Element addresses as the standard library itself gives them
// (operator[] and iteration), read by the harness.
const void* fixture_vector_elements[40];
const void* fixture_points_elements[7];
const void* fixture_deque_elements[300];
const void* fixture_big_deque_elements[5];
const void* fixture_list_elements[10];
const void* fixture_point_list_elements[4];
const void* fixture_local_list_elements[3];
unsigned fixture_bits_size;
unsigned char fixture_bits[70];
const void* fixture_nested_elements[4];
const void* fixture_nested3_elements[3];
const void* fixture_vector_array1_elements[3];
unsigned fixture_forty_bits_size;
unsigned char fixture_forty_bits[40];
unsigned fixture_bits_array0_size;
unsigned char fixture_bits_array0[33];

// The table of a bit vector's size and bits, as the library gives them.
template <int N>
void fixture_record_bits(const std::vector<bool>& bits, unsigned& size, unsigned char (&table)[N]) {
    size = unsigned(bits.size());
    for (int i = 0; i < N && i < int(bits.size()); ++i) table[i] = bits[i] ? 1 : 0;
}
volatile int fixture_sink;

template <class Container, int N>
void fixture_record(Container& c, const void* (&table)[N]) {
    int i = 0;
    for (auto& element : c) {
        if (i < N) table[i++] = &element;
    }
}

// Calls the optimiser cannot see through.
__attribute__((noinline)) void fixture_mark(int value) {
    fixture_sink = value;
    asm volatile("" ::: "memory");
}

__attribute__((noinline)) int fixture_frame(int count, short delta, const Multi& whole,
                                            Base2* second, Point byValue) {
    static int calls = 0;
    ++calls;
    int sum = count + delta;
    Point local = byValue;
    local.x += sum;
    Diamond localDiamond;
    std::list<int> localList{1, 2, 3};
    char buffer[16] = "local";
    fixture_record(localList, fixture_local_list_elements);
    fixture_mark(sum);  // harness-stop: frame
    return sum + local.x + localDiamond.d + buffer[0] + second->b2 + whole.m +
           int(localList.size()) + calls;
}

// At -O2 its variables live in registers, in pieces and as computed values
// over parts of the function: location lists.
__attribute__((noinline)) long long fixture_optimized(int a, int b, const int* values) {
    long long wide = (long long)a * b;
    int scaled = a * 3;
    int total = 0;
    for (int i = 0; i < b; ++i) total += values[i] * scaled;
    fixture_mark(total);
    fixture_mark(int(wide >> 7));
    return wide + total + scaled;
}

// ---- Methods of every form, a standard container base -------------------------

// Overloaded, static, virtual and operator methods, and operatorValue (a
// name that begins like an operator's and is none).
struct Counter {
    int value = 0;
    static int instances;
    void add(int amount) { value += amount; }
    void add(int amount, int times) { value += amount * times; }
    void add(double amount) { value += int(amount); }
    static int made() { return instances; }
    virtual int total() const { return value; }
    Counter& operator+=(int amount) {
        value += amount;
        return *this;
    }
    bool operator==(const Counter& other) const { return value == other.value; }
    int operator[](int index) const { return value + index; }
    int operatorValue() const { return value * 2; }
    virtual ~Counter() {}
};
int Counter::instances = 1;

// A class whose base is a standard container.
struct IntVector : std::vector<int> {
    int tag = 9;
};

Counter gCounter;
IntVector gIntVector;

// ---- A channel and registers of the modelling libraries ------------------------

// Stand-ins for two class templates of high-level-synthesis libraries that
// the object namespace recognises by their names: a channel whose elements
// are its member "chan", over an internal identity base; a register field,
// one bit field of a register word: the field's lowest bit, the word's
// address, the field's mask in word position and the word's index.
struct ac_channel_id {
    int channelId = 3;
};

template <class T>
struct ac_channel : ac_channel_id {
    std::deque<T> chan;
};

template <class W>
struct mb_register {
    int m_from;
    W* m_word;
    W m_mask;
    unsigned long long m_wordOffset;
};

// An older register form without the word's index.
template <>
struct mb_register<unsigned char> {
    int m_from;
    unsigned char* m_word;
    unsigned char m_mask;
};

struct RegisterBank {
    mb_register<unsigned> control;
    mb_register<unsigned short> status;
    mb_register<unsigned char> legacy;
};

ac_channel<int> gChannel;
unsigned gRegisterWords[4] = {0x11111111u, 0xcafe5a3cu, 0x33333333u, 0x44444444u};
unsigned short gStatusWords[2] = {0x1234, 0xbeef};
unsigned char gLegacyWords[2] = {0x5a, 0xa5};
RegisterBank gRegisters = {{4, &gRegisterWords[1], 0xff0u, 1},
                           {8, &gStatusWords[1], 0xff00, 1},
                           {1, &gLegacyWords[0], 0x0e}};

// Calls every method above, so that the compiler emits them all.
__attribute__((noinline)) int fixture_methods() {
    gCounter.add(1);
    gCounter.add(2, 3);
    gCounter.add(1.5);
    gCounter += 4;
    gIntVector.push_back(5);
    gIntVector.push_back(6);
    gChannel.chan.push_back(7);
    return Counter::made() + gCounter.total() + int(gCounter == gCounter) + gCounter[1] +
           gCounter.operatorValue() + gIntVector.tag + int(gIntVector.size()) + gChannel.channelId +
           int(gChannel.chan.size()) + gRegisters.control.m_from;
}

// Fills the TLM FIFO of the old-ABI unit (tlm_fifo_old_abi.cc).
void fixture_tlm_fifo_fill();

int main() {
    fixture_type_names();
    fixture_type_names_old_abi();
    for (int i = 0; i < 40; ++i) gVector.push_back(i * 3);
    for (int i = 0; i < 7; ++i) gPoints.push_back(Point{i, -i, i * i});
    // 300 ints: three buffers of 128 after five were taken off the front.
    for (int i = 0; i < 305; ++i) gDeque.push_back(1000 + i);
    for (int i = 0; i < 5; ++i) gDeque.pop_front();
    for (int i = 0; i < 5; ++i) {
        Big big;
        big.bytes[0] = char('a' + i);
        gBigDeque.push_back(big);
    }
    for (int i = 0; i < 10; ++i) gList.push_back(100 + i);
    for (int i = 0; i < 4; ++i) gPointList.push_front(Point{i, i + 1, i + 2});
    for (int i = 0; i < 40; ++i) fixture_vector_elements[i] = &gVector[i];
    for (int i = 0; i < 7; ++i) fixture_points_elements[i] = &gPoints[i];
    for (int i = 0; i < 300; ++i) fixture_deque_elements[i] = &gDeque[i];
    for (int i = 0; i < 5; ++i) fixture_big_deque_elements[i] = &gBigDeque[i];
    fixture_record(gList, fixture_list_elements);
    fixture_record(gPointList, fixture_point_list_elements);
    for (int i = 0; i < 70; ++i) gBits.push_back(i % 3 == 0 || i == 69);
    fixture_bits_size = unsigned(gBits.size());
    for (int i = 0; i < 70; ++i) fixture_bits[i] = gBits[i] ? 1 : 0;

    for (int i = 0; i < 4; ++i) gNested.push_back(std::vector<int>(i, 7 * i));
    fixture_record(gNested, fixture_nested_elements);
    fixture_record(gNested[3], fixture_nested3_elements);
    for (int i = 0; i < 40; ++i) gFortyBits.push_back(i % 5 == 1 || i == 31 || i == 39);
    fixture_record_bits(gFortyBits, fixture_forty_bits_size, fixture_forty_bits);
    gVectorArray[0] = {1, 2};
    gVectorArray[1] = {3, 4, 5};
    fixture_record(gVectorArray[1], fixture_vector_array1_elements);
    for (int i = 0; i < 33; ++i) gBitsArray[0].push_back(i % 2 == 0);
    gBitsArray[1].push_back(true);
    fixture_record_bits(gBitsArray[0], fixture_bits_array0_size, fixture_bits_array0);
    fixture_tlm_fifo_fill();

    Point p{1, 2, 3};
    int result = fixture_frame(5, -2, gMulti, gSecondBase, p);
    result += fixture_types();
    result += fixture_tlm();
    result += fixture_methods();
    int values[4] = {1, 2, 3, 4};
    result += int(fixture_optimized(gInt, 4, values));
    return result == 0 ? 1 : 0;
}
