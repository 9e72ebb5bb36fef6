// View options: how the windows of a simulation show the values of design
// objects. An option gives, for every design object whose hierarchical path
// (its handle's visible name) matches a glob pattern, and optionally only
// when its type name matches a second pattern, one of
//
//   type                written name   also read as          default
//   RADIX_OPTION        "radix"        -                     "u"
//   INDEX_RADIX_OPTION  "index_radix"  "array_index_radix"   "u"
//   RANGE_OPTION        "range"        "array_range"         "" (empty)
//
// (names compared exactly; any other name is NO_OPTION). A radix value is
// read by its first character.
//
// Option files, all named ".telva_view_options", read in this order, later
// files and later lines beating earlier ones:
//
//   level         file                                          written by
//   installation  $TELVA_ROOT/.telva_view_options (unset: the   nothing
//                 bare name)
//   user          HOME/.telva_view_options (Shell::             storeToUserOptionsFile
//                 getHomeDirectory)
//   project       DIR/.telva_view_options_ROOT for the project  storeToProjectOptionsFile
//                 key DIR/ROOT.EXT ('/w/p/cpu.v2p' gives
//                 '/w/p/.telva_view_options_cpu')
//   simulation    SIMDIR/.telva_view_options                    storeSimulationOptions,
//                                                               storeToSimulationOptionsFile
//
// File format, one option a line:
//
//   PATTERN OPTION VALUE ?-type TYPEPATTERN?
//
// read as a Tcl list (elements after the fifth ignored). A line whose first
// non-blank character (spaces only) is "!" or "#" is a comment; a line that
// is no list or has an empty pattern is skipped silently; other bad lines
// are skipped and listed in one warning per file. Patterns are Tcl `string
// match` patterns, except that "[" and "]" in a path pattern stand for
// themselves ('top.mem[3]' names that element): the pattern is kept escaped
// (addEscapes) and written back unescaped. On writing, an element is quoted
// (braced, or backslashed when it holds a line end) only when it would not
// read back as itself: empty, or holding a blank, a brace, a quote or a
// backslash, or a pattern that would start a comment. Brackets stay bare.
// Comments, rejected lines and the alternative option names are not kept
// when a file is rewritten. Each file contributes at most its last 5000
// options, and a written file holds at most the last 5000.
//
// Messages go through the script library, each piece a separate argument:
//
//   ::UI::Message::errorMessage   "Cannot read file " PATH " : permission denied."
//                                 "Cannot write to file " PATH " : permission denied."
//                                 (another failure: " : " REASON "." with the
//                                 system's reason, e.g. a missing directory)
//   ::UI::Message::warningMessage "Too many options in the file : " PATH
//                                 ".\n Only last " 5000 " options were loaded."
//                                 "Options file " PATH
//                                 "loaded with the following errors:\n" ERRORS
//                                 "Too many options, only last " 5000
//                                 " options were saved to file " PATH "."
//
// A missing file is skipped without a message.
//
// Lookups. Every pattern test is a Tcl evaluation of the word list
// {string match PATTERN PATH} (nothing substituted), so each answer is
// cached under its path, type name and option type: an answer never depends
// on the order of earlier queries. The cache holds at most 1001 entries: it
// is emptied when it holds more than 1000 before an insertion, on every load
// and clear, and when an option whose pattern is not a literal path (a "*",
// a "?", a backslash or an unescaped "[") is added. An added literal
// pattern replaces the cached answers of its path that it now gives and
// drops the others of its path and type.
//
// Wiring. A manager made over an IntrospectionHolder listens to it and sets
// itself (weakly) as the handle-range adviser of the holder's namespace, now
// and whenever the holder reports a change; the namespace then asks
// getHandleRangeString when a handle computes its element range. The
// default-constructed manager has no holder and keeps only range options.
// The simulation document holds its manager as the model of
// ViewOptionsManager::ID (simulation/SessionViewOptions.h).
//
// Re-entry: reading, writing and every lookup evaluate Tcl (matching, the
// message procedures, the path helpers), which may re-enter the program.
// Main thread only; no locks.
#ifndef VIEW_OPTIONS_VIEWOPTIONSMANAGER_H
#define VIEW_OPTIONS_VIEWOPTIONSMANAGER_H

#include <cstddef>
#include <map>
#include <vector>

#include "afs/RangeInfo.h"
#include "object/FileData.h"
#include "object/InterfaceID.h"
#include "object/Object.h"
#include "object/WeakObjectList.h"
#include "tcl/TclObject.h"
#include "utl/String.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace systemc {
class IntrospectionHolder;
}
namespace view_options {

enum ViewOptionType { RADIX_OPTION = 0, INDEX_RADIX_OPTION = 1, RANGE_OPTION = 2, NO_OPTION = 3 };

// One option. `pattern` is the path pattern in escaped form; `typePattern`
// is null when the option has none. Shared through strong references (the
// option list and the cache).
class ViewOptionInfo : public _jyx_telva_object::DefaultObject {
  public:
    typedef _jyx_telva_utl::String String;

    ViewOptionInfo(const String& pattern, ViewOptionType type, const String& value);
    ~ViewOptionInfo() override;

    String pattern;
    ViewOptionType type;
    String value;
    String typePattern;
    // The pattern as a Tcl value, made once for the matching.
    _jyx_telva_tcl::utl::TclObject patternObject;
};

// The manager's listeners; nothing is sent to them yet.
class ViewOptionsManagerListener : public _jyx_telva_object::DefaultObject {
  public:
    ~ViewOptionsManagerListener() override;
};

// HandleRangeAdviser reaches DefaultObject as a virtual base, the listener
// list and the file-data listener as plain bases, so the manager holds three
// DefaultObject parts, all over the one virtual Object header (as
// FileDataModel holds two). Nothing converts a manager to DefaultObject;
// references go through Object.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winaccessible-base"
class ViewOptionsManager : public systemc::HandleRangeAdviser,
                           public _jyx_telva_object::Model<ViewOptionsManagerListener>,
                           public _jyx_telva_utl::filedata::FileDataChangeListener {
  public:
    typedef _jyx_telva_utl::String String;

    // The model identifier of the manager in a simulation document.
    static _jyx_telva_object::ModelID<ViewOptionsManager> ID;

    // How many options one file gives at most, and a written file holds.
    static const unsigned MAX_OPTIONS_PER_FILE = 5000;
    // The cache is emptied when it holds more than this before an insertion.
    static const size_t MAX_CACHE_ENTRIES = 1000;

    // No holder; only range options are kept when reading files.
    ViewOptionsManager();
    // All options are kept. With a holder: kept weakly, listened to, and
    // this manager becomes the adviser of its current namespace. With null:
    // as the default constructor but keeping all options.
    explicit ViewOptionsManager(systemc::IntrospectionHolder* holder);
    ~ViewOptionsManager() override;

    // ---- Wiring ----------------------------------------------------------

    // The holder loaded or replaced its namespace: this manager becomes the
    // adviser of the namespace it now holds. Nothing when the holder is
    // gone or holds none.
    void fire(const _jyx_telva_utl::filedata::FileDataChangeEvent& event) override;
    // getRange: the range text for the path and type name ("" for none).
    String getHandleRangeString(const char* path, const char* typeName) const override;

    // ---- Loading and storing ------------------------------------------------

    // A fresh set: empties the options and the cache, reads the
    // installation, user and (with a key) project files, marks the start of
    // the simulation level, then reads the simulation file (with a
    // directory).
    void loadOptions(const char* projectKey, const char* simulationDirectory);
    // One level appended; nothing emptied. A null key or directory reads
    // nothing (loadSimulationOptions still marks the simulation level).
    void loadInstallationRootOptions();
    void loadUserOptions();
    void loadProjectOptions(const char* projectKey);
    void loadSimulationOptions(const char* simulationDirectory);
    // Writes the simulation level (the options from the mark on) to the
    // directory's file; nothing for a null directory. The file is written
    // even when no option follows.
    void storeSimulationOptions(const char* simulationDirectory) const;
    // Write all options to one level's file; nothing for a null argument.
    void storeToSimulationOptionsFile(const char* simulationDirectory) const;
    void storeToUserOptionsFile() const;
    void storeToProjectOptionsFile(const char* projectKey) const;

    String getInstallationRootOptionsFileName() const;
    String getUserOptionsFileName() const;
    String getProjectOptionsFileName(const char* projectKey) const;
    String getSimulationOptionsFileName(const char* simulationDirectory) const;

    // Empties the options and the cache; the simulation-level mark stays.
    void clearOptions();
    // Adds one option at run time (beats all others): PATH OPTION VALUE
    // ?FLAG FLAGVALUE? with FLAG "-type" and a non-empty FLAGVALUE giving
    // the type pattern. An earlier simulation-level option of the same
    // pattern, type and type rule goes (for a path ending in "*" also the
    // one of the pattern without it); other levels are never removed. An
    // unknown option name adds nothing.
    void addOption(const char* path, const char* optionName, const char* value, const char* flag,
                   const char* flagValue);

    // ---- Queries -------------------------------------------------------------

    // The option that applies to the path and type name (null or empty:
    // any type), or a default option with the table's default value; null
    // only for an unknown option name. Owned by the manager: valid until
    // the next change or query.
    ViewOptionInfo* getOption(const char* path, const char* optionName, const char* typeName) const;
    // The first character of the "radix" / "index_radix" value; 'u' when
    // nothing matches.
    char getRadix(const char* path, const char* typeName) const;
    char getArrayIndexRadix(const char* path, const char* typeName) const;
    // The "range" value; "" when nothing matches.
    String getRange(const char* path, const char* typeName) const;

    // The options / the cache on standard output (one line each).
    void printOptionsList() const;
    void printOptionsCache() const;

    // What tests look at.
    size_t getOptionsCount() const { return options.size(); }
    const ViewOptionInfo* getOptionAt(size_t index) const {
        return index < options.size() ? options[index].operator->() : nullptr;
    }
    size_t getCacheSize() const { return cache.size(); }
    unsigned getSimulationOptionsStart() const { return simulationOptionsStart; }
    bool isRangesOnly() const { return rangesOnly; }

    // ---- Helpers ---------------------------------------------------------

    // The written name; null for NO_OPTION.
    static const char* getOptionName(ViewOptionType type);
    // "u" for the radix types, "" otherwise.
    static const char* getUnknownValueForOption(ViewOptionType type);
    // By accepted name; NO_OPTION for any other name and for null.
    static ViewOptionType getOptionType(const String& name);
    // Whether the text holds a "*".
    static bool describesMultiplePathes(const char* text);
    // A backslash before every other bracket, starting with the first "["
    // and alternating ('a[1][2]' gives 'a\[1\]\[2\]', 'a]b' stays).
    static String addEscapes(const char* text);
    // Drops a backslash directly before "[" or "]".
    static String removeEscapes(const char* text);
    // The element as written into a file: itself when it reads back as
    // itself, else quoted (see the file comment). `leading` for the first
    // element of a line (which must not start a comment).
    static String quoteElement(const char* text, bool leading);

    // {string match PATTERN TEXT} evaluated as a word list; a failed
    // evaluation is no match.
    bool matchPattern(const char* pattern, const char* text) const;
    // The type name cut at its first "[" matched with the unescaped type
    // pattern.
    bool matchTypeNamePattern(const char* typePattern, const char* typeName) const;
    // One option of a file line, or null (errors appended to `errors`).
    ViewOptionInfo* parseOptionFileLine(const char* line);
    // A file that is not a regular file (a FIFO, a device, a folder) is
    // refused with a message, without waiting on it.
    void readOptionsFile(const char* fileName);
    // `ownFile`: a file of a run's directory, which is never written through
    // a link standing at its name nor into anything but a regular file
    // (refused with a message naming what stands there).
    void writeOptionsFile(const char* fileName, size_t skip, bool ownFile = false) const;

  private:
    struct CacheKey {
        String path;
        String typeName;  // "" for any type
        ViewOptionType type;
    };
    struct CacheKeyLess {
        bool operator()(const CacheKey& a, const CacheKey& b) const;
    };
    typedef _jyx_telva_object::ObjRef<ViewOptionInfo> OptionRef;
    typedef std::map<CacheKey, OptionRef, CacheKeyLess> Cache;

    // Whether the option's type pattern lets it apply to `typeName`.
    bool passesTypeRule(const ViewOptionInfo* option, const char* typeName) const;
    // {string match} of a pattern object against a text object.
    bool matchObjects(const _jyx_telva_tcl::utl::TclObject& pattern,
                      const _jyx_telva_tcl::utl::TclObject& text) const;
    ViewOptionInfo* getOptionFromOptionsList(const char* path, ViewOptionType type,
                                             const char* typeName) const;
    // The index of the newest option of `type` whose stored pattern is
    // `pattern` and whose type rule passes `typePattern`; -1 for none.
    long findOptionInOptionsList(const String& pattern, ViewOptionType type,
                                 const char* typePattern) const;
    // Removes the option found by findOptionInOptionsList when it is of the
    // simulation level.
    void removeSimulationOption(const String& pattern, ViewOptionType type,
                                const char* typePattern);
    // Registers as the adviser of the holder's namespace, if any.
    void registerAdviser();

    _jyx_telva_utl::StringBuffer errors;
    unsigned simulationOptionsStart;
    std::vector<OptionRef> options;
    mutable Cache cache;
    bool rangesOnly;
    _jyx_telva_object::WeakObjRef<systemc::IntrospectionHolder> introspectionHolder;
};
#pragma GCC diagnostic pop

}  // namespace view_options
}  // namespace _jyx_telva_v2

#endif  // VIEW_OPTIONS_VIEWOPTIONSMANAGER_H
