// The debugged program of the real-program tests: a 32-bit program built
// with the GNU tool chain (-m32, DWARF 4, no PIE), run under qemu-i386 and
// stopped by gdb at the lines marked "harness-stop:" (see harness.py).
//
// It holds what the address expressions must find: globals, objects with
// single, multiple and virtual inheritance (with a polymorphic second base),
// a function with parameters and locals, and the standard containers. Built
// at -O0 for the frame and object tests and at -O2 for location lists.
//
// Later tests extend it; keep every name the harness looks up
// (tests/debuggee/harness.py, FIXTURE_* tables) in step with this file.
#include <deque>
#include <list>
#include <vector>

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

// Element addresses as the standard library itself gives them
// (operator[] and iteration), read by the harness.
const void* fixture_vector_elements[40];
const void* fixture_points_elements[7];
const void* fixture_deque_elements[300];
const void* fixture_big_deque_elements[5];
const void* fixture_list_elements[10];
const void* fixture_point_list_elements[4];
const void* fixture_local_list_elements[3];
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
    int sum = count + delta;
    Point local = byValue;
    local.x += sum;
    Diamond localDiamond;
    std::list<int> localList{1, 2, 3};
    char buffer[16] = "local";
    fixture_record(localList, fixture_local_list_elements);
    fixture_mark(sum);  // harness-stop: frame
    return sum + local.x + localDiamond.d + buffer[0] + second->b2 + whole.m +
           int(localList.size());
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

int main() {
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

    Point p{1, 2, 3};
    int result = fixture_frame(5, -2, gMulti, gSecondBase, p);
    int values[4] = {1, 2, 3, 4};
    result += int(fixture_optimized(gInt, 4, values));
    return result == 0 ? 1 : 0;
}
