// Weak object lists, listener models and cached object lists: the observer
// mechanism of the program.
//
// A WeakObjectList<T> holds weak references (Object.h) to T objects in
// insertion order. It never keeps an element alive and is never told that one
// died: dead entries are found and dropped by whichever walk meets them next.
// A Model<L> is such a list of listeners L; the owner notifies with
//
//   model.notifyListeners(SomethingChangedEvent());
//
// and every live listener's `fire` is called in list order with the same
// event object. DefaultModel<L> is the same model reached through a virtual
// base, so a class that reaches it along two paths has one listener list.
//
// An entry is dead when, tested in this order: its reference is empty or
// released; its object has been finalized (the reference is then released);
// its object is not (or no longer) a T.
//
// Every operation is one walk over the list (`_jyx_telva_stl::weakApply`)
// with a function object deciding about each entry:
//
//   function          dead entry          live entry
//   add (x)           first one re-used   x: the first entry of x stays,
//                     for x, later ones   later ones are removed; others stay
//                     removed
//   get elements      removed             pushed to the receiver
//   notify            removed             `fire(event)`; an Exception thrown
//                                         by pointer is dropped, the walk
//                                         goes on; other exceptions leave it
//   remove (x)        removed             x: removed; others stay
//
// Nesting. A listener may add or remove listeners of the same model from its
// `fire`, or start another walk over it. An entry removed while any walk over
// the list is under way is released and marked removed at once (no walk calls
// or lists it again, and no later add re-uses it) and unlinked when the
// outermost walk ends, so a walk's remembered next entry always stays valid.
// Without nesting, the order rules are those of the table. A new entry that
// lands after the entry being handled is visited by the running walk, one
// placed before it is not; an entry appended while the last entry is being
// handled is not visited.
//
// Threads: lists have no lock; walks belong to the main thread (a debug
// assertion checks it).
#ifndef OBJECT_WEAKOBJECTLIST_H
#define OBJECT_WEAKOBJECTLIST_H

#include <cassert>
#include <list>

#include "object/Object.h"
#include "utl/Exception.h"

namespace _jyx_telva_stl {

// Walks the entries of `list` from `first` up to, not including, `last`. For
// every entry not marked removed it resolves the reference (which may release
// it) and calls `function(list, entry, element)` with the resolved element
// (null for a dead entry); the function decides what happens to the entry.
// The entry after the current one is remembered before the function runs.
// The function is taken by reference, so its fields carry results back.
template <class List, class Function>
void weakApply(List& list, typename List::iterator first, typename List::iterator last,
               Function& function) {
    typename List::WalkScope scope(list);
    while (first != last) {
        typename List::iterator next = first;
        ++next;
        if (!first->isRemoved()) function(list, first, first->resolve());
        first = next;
    }
}

}  // namespace _jyx_telva_stl

namespace _jyx_telva_object {

template <class T>
class WeakObjectList : public DefaultObject {
  public:
    typedef T element_type;

    // One entry: a weak reference and the removed mark.
    class Entry {
      public:
        explicit Entry(T* element) : reference(element), removed(false) {}
        // The element, or null when the entry is dead.
        T* resolve() const { return reference.deref(); }
        bool isRemoved() const { return removed; }

      private:
        friend class WeakObjectList;
        WeakObjRef<T> reference;
        bool removed;
    };
    typedef typename std::list<Entry>::iterator iterator;

    // Keeps walks safe against nested removals: counts the walks under way and
    // unlinks the removed entries when the outermost one ends.
    class WalkScope {
      public:
        explicit WalkScope(WeakObjectList& list) : list(list) {
            assert(impl::isMainThread() && "weak object lists are walked on the main thread only");
            ++list.walkDepth;
        }
        ~WalkScope() {
            if (--list.walkDepth == 0 && list.removedEntries) list.unlinkRemovedEntries();
        }
        WalkScope(const WalkScope&) = delete;
        WalkScope& operator=(const WalkScope&) = delete;

      private:
        WeakObjectList& list;
    };

    // Adding `element`: see the table at the top.
    class AddElementFunction {
      public:
        explicit AddElementFunction(T* element) : element(element), found(false) {}
        void operator()(WeakObjectList& list, iterator entry, T* resolved) {
            if (resolved == nullptr) {
                if (found) {
                    list.removeEntry(entry);
                } else {
                    entry->reference = element;
                    found = true;
                }
            } else if (resolved == element) {
                if (found)
                    list.removeEntry(entry);
                else
                    found = true;
            }
        }

        T* element;
        bool found;
    };

    // Hands every live element to `sink.push`; exceptions leave the walk.
    template <class C>
    class GetElementsFunction {
      public:
        explicit GetElementsFunction(C& sink) : sink(sink) {}
        void operator()(WeakObjectList& list, iterator entry, T* resolved) {
            if (resolved == nullptr)
                list.removeEntry(entry);
            else
                sink.push(resolved);
        }

        C& sink;
    };

    // Removes every dead entry and every entry of `element`.
    class RemoveElementFunction {
      public:
        explicit RemoveElementFunction(T* element) : element(element) {}
        void operator()(WeakObjectList& list, iterator entry, T* resolved) {
            if (resolved == nullptr || resolved == element) list.removeEntry(entry);
        }

        T* element;
    };

    WeakObjectList() : walkDepth(0), removedEntries(false) {}
    // Releases every entry in list order; nobody is called.
    ~WeakObjectList() override {
        assert(walkDepth == 0 && "weak object list destroyed during a walk over it");
        while (!entries.empty()) entries.pop_front();
    }
    WeakObjectList(const WeakObjectList&) = delete;
    WeakObjectList& operator=(const WeakObjectList&) = delete;

    // Ensures that `element` has exactly one entry (see the table); nothing
    // for null. A new element takes the first dead entry, else the end. May
    // throw std::bad_alloc when appending (the list is then pruned, the
    // element not added).
    void addElement(T* element) {
        if (element == nullptr) return;
        AddElementFunction add(element);
        _jyx_telva_stl::weakApply(*this, entries.begin(), entries.end(), add);
        if (!add.found) entries.emplace_back(element);
    }

    // Removes every entry of `element` and every dead entry; with null, only
    // the dead entries.
    void removeElement(T* element) {
        RemoveElementFunction remove(element);
        _jyx_telva_stl::weakApply(*this, entries.begin(), entries.end(), remove);
    }

    // Hands every live element, in list order, to `sink.push(T*)`, dropping
    // the dead entries; walks the whole list even when the receiver has found
    // what it looks for.
    template <class C>
    void getElements(C& sink) {
        GetElementsFunction<C> get(sink);
        _jyx_telva_stl::weakApply(*this, entries.begin(), entries.end(), get);
    }

    // The walk positions over the entries, for weakApply.
    iterator begin() { return entries.begin(); }
    iterator end() { return entries.end(); }

    // Removes `entry`: releases its reference and marks it; it is unlinked
    // when the outermost walk ends. Only inside a walk over this list.
    void removeEntry(iterator entry) {
        assert(walkDepth > 0 && "entries are removed inside a walk");
        entry->reference.clear();
        entry->removed = true;
        removedEntries = true;
    }

    // Number of entries, dead and removed-but-not-yet-unlinked ones included
    // (diagnostics and tests).
    std::size_t getEntryCount() const { return entries.size(); }

  private:
    void unlinkRemovedEntries() {
        for (iterator i = entries.begin(); i != entries.end();) {
            if (i->removed)
                i = entries.erase(i);
            else
                ++i;
        }
        removedEntries = false;
    }

    std::list<Entry> entries;
    int walkDepth;        // walks over this list under way
    bool removedEntries;  // some entry is marked removed
};

// An event source of listener interface L. L declares one virtual
// `fire(const E&)` per event type E.
template <class L>
class Model : public WeakObjectList<L> {
  public:
    typedef L ListenerType;
    typedef typename WeakObjectList<L>::iterator iterator;

    // Calls `fire(event)` on every live listener; drops dead entries. An
    // Exception thrown by pointer is dropped (not deleted: it stays owned as
    // Exception.h describes); any other exception leaves the walk.
    template <class E>
    class NotifyFunction {
      public:
        explicit NotifyFunction(const E& event) : event(event) {}
        void operator()(WeakObjectList<L>& list, iterator entry, L* listener) {
            if (listener == nullptr) {
                list.removeEntry(entry);
                return;
            }
            try {
                listener->fire(event);
            } catch (_jyx_telva_utl::Exception*) {
            }
        }

        const E& event;
    };

    // Registers `listener` (weakly; once; null ignored). See addElement.
    void addListener(L* listener) { this->addElement(listener); }
    // Unregisters `listener` and drops dead entries. See removeElement.
    void removeListener(L* listener) { this->removeElement(listener); }
    // Calls `fire(event)` on every live listener, in list order, each with
    // the same event object. Listeners are not locked during their call.
    template <class E>
    void notifyListeners(const E& event) {
        NotifyFunction<E> notify(event);
        _jyx_telva_stl::weakApply(*this, this->begin(), this->end(), notify);
    }
};

// The model reached through a virtual base.
template <class L>
class DefaultModel : public virtual Model<L> {};

// A list of strong references that is itself an object: the elements live
// while somebody holds the list. The references change the counts directly
// (the elements' lock overrides are not run, so cached children that pin
// their owner do not pin the list through it). Destruction releases them in
// list order.
template <class T>
class CachedObjectList
    : public DefaultObject,
      public std::list<ObjRef<T, impl::ObjectReference<T, impl::LowLevelLockUnlock<T>>>> {
  public:
    typedef ObjRef<T, impl::ObjectReference<T, impl::LowLevelLockUnlock<T>>> Reference;

    ~CachedObjectList() override {
        while (!this->empty()) this->pop_front();
    }
};

}  // namespace _jyx_telva_object

#endif  // OBJECT_WEAKOBJECTLIST_H
