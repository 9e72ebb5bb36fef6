// Child finders of the library tree: a kind mask and a name that decide
// whether a library node matches one element of a path.
//
//   ConcreteChildFinder          the first child in list order whose key
//                                shares a bit with the mask and whose name
//                                equals the finder's name byte for byte (two
//                                null texts are equal, null and non-null are
//                                not). It is the collector of the walk and
//                                stops it at the match.
//   ChildrenFinderWithWildcards  every child within the mask (the test is
//                                skipped for the all-kinds mask) whose name
//                                matches the finder's name as a Tcl glob
//                                pattern (`string match`: case sensitive,
//                                whole text), passed on to `next`.
//
// Kind masks: computeKey reads element 0 of a path element {kind name} (or
// the first list word of a -kind value): absent or empty is all kinds;
// otherwise the text is split at '|', ',', blanks and tabs and the keys of
// the pieces are ORed (TelvaAFSNodeKinds::getAFSKindKey), so a text of
// unknown names or of separators alone ("|") selects nothing. A value that
// is not a Tcl list selects nothing either. computeORKey ORs computeKey over
// a list of values, all kinds for an empty list.
//
// Matching never evaluates Tcl: names and patterns are only compared.
#ifndef LIBRARY_MANAGER_CHILDFINDERS_H
#define LIBRARY_MANAGER_CHILDFINDERS_H

#include <cstdint>

#include "library_manager/TelvaAFSNode.h"

namespace _jyx_telva_v2 {
namespace library_manager {

class ChildFinder : public TelvaAFSNodeKinds {
  public:
    // A null name is kept as the empty text.
    ChildFinder(uint64_t kindMask, const String& name);
    virtual ~ChildFinder();

    // Whether `candidate` answers to `pattern` under the finder's rule.
    virtual bool matchStrings(const String& pattern, const String& candidate) const = 0;

    // matchStrings of the finder's name and `candidate`.
    bool matchName(const String& candidate) const { return matchStrings(name, candidate); }
    // The same with a number written in decimal (signed for the first two,
    // unsigned for the third), then with `prefix` written before it.
    bool matchNameAsInteger(int value) const;
    bool matchNameAsLong(long value) const;
    bool matchNameAsULong(unsigned long value) const;
    bool matchNameAsIntegerWithPrefix(int value, const String& prefix) const;
    bool matchNameAsLongWithPrefix(long value, const String& prefix) const;
    bool matchNameAsULongWithPrefix(unsigned long value, const String& prefix) const;
    // matchStrings of the finder's name and the empty text.
    bool noname() const { return matchStrings(name, String("")); }

    uint64_t getKindMask() const { return kindMask; }
    const String& getName() const { return name; }

    // Element 1 of a path element as text; the empty text when absent.
    static String computeName(const TclObject& element);
    // The kind mask of element 0 (see the top).
    static uint64_t computeKey(const TclObject& element);
    // All kinds for an empty list; else the OR of computeKey of each value.
    static uint64_t computeORKey(const TclObject& values);
    // The first name of the kind text `kinds` (split as computeKey splits)
    // that is no kind; null when all are kinds.
    static String findUnknownKind(const char* kinds);

  protected:
    uint64_t kindMask;
    String name;
};

class ConcreteChildFinder : public ChildFinder,
                            public _jyx_telva_utl::Collector<const afs::AFSNode*> {
  public:
    // The kinds of `kindMask` and the name (null as empty).
    ConcreteChildFinder(uint64_t kindMask, const String& name);
    // The kind mask and name of a path element {kind name}.
    explicit ConcreteChildFinder(const afs::AFSConcretePathElement& element);

    // Byte equality (see the top).
    bool matchStrings(const String& pattern, const String& candidate) const override;
    // A library node within the mask that matchNode accepts becomes the
    // result and stops the walk (false); anything else goes on (true).
    bool collect(const afs::AFSNode* node) override;

    // The node found, or null.
    const TelvaAFSNode* getResult() const { return result; }

  private:
    const TelvaAFSNode* result;
};

class ChildrenFinderWithWildcards : public ChildFinder,
                                    public _jyx_telva_utl::CollectorFilter<const afs::AFSNode*> {
  public:
    // The kind mask and name pattern of a path element, passing matches to
    // `next` (not owned).
    ChildrenFinderWithWildcards(const afs::AFSPathElement& element, afs::AFSNodeCollector* next);
    ChildrenFinderWithWildcards(uint64_t kindMask, const String& name, afs::AFSNodeCollector* next);

    // Tcl's glob match of `candidate` against `pattern` (null as empty).
    bool matchStrings(const String& pattern, const String& candidate) const override;
    // False for a node that is not a library node and, unless the mask has
    // every bit, for one outside the mask; else the node's matchNode, a
    // match also setting `found`.
    bool check(const afs::AFSNode* node) override;

    // Whether some node has matched (stays set once set).
    bool hasFound() const { return found; }

  protected:
    bool found;
};

}  // namespace library_manager
}  // namespace _jyx_telva_v2

#endif  // LIBRARY_MANAGER_CHILDFINDERS_H
