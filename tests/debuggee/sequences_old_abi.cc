// The fixture program's sequence containers in the standard library's old
// ABI (built with _GLIBCXX_USE_CXX11_ABI=0, where std::list is "St4list…"
// and not std::__cxx11::list): deques whose buffers hold 128, one (511-byte
// elements) and one (512-byte elements) element after pops at the front, a
// stack and a queue fed 1, 2, 3, and lists of 0, 1, 5 and 100,001 nodes.
//
// Everything is filled by a static constructor, before main: the element
// addresses as the standard library gives them (iteration and operator[])
// go into the tables below and the sizes size() gives into fixture_old_sizes,
// which the harness records (tests/debuggee/harness.py, CONTAINERS).
//
// The lists lie side by side, with no spare word between them: this unit
// shares no inline code with the new-ABI units (built with -fno-weak,
// CMakeLists.txt), so the old ABI's std::__detail::_List_node_header code,
// which the new ABI's has the name of, writes only the old header's two
// words. Clearing the empty list (its header's _M_init) right before the
// next one is walked shows it: the new ABI's _M_init would zero that list's
// first link.
#if !defined(_GLIBCXX_USE_CXX11_ABI) || _GLIBCXX_USE_CXX11_ABI != 0
#error "this unit is built with -D_GLIBCXX_USE_CXX11_ABI=0"
#endif
#include <cstddef>
#include <deque>
#include <list>
#include <queue>
#include <stack>

struct Slab511 {
    char bytes[511];
};

struct Slab512 {
    char bytes[512];
};

struct OldAbiSequences {
    std::deque<int> ints;
    std::deque<Slab511> slabs511;
    std::deque<Slab512> slabs512;
    std::stack<int> stack;
    std::queue<int> queue;
    std::list<int> empty;
    std::list<int> one;
    std::list<int> five;
    std::list<int> longList;
};

OldAbiSequences gOldSequences;

const void* fixture_old_ints_elements[300];
const void* fixture_old_slabs511_elements[4];
const void* fixture_old_slabs512_elements[4];
const void* fixture_old_stack_elements[3];
const void* fixture_old_queue_elements[3];
const void* fixture_old_one_elements[1];
const void* fixture_old_five_elements[5];
const void* fixture_old_long_elements[100001];
// size() of ints, slabs511, slabs512, stack, queue, empty, one, five and
// longList, in this order.
unsigned fixture_old_sizes[9];

namespace {

template <class Deque, int N>
void recordIndexed(Deque& d, const void* (&table)[N]) {
    for (int i = 0; i < N && i < int(d.size()); ++i) table[i] = &d[i];
}

template <int N>
void recordList(std::list<int>& l, const void* (&table)[N]) {
    int i = 0;
    for (int& element : l) {
        if (i < N) table[i++] = &element;
    }
}

// The member "c" of a stack or queue, reached through its protected name.
template <class Adaptor>
struct Underlying : Adaptor {
    static const std::deque<int>& of(const Adaptor& adaptor) { return adaptor.*(&Underlying::c); }
};

template <class Slab>
void fillSlabs(std::deque<Slab>& d) {
    // One element a buffer: after two pops the first element's buffer is
    // map slot 2 of the original six.
    for (int i = 0; i < 6; ++i) {
        Slab slab;
        slab.bytes[0] = char('A' + i);
        d.push_back(slab);
    }
    d.pop_front();
    d.pop_front();
}

struct Filler {
    Filler() {
        OldAbiSequences& s = gOldSequences;
        // 300 ints: 128 a buffer, the first buffer entered at element 7.
        for (int i = 0; i < 307; ++i) s.ints.push_back(2000 + i);
        for (int i = 0; i < 7; ++i) s.ints.pop_front();
        fillSlabs(s.slabs511);
        fillSlabs(s.slabs512);
        for (int i = 1; i <= 3; ++i) {
            s.stack.push(i);
            s.queue.push(i);
        }
        s.one.push_back(41);
        for (int i = 0; i < 5; ++i) s.five.push_back(50 + i);
        for (int i = 0; i < 100001; ++i) s.longList.push_back(i);

        recordIndexed(s.ints, fixture_old_ints_elements);
        recordIndexed(s.slabs511, fixture_old_slabs511_elements);
        recordIndexed(s.slabs512, fixture_old_slabs512_elements);
        // A stack's and a queue's elements are those of their member "c".
        const std::deque<int>& stack = Underlying<std::stack<int>>::of(s.stack);
        const std::deque<int>& queue = Underlying<std::queue<int>>::of(s.queue);
        for (int i = 0; i < 3; ++i) {
            fixture_old_stack_elements[i] = &stack[i];
            fixture_old_queue_elements[i] = &queue[i];
        }
        s.empty.clear();
        recordList(s.one, fixture_old_one_elements);
        recordList(s.five, fixture_old_five_elements);
        recordList(s.longList, fixture_old_long_elements);
        const std::size_t sizes[] = {s.ints.size(),  s.slabs511.size(), s.slabs512.size(),
                                     s.stack.size(), s.queue.size(),    s.empty.size(),
                                     s.one.size(),   s.five.size(),     s.longList.size()};
        for (int i = 0; i < 9; ++i) fixture_old_sizes[i] = unsigned(sizes[i]);
    }
};

Filler filler;

}  // namespace
