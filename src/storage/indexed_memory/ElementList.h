// Singly linked lists of records in an indexed memory, made of handles and
// therefore saved and restored with the heap image.
//
// ElementList<T>: one word in its owner's record, the handle of the first
// element (0 when empty). Each element record begins with the handle of the
// next element (word 0, 0 for the last), followed by T's own fields; so T's
// first member is that link. The list owns its elements: destroying it runs
// each element's destructor in place and frees its slot, first to last.
//
// ExternalElementList<T>: two words in its owner's record, the first and the
// last node (last meaningful only when first is not 0). A node is 8 bytes:
//
//   offset  size  field
//   0       4     element: handle of the listed record (MemoryIndexType<T>)
//   4       4     next: handle of the next node, 0 for the last
//
// The list owns its nodes, not the listed records. Nodes are never removed;
// the list lives as long as its heap.
//
// Both act on IndexedMemory::current. Not synchronised.
#ifndef STORAGE_INDEXED_MEMORY_ELEMENTLIST_H
#define STORAGE_INDEXED_MEMORY_ELEMENTLIST_H

#include <cstdint>
#include <cstring>

#include "storage/indexed_memory/IndexedMemory.h"
#include "utl/Exception.h"
#include "utl/FixedWidth.h"

namespace _jyx_telva_utl {
namespace indexed_memory {

namespace impl {
IndexedMemory& currentHeap();
}

template <class T>
class ElementList {
  public:
    ElementList() : first() {}
    // Destroys the elements from first to last: each time the list's word
    // becomes the first element's next, then (with `current` bound to the
    // current heap) the element's destructor runs in place and its slot is
    // freed; the list is consistent at every step and ends empty.
    //
    // A list read from a damaged image may name something that is no
    // element (a handle of no slot of an element's size, or of a free slot),
    // or run in a cycle. The walk stops there: a cycle ends where it comes
    // back to an element it freed, so nothing is destroyed twice, and what
    // the walk leaves goes with the heap. Nothing is thrown.
    ~ElementList() {
        if (first.isNull()) return;
        IndexedMemory& heap = impl::currentHeap();
        Local<IndexedMemory*> bind(IndexedMemory::current, &heap);
        while (!first.isNull()) {
            MemoryIndexType<T> element = first;
            if (!heap.isLiveHandle(element.getIndex(), sizeof(T))) break;
            T* record = heap.deref(element);
            first = getNext(*record);
            record->~T();
            heap.free(element.getIndex());
        }
        first = MemoryIndexType<T>();
    }
    ElementList(const ElementList&) = delete;
    ElementList& operator=(const ElementList&) = delete;

    // The first element, 0 when the list is empty.
    MemoryIndexType<T> getFirst() const { return first; }
    // Makes `element` the first element (its owner links the rest through
    // the elements' word 0).
    void setFirst(MemoryIndexType<T> element) { first = element; }

    // The element after `element`: its word 0.
    static MemoryIndexType<T> getNext(const T& element) {
        return MemoryIndexType<T>(fixed_width::load<uint32_t>(&element));
    }

  private:
    MemoryIndexType<T> first;
};

template <class T>
class ExternalElementList {
  public:
    struct Node {
        MemoryIndexType<T> element;
        uint32_t next;
    };
    static_assert(sizeof(Node) == 8, "a node is two words");

    ExternalElementList() : first(0), last(0) {}
    ExternalElementList(const ExternalElementList&) = delete;
    ExternalElementList& operator=(const ExternalElementList&) = delete;

    // Appends `element` in a new node (with `current` bound to the current
    // heap) and returns it; a null handle appends nothing and returns 0. A
    // list of a damaged image whose last node is missing throws "Damaged
    // element list: it has a first node but no last", one whose last handle
    // names no node what IndexedMemory::deref throws; the list is unchanged.
    MemoryIndexType<T> append(MemoryIndexType<T> element) {
        if (element.isNull()) return element;
        IndexedMemory& heap = impl::currentHeap();
        Local<IndexedMemory*> bind(IndexedMemory::current, &heap);
        // Slots never move: the tail stays where it is across the allocation.
        Node* tail = first == 0 ? nullptr : static_cast<Node*>(heap.deref(last, sizeof(Node)));
        if (first != 0 && tail == nullptr)
            Exception::throwException("Damaged element list: it has a first node but no last");
        uint32_t handle = heap.alloc(sizeof(Node));
        Node* node = static_cast<Node*>(heap.deref(handle));
        node->element = element;
        node->next = 0;
        if (tail == nullptr) {
            first = handle;
        } else {
            tail->next = handle;
        }
        last = handle;
        return element;
    }

    // The first and the last node, 0 for an empty list (for readers that
    // check a list read from an image before they follow it).
    uint32_t getFirstNode() const { return first; }
    uint32_t getLastNode() const { return last; }

    // One word: the current node, 0 at the end.
    class Iterator {
      public:
        explicit Iterator(const ExternalElementList& list) : node(list.first) {}
        bool isEnd() const { return node == 0; }
        // Moves to the next node.
        Iterator& operator++() {
            node = nodeAt(node)->next;
            return *this;
        }
        // The current node's element handle, 0 at the end.
        MemoryIndexType<T> getIndex() const {
            return node == 0 ? MemoryIndexType<T>() : nodeAt(node)->element;
        }
        // The current node's element record, null at the end.
        T* getValue() const { return node == 0 ? nullptr : impl::currentHeap().deref(getIndex()); }

      private:
        static Node* nodeAt(uint32_t handle) {
            return static_cast<Node*>(impl::currentHeap().deref(handle, sizeof(Node)));
        }
        uint32_t node;
    };

  private:
    uint32_t first;
    uint32_t last;
};

}  // namespace indexed_memory
}  // namespace _jyx_telva_utl

#endif  // STORAGE_INDEXED_MEMORY_ELEMENTLIST_H
