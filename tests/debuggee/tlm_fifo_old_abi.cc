// A TLM FIFO of the fixture program, in the layout the container handles
// read (src/systemc/containers/TlmFifoHandle.h): the FIFO's member "buffer"
// points to a circular buffer of "m_size" slots "m_buf", the oldest entry
// at "m_ri", "m_used" entries held. Written for the tests, without SystemC,
// and built in the standard library's old ABI
// (_GLIBCXX_USE_CXX11_ABI=0) like the other units that need it.
//
// Both are filled so that their entries wrap around the end of the slots
// (fixture_tlm_fifo_fill).
#if !defined(_GLIBCXX_USE_CXX11_ABI) || _GLIBCXX_USE_CXX11_ABI != 0
#error "this unit is built with -D_GLIBCXX_USE_CXX11_ABI=0"
#endif

template <class T>
struct circular_buffer {
    int m_size;
    T* m_buf;
    int m_ri;
    int m_wi;
    int m_used;

    explicit circular_buffer(int size)
        : m_size(size), m_buf(new T[size]), m_ri(0), m_wi(0), m_used(0) {}
    void put(const T& value) {
        m_buf[m_wi] = value;
        m_wi = (m_wi + 1) % m_size;
        ++m_used;
    }
    T get() {
        T value = m_buf[m_ri];
        m_ri = (m_ri + 1) % m_size;
        --m_used;
        return value;
    }
};

class tlm_fifo_event {
    int notified = 0;
};

template <class T>
class tlm_fifo {
  public:
    explicit tlm_fifo(int size) : buffer(new circular_buffer<T>(size)), m_size(size) {}
    virtual ~tlm_fifo() { delete buffer; }
    void put(const T& value) {
        buffer->put(value);
        ++m_num_readable;
    }
    T get() {
        --m_num_readable;
        return buffer->get();
    }

    circular_buffer<T>* buffer;
    int m_size;
    bool m_expand = false;
    int m_num_readable = 0;
    int m_num_read_no_notify = 0;
    tlm_fifo_event m_data_read_event;
    tlm_fifo_event m_data_written_event;
    int m_hqo_peer = 0;
    int m_peeks = 0;
};

struct Twelve {
    int a, b, c;
};

tlm_fifo<int> gTlmFifo(4);
tlm_fifo<Twelve> gTlmTwelves(3);

void fixture_tlm_fifo_fill() {
    // Four slots: 0 to 3 put, three got, 4 and 5 put: read index 3, three
    // entries 3, 4, 5 in slots 3, 0, 1.
    for (int i = 0; i < 4; ++i) gTlmFifo.put(i);
    for (int i = 0; i < 3; ++i) gTlmFifo.get();
    gTlmFifo.put(4);
    gTlmFifo.put(5);
    // Three slots of 12 bytes: read index 2, two entries (slots 2 and 0).
    for (int i = 0; i < 3; ++i) gTlmTwelves.put(Twelve{i, i + 1, i + 2});
    gTlmTwelves.get();
    gTlmTwelves.get();
    gTlmTwelves.put(Twelve{7, 8, 9});
}
