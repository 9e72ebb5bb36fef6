// Child finders: how a handle tells which of its children a path element
// names, and the kind and name filters of the namespace commands.
//
// A finder carries a kind key and a name; each child handle compares itself
// against it in Handle::matchHandle, with its primary names through
// matchName (or the numeric forms) and its secondary names through
// reportDesignNodeCandidate / reportMethodCandidate.
//
//   ConcreteChildFinder          one child, names compared literally. The
//                                first child in order that matches a
//                                primary name wins; otherwise a unique
//                                secondary match, design nodes before
//                                methods; two secondary matches of one sort
//                                make the lookup ambiguous (no result, even
//                                when the other sort has a candidate).
//   ChildrenFinderWithWildcards  every child whose name matches a Tcl glob
//                                pattern (the semantics of `string match`:
//                                '*', '?', '[...]', backslash escapes; case
//                                sensitive, whole text); every secondary
//                                name counts as a match. It is a collector
//                                filter: accepted children go to the next
//                                collector.
//   AFSKindFilter, AFSNameFilter the -kind and -name stages of the
//                                namespace commands (afs/AFSTclCommand.h).
//   LookupNamesProbe             reads the names a handle answers to, for
//                                the index of children lists (afs/AFS.h):
//                                every text its matchHandle compares with
//                                the finder's name, each comparison
//                                answered "no".
//
// Lookup names. A concrete lookup is fed only the children that may answer
// to its name (AFSNode::getAFSChildrenByName); which those are, the probe
// reads from matchHandle itself. This holds as long as a handle's answer
// rests on comparisons alone: when no text it compares equals the name,
// it answers false and reports nothing. A handle that reads the finder's
// key or name, answers true or reports a candidate while every comparison
// failed, or compares with a pattern other than the finder's name is one
// that cannot tell its names: every lookup asks it. A handle's names must
// not change while it is in a children list.
//
// Kind texts: computeKey reads the first list word of a value (for a path
// element {kind name}, the kind), splits it at '|', ',', blanks and tabs and
// ORs the words' keys (afs/HandleAFSKinds.h); the null or empty text is all
// kinds; a text of separators only or of unknown words is 0 (nothing). A
// value that is not a Tcl list names no kind either (0). computeORKey ORs
// the keys of the -kind values, all kinds for none.
//
// Glob matching uses Tcl's matcher directly; nothing is evaluated, so a
// pattern or a name never runs as a command.
#ifndef AFS_CHILDFINDER_H
#define AFS_CHILDFINDER_H

#include <vector>

#include "afs/Handle.h"
#include "afs/HandleAFSKinds.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_tcl::utl::TclObject;

class ChildFinder : public HandleAFSKinds {
  public:
    // A null name is kept as the empty text.
    ChildFinder(uint64_t key, const String& name);
    virtual ~ChildFinder();

    // A secondary match of a method handle; the answer is matchHandle's.
    virtual bool reportMethodCandidate(const Handle* handle) = 0;
    // A secondary match of a design-node handle; the answer is matchHandle's.
    virtual bool reportDesignNodeCandidate(const Handle* handle) = 0;
    // Whether `text` answers to `pattern` under this finder's rule.
    virtual bool matchStrings(const String& pattern, const String& text) const = 0;

    // matchStrings of the finder's name and `text`.
    bool matchName(const String& text) const { return matchStrings(name, text); }
    // The same with the number written in decimal, or with `prefix` in front
    // of it ('index' and 3 give 'index3').
    bool matchNameAsULong(unsigned long value) const;
    bool matchNameAsLong(long value) const;
    bool matchNameAsInteger(int value) const { return matchNameAsLong(value); }
    bool matchNameAsULongWithPrefix(unsigned long value, const String& prefix) const;
    bool matchNameAsLongWithPrefix(long value, const String& prefix) const;
    bool matchNameAsIntegerWithPrefix(int value, const String& prefix) const {
        return matchNameAsLongWithPrefix(value, prefix);
    }
    // Whether the finder's name matches the empty text.
    bool noname() const { return matchStrings(name, String("")); }

    // Reading the key or the name directly marks the finder consulted
    // (LookupNamesProbe).
    uint64_t getKey() const {
        consulted = true;
        return key;
    }
    const String& getName() const {
        consulted = true;
        return name;
    }

    // The key of a path element or of one -kind value (see the top).
    static uint64_t computeKey(const TclObject& value);
    // The OR of computeKey over the list of -kind values; all kinds for an
    // empty list.
    static uint64_t computeORKey(const TclObject& values);
    // The name of a path element (its second list word), or the empty text.
    static String computeName(const TclObject& element);

  protected:
    uint64_t key;
    String name;
    mutable bool consulted;
};

class ChildrenFinderWithWildcards : public ChildFinder,
                                    public _jyx_telva_utl::CollectorFilter<const afs::AFSNode*> {
  public:
    // A finder for the kind and name of `element`, passing matches to `next`.
    ChildrenFinderWithWildcards(const afs::AFSPathElement& element, afs::AFSNodeCollector* next);
    ChildrenFinderWithWildcards(uint64_t key, const String& name, afs::AFSNodeCollector* next);

    // False for a null node or one that is not a handle, and for a handle
    // outside the key (unless the key is all kinds); otherwise the handle's
    // matchHandle, a true answer also setting `matched`.
    bool check(const afs::AFSNode* node) override;
    // Tcl glob matching of `text` against `pattern` (null as empty).
    bool matchStrings(const String& pattern, const String& text) const override;
    bool reportDesignNodeCandidate(const Handle*) override { return true; }
    bool reportMethodCandidate(const Handle*) override { return true; }

    // Whether some node was accepted (stays set once set).
    bool hasMatched() const { return matched; }

  private:
    bool matched;
};

class ConcreteChildFinder : public ChildFinder,
                            public _jyx_telva_utl::Collector<const afs::AFSNode*> {
  public:
    // Any kind, the given name.
    explicit ConcreteChildFinder(const String& name);
    // The kind and name of `element`.
    explicit ConcreteChildFinder(const afs::AFSConcretePathElement& element);
    // The kinds of `key` and the name (null as empty).
    ConcreteChildFinder(uint64_t key, const String& name);

    // A handle within the key whose matchHandle answers true becomes the
    // result and stops the walk (false); anything else goes on (true).
    bool collect(const afs::AFSNode* node) override;
    // Literal comparison: the same text (two null texts included); null
    // against non-null never matches; case sensitive; no wildcards.
    bool matchStrings(const String& pattern, const String& text) const override;
    bool reportDesignNodeCandidate(const Handle* handle) override;
    bool reportMethodCandidate(const Handle* handle) override;

    // The exact match; else null when ambiguous; else the design-node
    // candidate, else the method candidate (possibly null).
    const Handle* getResult() const;

  private:
    const Handle* result;
    const Handle* methodCandidate;
    const Handle* designNodeCandidate;
    bool ambiguous;
};

class LookupNamesProbe : public ChildFinder {
  public:
    LookupNamesProbe();

    // Runs the handle's matchHandle with every comparison failing and
    // appends the texts it compared with the finder's name (null texts
    // left out) to `names`. False when the handle cannot tell its names
    // (see the top); `names` may then hold some all the same.
    bool readNames(const Handle* handle, std::vector<String>& names);

    // Records `text` and answers false.
    bool matchStrings(const String& pattern, const String& text) const override;
    // A report is no comparison: the handle cannot tell. Answer false.
    bool reportDesignNodeCandidate(const Handle* handle) override;
    bool reportMethodCandidate(const Handle* handle) override;

  private:
    std::vector<String>* names;
    mutable bool opaque;
};

// The -kind stage: passes on the handles whose key shares a bit with the
// filter's key; nodes that are not handles never pass.
class AFSKindFilter : public _jyx_telva_utl::CollectorFilter<const afs::AFSNode*> {
  public:
    AFSKindFilter(afs::AFSNodeCollector* next, uint64_t key)
        : CollectorFilter<const afs::AFSNode*>(next), key(key) {}
    bool check(const afs::AFSNode* node) override;

  private:
    uint64_t key;
};

// The -name stage: passes on every node for an empty pattern list;
// otherwise the handles that some pattern matches (wildcard finder, any
// kind), tried in list order.
class AFSNameFilter : public ChildrenFinderWithWildcards {
  public:
    AFSNameFilter(afs::AFSNodeCollector* next, const TclObject& patterns);
    bool check(const afs::AFSNode* node) override;

  private:
    TclObject patterns;
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // AFS_CHILDFINDER_H
