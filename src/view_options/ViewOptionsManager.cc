/*
 * Keeps an ordered list of view options (radix, index radix, range), each bound to a path pattern
 * and perhaps a type pattern, and finds the one that applies to a path. `loadOptions` appends the
 * installation, user, project and simulation files in that order, and queries scan from the end,
 * so later entries win. `simulationOptionsStart` marks where the simulation's own entries begin;
 * storing and replacing depend on it. Patterns are held with brackets escaped for Tcl's `string
 * match` and written without the escapes. Query results, misses included, are cached, so a change
 * to the list must also update the cache.
 */
#include "view_options/ViewOptionsManager.h"

#include <fcntl.h>
#include <tcl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <string>

#include "shell/Shell.h"
#include "systemc/Introspection.h"
#include "systemc/IntrospectionLoader.h"
#include "utl/FileUtilities.h"
#include "utl/ShellUtilities.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_v2 {
namespace view_options {

using _jyx_telva_shell::Shell;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::ShellUtilities;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;
using _jyx_telva_utl::StringUtilities;

_jyx_telva_object::ModelID<ViewOptionsManager> ViewOptionsManager::ID;

namespace {

const char* const kOptionsFileName = ".telva_view_options";

bool isEmptyText(const char* text) { return text == nullptr || text[0] == '\0'; }

const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

// A list of the message procedure and its pieces, evaluated; a failure of
// the procedure is not ours to report.
void sendMessage(const TclObject& words) { words.eval(); }

// The third piece of a read or write failure: the fixed text for a refused
// permission, else the system's reason.
String failureReason(int error) {
    if (error == EACCES || error == EPERM) return String(" : permission denied.");
    StringBuffer text;
    text << " : " << std::strerror(error) << ".";
    return String(text);
}

// The element of a Tcl list line: its text, or "" when missing.
const char* elementText(Tcl_Obj* const* elements, int count, int index) {
    return index < count ? Tcl_GetString(elements[index]) : "";
}

}  // namespace

// ---- ViewOptionInfo ----------------------------------------------------------

ViewOptionInfo::ViewOptionInfo(const String& pattern, ViewOptionType type, const String& value)
    : pattern(pattern), type(type), value(value), patternObject(pattern) {}

ViewOptionInfo::~ViewOptionInfo() {}

ViewOptionsManagerListener::~ViewOptionsManagerListener() {}

// ---- Construction and wiring ---------------------------------------------------

ViewOptionsManager::ViewOptionsManager()
    : errors(80), simulationOptionsStart(0), rangesOnly(true) {}

// Unlike the default constructor, this one accepts every option type when files are read, even
// with a null holder; a null holder only skips the wiring.
ViewOptionsManager::ViewOptionsManager(systemc::IntrospectionHolder* holder)
    : errors(80), simulationOptionsStart(0), rangesOnly(false), introspectionHolder(holder) {
    if (holder == nullptr) return;
    holder->addListener(static_cast<FileDataChangeListener*>(this));
    registerAdviser();
}

ViewOptionsManager::~ViewOptionsManager() {
    options.clear();
    cache.clear();
    introspectionHolder = nullptr;
}

// The holder may have no introspection yet. Nothing is registered then, and the next change event
// tries again through `fire`.
void ViewOptionsManager::registerAdviser() {
    systemc::IntrospectionHolder* holder = introspectionHolder;
    if (holder == nullptr) return;
    systemc::Introspection* introspection = holder->getIntrospection();
    if (introspection != nullptr) introspection->setHandleRangeAdviser(this);
}

// The event's content is not used: the holder's current introspection is fetched again, so one
// that has taken the place of an earlier one gets the adviser too.
void ViewOptionsManager::fire(const _jyx_telva_utl::filedata::FileDataChangeEvent&) {
    registerAdviser();
}

String ViewOptionsManager::getHandleRangeString(const char* path, const char* typeName) const {
    return getRange(path, typeName);
}

// ---- Helpers -------------------------------------------------------------------

const char* ViewOptionsManager::getOptionName(ViewOptionType type) {
    switch (type) {
        case RADIX_OPTION:
            return "radix";
        case INDEX_RADIX_OPTION:
            return "index_radix";
        case RANGE_OPTION:
            return "range";
        default:
            return nullptr;
    }
}

// The value given to a path that no option matches. "u" agrees with the 'u' that `getRadix` and
// `getArrayIndexRadix` fall back to.
const char* ViewOptionsManager::getUnknownValueForOption(ViewOptionType type) {
    return type == RADIX_OPTION || type == INDEX_RADIX_OPTION ? "u" : "";
}

// The longer names are accepted as input only; `getOptionName` gives the short ones, so an option
// read as `array_range` is stored as `range`.
ViewOptionType ViewOptionsManager::getOptionType(const String& name) {
    if (name.isNull()) return NO_OPTION;
    if (name == "radix") return RADIX_OPTION;
    if (name == "index_radix" || name == "array_index_radix") return INDEX_RADIX_OPTION;
    if (name == "range" || name == "array_range") return RANGE_OPTION;
    return NO_OPTION;
}

bool ViewOptionsManager::describesMultiplePathes(const char* text) {
    return text != nullptr && std::strchr(text, '*') != nullptr;
}

// Escapes `[` and `]` in turn, starting with `[`, so that `string match` takes them literally:
// `a[1][2]` becomes `a\[1\]\[2\]`. A bracket out of turn is copied as it is. The input must not be
// escaped yet, since an existing backslash is copied and another one put after it.
String ViewOptionsManager::addEscapes(const char* text) {
    if (text == nullptr) return String();
    std::string out;
    char wanted = '[';
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == wanted) {
            out += '\\';
            wanted = wanted == '[' ? ']' : '[';
        }
        out += *p;
    }
    return String(out.c_str(), unsigned(out.size()));
}

// Drops a backslash only in front of a bracket, so `a\[1\]\*` becomes `a[1]\*` and the escaped
// star keeps its meaning.
String ViewOptionsManager::removeEscapes(const char* text) {
    if (text == nullptr) return String();
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\\' && (p[1] == '[' || p[1] == ']')) continue;
        out += *p;
    }
    return String(out.c_str(), unsigned(out.size()));
}

// Gives `text` in a form that Tcl's list reader turns back into the same text. `leading` marks the
// first word of a line, where a bare `#` or `!` would make `parseOptionFileLine` skip the line as
// a comment.
String ViewOptionsManager::quoteElement(const char* text, bool leading) {
    const char* value = orEmpty(text);
    bool quote = value[0] == '\0' || std::strpbrk(value, " \t\n\r\v\f{}\"\\") != nullptr ||
                 (leading && (value[0] == '#' || value[0] == '!'));
    if (!quote) {
        // Anything else Tcl's list reader would take apart or change.
        int count = 0;
        const char** elements = nullptr;
        // A trial reading: the text may stay bare only if it comes back as exactly one unchanged
        // element.
        if (Tcl_SplitList(nullptr, value, &count, &elements) != TCL_OK) {
            quote = true;
        } else {
            quote = count != 1 || std::strcmp(elements[0], value) != 0;
            // Tcl_SplitList allocates the array and its strings as one block, so this single call
            // releases both.
            Tcl_Free(reinterpret_cast<char*>(elements));
        }
    }
    if (!quote) return String(value);
    int flags = 0;
    // The scan gives an upper bound for the converted length, not the length itself. The buffer
    // gets one byte more for the NUL and is cut to the real length after the conversion.
    int length = Tcl_ScanElement(value, &flags);
    // A line end inside braces would split the line: backslashes instead.
    if (std::strpbrk(value, "\n\r") != nullptr) flags |= TCL_DONT_USE_BRACES;
    std::string out(size_t(length) + 1, '\0');
    int written = Tcl_ConvertElement(value, &out[0], flags);
    out.resize(size_t(written));
    // Tcl leaves a leading "#" bare after the first element of a list; the
    // first element of a line must not start a comment.
    if (leading && !out.empty() && (out[0] == '#' || out[0] == '!')) out = "{" + out + "}";
    return String(out.c_str(), unsigned(out.size()));
}

// Runs Tcl's `string match` on ready-made objects, so that a scan over the list can reuse the
// pattern object of each option and one object for the path. Pattern and text are separate words,
// so blanks or `$` in them need no quoting.
bool ViewOptionsManager::matchObjects(const TclObject& pattern, const TclObject& text) const {
    // The command words are made for each call: a word kept across calls
    // would carry the command it resolved to in one interpreter into the
    // next.
    TclObject stringWord("string");
    TclObject matchWord("match");
    Tcl_Obj* words[4] = {stringWord.getTclObj(), matchWord.getTclObj(), pattern.getTclObj(),
                         text.getTclObj()};
    TclObject command(4, words);
    TclObject result = command.eval();
    // A null result, or one that is not a boolean, counts as no match.
    return !result.isNull() && result.getBoolean(false);
}

bool ViewOptionsManager::matchPattern(const char* pattern, const char* text) const {
    return matchObjects(TclObject(orEmpty(pattern)), TclObject(orEmpty(text)));
}

// Only the part of the type name before its first `[` is compared, so `logic[7:0]` is matched as
// `logic`. The pattern loses its bracket escapes first, and a bracket in it then opens a character
// set.
bool ViewOptionsManager::matchTypeNamePattern(const char* typePattern, const char* typeName) const {
    const char* name = orEmpty(typeName);
    const char* bracket = std::strchr(name, '[');
    String cut = bracket != nullptr ? String(name, unsigned(bracket - name)) : String(name);
    return matchPattern(removeEscapes(orEmpty(typePattern)).c_str(), cut.c_str());
}

// The type restricts the match only when both sides have one: a query without a type name also
// accepts options that were given a type pattern.
bool ViewOptionsManager::passesTypeRule(const ViewOptionInfo* option, const char* typeName) const {
    if (isEmptyText(typeName) || option->typePattern.isEmpty()) return true;
    return matchTypeNamePattern(option->typePattern.c_str(), typeName);
}

// All three parts take part in the order; without the type, the radix and the range of one path
// would share a cache entry. `safe_strcmp` gives null strings a place in the order as well.
bool ViewOptionsManager::CacheKeyLess::operator()(const CacheKey& a, const CacheKey& b) const {
    int order = StringUtilities::safe_strcmp(a.path.c_str(), b.path.c_str());
    if (order != 0) return order < 0;
    order = StringUtilities::safe_strcmp(a.typeName.c_str(), b.typeName.c_str());
    if (order != 0) return order < 0;
    return a.type < b.type;
}

// ---- File names ----------------------------------------------------------------

String ViewOptionsManager::getInstallationRootOptionsFileName() const {
    return ShellUtilities::chainPath(std::getenv("TELVA_ROOT"), kOptionsFileName);
}

String ViewOptionsManager::getUserOptionsFileName() const {
    return ShellUtilities::chainPath(Shell::getHomeDirectory().c_str(), kOptionsFileName);
}

String ViewOptionsManager::getProjectOptionsFileName(const char* projectKey) const {
    if (projectKey == nullptr) return String();
    String directory = Shell::dirname(projectKey);
    String root = ShellUtilities::basename(Shell::file_rootname(projectKey));
    StringBuffer name;
    // The project's root name becomes a suffix, so projects in one directory keep separate files:
    // the root `cpu` gives `.telva_view_options_cpu`.
    name << kOptionsFileName << "_" << orEmpty(root.c_str());
    return ShellUtilities::chainPath(directory.c_str(), name.makeString());
}

String ViewOptionsManager::getSimulationOptionsFileName(const char* simulationDirectory) const {
    if (simulationDirectory == nullptr) return String();
    return ShellUtilities::chainPath(simulationDirectory, kOptionsFileName);
}

// ---- Loading and storing -------------------------------------------------------

void ViewOptionsManager::loadOptions(const char* projectKey, const char* simulationDirectory) {
    // The order of the loads below is the order of precedence, lowest first, because
    // `getOptionFromOptionsList` takes the last match. The cache goes with the list, since its
    // answers came from the old entries.
    options.clear();
    cache.clear();
    loadInstallationRootOptions();
    loadUserOptions();
    if (projectKey != nullptr) loadProjectOptions(projectKey);
    // Called for a null directory too, because it also sets `simulationOptionsStart`.
    loadSimulationOptions(simulationDirectory);
}

void ViewOptionsManager::loadInstallationRootOptions() {
    readOptionsFile(getInstallationRootOptionsFileName().c_str());
}

void ViewOptionsManager::loadUserOptions() { readOptionsFile(getUserOptionsFileName().c_str()); }

void ViewOptionsManager::loadProjectOptions(const char* projectKey) {
    if (projectKey == nullptr) return;
    readOptionsFile(getProjectOptionsFileName(projectKey).c_str());
}

void ViewOptionsManager::loadSimulationOptions(const char* simulationDirectory) {
    // Set before the null check, so options added later count as the simulation's own even when no
    // file is read. With five options loaded so far, the boundary is 5 and the first added option
    // gets index 5.
    simulationOptionsStart = unsigned(options.size());
    if (simulationDirectory == nullptr) return;
    readOptionsFile(getSimulationOptionsFileName(simulationDirectory).c_str());
}

// Writes only the entries from `simulationOptionsStart` on; `storeToSimulationOptionsFile` writes
// the whole list, inherited entries included.
void ViewOptionsManager::storeSimulationOptions(const char* simulationDirectory) const {
    if (simulationDirectory == nullptr) return;
    writeOptionsFile(getSimulationOptionsFileName(simulationDirectory).c_str(),
                     simulationOptionsStart, true);
}

void ViewOptionsManager::storeToSimulationOptionsFile(const char* simulationDirectory) const {
    if (simulationDirectory == nullptr) return;
    writeOptionsFile(getSimulationOptionsFileName(simulationDirectory).c_str(), 0, true);
}

void ViewOptionsManager::storeToUserOptionsFile() const {
    writeOptionsFile(getUserOptionsFileName().c_str(), 0);
}

void ViewOptionsManager::storeToProjectOptionsFile(const char* projectKey) const {
    if (projectKey == nullptr) return;
    writeOptionsFile(getProjectOptionsFileName(projectKey).c_str(), 0);
}

void ViewOptionsManager::clearOptions() {
    options.clear();
    cache.clear();
}

// Reads one line as a Tcl list: pattern, option name, value and optionally `-type` with a type
// pattern. `top.a[0] radix h -type logic*` gives the pattern `top.a\[0\]`, the value `h` and the
// type pattern `logic*`. Returns null for comments, blank lines and lines it rejects. Complaints
// are collected in `errors`, which `readOptionsFile` shows once for the whole file. The caller
// takes over the new option.
ViewOptionInfo* ViewOptionsManager::parseOptionFileLine(const char* line) {
    const char* text = orEmpty(line);
    const char* first = text;
    while (*first == ' ') ++first;
    if (*first == '!' || *first == '#') return nullptr;

    Tcl_Obj* list = Tcl_NewStringObj(text, -1);
    Tcl_IncrRefCount(list);
    // The element pointers and their texts belong to the list object, so it must live until the
    // function returns; the destructor releases it on every return path.
    struct Release {
        Tcl_Obj* object;
        ~Release() { Tcl_DecrRefCount(object); }
    } release{list};
    int count = 0;
    Tcl_Obj** elements = nullptr;
    // Text that is not a valid list, such as an unclosed brace, is skipped without an entry in
    // `errors`.
    if (Tcl_ListObjGetElements(nullptr, list, &count, &elements) != TCL_OK) return nullptr;
    const char* pattern = elementText(elements, count, 0);
    if (pattern[0] == '\0') return nullptr;
    const char* name = elementText(elements, count, 1);
    if (name[0] == '\0') {
        errors << "No option name specified in line: " << text << "\n";
        return nullptr;
    }
    ViewOptionType type = getOptionType(String(name));
    // A manager limited to ranges passes over other options silently, unknown names included, so a
    // file shared with a full manager brings no complaints.
    if (rangesOnly) {
        if (type != RANGE_OPTION) return nullptr;
    } else if (type == NO_OPTION) {
        errors << "Unknown option name: " << name << "\n";
        return nullptr;
    }
    const char* value = elementText(elements, count, 2);
    if (value[0] == '\0') {
        errors << "No option value specified in line: " << text << "\n";
        return nullptr;
    }
    auto* option = new ViewOptionInfo(addEscapes(pattern), type, String(value));
    // Trouble with the flag is only noted: the option is still returned, without a type pattern.
    if (count >= 4) {
        const char* flag = elementText(elements, count, 3);
        if (flag[0] == '\0') {
            // nothing
        } else if (std::strcmp(flag, "-type") == 0) {
            const char* typePattern = elementText(elements, count, 4);
            if (typePattern[0] != '\0') {
                option->typePattern = String(typePattern);
            } else {
                errors << "No value specified for flag " << flag << " in line: " << text << "\n";
            }
        } else {
            errors << "Illegal flag value: " << flag << "\n";
        }
    }
    return option;
}

// Appends the options of one file to the list. A missing file is normal and passes silently; other
// failures are shown as a message, and the list then stays as it was.
void ViewOptionsManager::readOptionsFile(const char* fileName) {
    errors.clear();
    if (isEmptyText(fileName)) return;
    // Nothing waits: a FIFO or a device at the file's name is refused.
    bool notRegular = false;
    FILE* file = _jyx_telva_utl::FileUtilities::fopenRegularFile(fileName, &notRegular);
    if (file == nullptr) {
        // Saved at once, because later calls may change errno.
        int error = errno;
        if (!notRegular && (error == ENOENT || error == ENOTDIR)) return;  // missing: skipped
        TclObject message;
        message << "::UI::Message::errorMessage"
                << "Cannot read file " << fileName
                << (notRegular ? String(" : not a regular file.") : failureReason(error));
        sendMessage(message);
        return;
    }
    // Only this file's last MAX_OPTIONS_PER_FILE options are kept, so the
    // memory stays bounded whatever the file's length.
    std::deque<OptionRef> read;
    unsigned long long count = 0;
    char* line = nullptr;
    size_t capacity = 0;
    ssize_t length;
    while ((length = ::getline(&line, &capacity, file)) >= 0) {
        if (length > 0 && line[length - 1] == '\n') line[length - 1] = '\0';
        ViewOptionInfo* option = parseOptionFileLine(line);
        if (option == nullptr) continue;
        read.push_back(option);
        // Counts past the limit, since the size of `read` cannot show afterwards that older
        // options were dropped.
        ++count;
        if (read.size() > MAX_OPTIONS_PER_FILE) read.pop_front();
    }
    std::free(line);
    // getline returns -1 both at the end of the file and on an error; only the stream's error flag
    // tells them apart. It and errno have to be taken before fclose.
    bool failed = std::ferror(file) != 0;
    int error = errno;
    std::fclose(file);
    if (failed) {
        // Unreadable (a directory, an I/O error): the set stays unchanged.
        TclObject message;
        message << "::UI::Message::errorMessage"
                << "Cannot read file " << fileName << failureReason(error);
        sendMessage(message);
        return;
    }
    options.insert(options.end(), read.begin(), read.end());
    if (count > MAX_OPTIONS_PER_FILE) {
        TclObject message;
        message << "::UI::Message::warningMessage"
                << "Too many options in the file : " << fileName << ".\n Only last "
                << int(MAX_OPTIONS_PER_FILE) << " options were loaded.";
        sendMessage(message);
    }
    if (errors.getLength() > 0) {
        TclObject message;
        message << "::UI::Message::warningMessage"
                << "Options file " << fileName << "loaded with the following errors:\n"
                << errors.makeString();
        sendMessage(message);
    }
}

// Writes the list from index `skip` on, one option per line in the form that `parseOptionFileLine`
// reads. The file is emptied when it is opened, so its former content is replaced, not extended.
void ViewOptionsManager::writeOptionsFile(const char* fileName, size_t skip, bool ownFile) const {
    if (isEmptyText(fileName)) return;
    const char* refused = nullptr;
    FILE* file = nullptr;
    if (ownFile) {
        const int fd = _jyx_telva_utl::FileUtilities::openOwnFile(
            fileName, O_WRONLY | O_CREAT | O_TRUNC, &refused);
        file = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
        // When fdopen fails it does not take over the descriptor, which would otherwise stay open.
        if (fd >= 0 && file == nullptr) ::close(fd);
    } else {
        file = std::fopen(fileName, "w");
    }
    if (file == nullptr) {
        int error = errno;
        TclObject message;
        message
            << "::UI::Message::errorMessage"
            << "Cannot write to file " << fileName
            << (refused != nullptr
                    ? String((std::string(" : it is ") + refused + ", not a regular file.").c_str())
                    : failureReason(error));
        sendMessage(message);
        return;
    }
    // `skip` may be larger than the list. Clamping then writes no options and keeps the unsigned
    // subtraction below from wrapping: `skip` 5 with 3 options gives `first` 3 and a difference of
    // 0.
    size_t first = skip < options.size() ? skip : options.size();
    if (options.size() - first > MAX_OPTIONS_PER_FILE) {
        // The end of the list is what is kept, as in `readOptionsFile`, because the last entries
        // take precedence.
        first = options.size() - MAX_OPTIONS_PER_FILE;
        TclObject message;
        message << "::UI::Message::warningMessage"
                << "Too many options, only last " << int(MAX_OPTIONS_PER_FILE)
                << " options were saved to file " << fileName << ".";
        sendMessage(message);
    }
    for (size_t i = first; i < options.size(); ++i) {
        const ViewOptionInfo* option = options[i];
        // The escapes are removed because reading adds them again: `top.a\[0\]` is written as
        // `top.a[0]`. This is the first word of the line, hence the leading form of the quoting.
        std::string line =
            quoteElement(removeEscapes(option->pattern.c_str()).c_str(), true).c_str();
        line += ' ';
        line += orEmpty(getOptionName(option->type));
        line += ' ';
        line += quoteElement(option->value.c_str(), false).c_str();
        if (!option->typePattern.isEmpty()) {
            line += " -type ";
            line += quoteElement(option->typePattern.c_str(), false).c_str();
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), file);
    }
    // Output is buffered, so a full disk may show only when fclose flushes. Both places are
    // checked, and the reason of the first failure is the one reported.
    bool failed = std::ferror(file) != 0;
    int error = errno;
    if (std::fclose(file) != 0 && !failed) {
        failed = true;
        error = errno;
    }
    if (failed) {
        TclObject message;
        message << "::UI::Message::errorMessage"
                << "Cannot write to file " << fileName << failureReason(error);
        sendMessage(message);
    }
}

// ---- Queries -------------------------------------------------------------------

ViewOptionInfo* ViewOptionsManager::getOptionFromOptionsList(const char* path, ViewOptionType type,
                                                             const char* typeName) const {
    TclObject text(orEmpty(path));
    // Runs from the newest entry to the oldest, which lets later files and added options override
    // earlier ones. The test comes before the decrement, so the unsigned index stops after 0
    // without wrapping.
    for (size_t i = options.size(); i-- > 0;) {
        ViewOptionInfo* option = options[i];
        // The cheap comparison comes first, as each pattern match evaluates a Tcl command.
        if (option->type != type) continue;
        if (!matchObjects(option->patternObject, text)) continue;
        if (!passesTypeRule(option, typeName)) continue;
        return option;
    }
    return nullptr;
}

// Returns null only for an unknown option name. When nothing matches, the result is a placeholder
// holding the unknown value, and it is cached like a real answer so that the next query skips the
// scan. Only the cache refers to such a placeholder, so the returned pointer should not be kept
// across a later query or `addOption`, either of which may drop the entry.
ViewOptionInfo* ViewOptionsManager::getOption(const char* path, const char* optionName,
                                              const char* typeName) const {
    ViewOptionType type = getOptionType(String(optionName));
    if (type == NO_OPTION) return nullptr;
    CacheKey key{String(orEmpty(path)), String(orEmpty(typeName)), type};
    Cache::iterator cached = cache.find(key);
    if (cached != cache.end()) return cached->second;

    OptionRef option = getOptionFromOptionsList(path, type, typeName);
    if (option == nullptr) {
        option = new ViewOptionInfo(addEscapes(orEmpty(path)), type,
                                    String(getUnknownValueForOption(type)));
    }
    // The whole cache is dropped instead of single entries. The test runs before the insertion, so
    // at most MAX_CACHE_ENTRIES + 1 entries exist at a time.
    if (cache.size() > MAX_CACHE_ENTRIES) cache.clear();
    cache.emplace(key, option);
    return option;
}

// Only the first character of the value counts, so `hex` gives 'h'.
char ViewOptionsManager::getRadix(const char* path, const char* typeName) const {
    ViewOptionInfo* option = getOption(path, "radix", typeName);
    return option != nullptr && !option->value.isEmpty() ? option->value.c_str()[0] : 'u';
}

char ViewOptionsManager::getArrayIndexRadix(const char* path, const char* typeName) const {
    ViewOptionInfo* option = getOption(path, "index_radix", typeName);
    return option != nullptr && !option->value.isEmpty() ? option->value.c_str()[0] : 'u';
}

// The result is never null: no match and a null value both give "".
String ViewOptionsManager::getRange(const char* path, const char* typeName) const {
    ViewOptionInfo* option = getOption(path, "range", typeName);
    return option != nullptr && !option->value.isNull() ? option->value : String("");
}

void ViewOptionsManager::printOptionsList() const {
    std::cout << "---------------VIEW OPTIONS LIST------------\n";
    for (const OptionRef& option : options) {
        std::cout << "  [" << orEmpty(option->pattern.c_str()) << " "
                  << orEmpty(getOptionName(option->type)) << " " << orEmpty(option->value.c_str())
                  << "]\n";
    }
    std::cout.flush();
}

// Shows the paths asked for, not the patterns that matched, and includes placeholders. The type
// name is not printed, so one path can appear several times with the same option.
void ViewOptionsManager::printOptionsCache() const {
    std::cout << "---------------VIEW OPTIONS CACHE------------\n";
    for (const auto& entry : cache) {
        std::cout << "  [" << orEmpty(entry.first.path.c_str()) << " "
                  << orEmpty(getOptionName(entry.second->type)) << " "
                  << orEmpty(entry.second->value.c_str()) << "]\n";
    }
    std::cout.flush();
}

// ---- Adding at run time --------------------------------------------------------

long ViewOptionsManager::findOptionInOptionsList(const String& pattern, ViewOptionType type,
                                                 const char* typePattern) const {
    // Patterns are compared as text here, not matched: looking for `a1` does not find `a*`. The
    // type pattern sought is tested like a type name against the stored one, so `logic1` finds an
    // entry with `logic*`, and an empty one on either side finds any. The highest index wins; -1
    // means none.
    for (size_t i = options.size(); i-- > 0;) {
        const ViewOptionInfo* option = options[i];
        if (option->type != type || !(option->pattern == pattern)) continue;
        if (!passesTypeRule(option, typePattern)) continue;
        return long(i);
    }
    return -1;
}

// Removes at most one entry, and only from the simulation's own part. Entries from the other files
// stay and are overridden by position instead. As nothing before `simulationOptionsStart` is
// erased, the boundary remains correct.
void ViewOptionsManager::removeSimulationOption(const String& pattern, ViewOptionType type,
                                                const char* typePattern) {
    long index = findOptionInOptionsList(pattern, type, typePattern);
    if (index >= 0 && size_t(index) >= simulationOptionsStart)
        options.erase(options.begin() + index);
}

namespace {

// Whether an escaped path pattern matches exactly its unescaped text and
// nothing else: no "*" or "?", no backslash but before a bracket, no bracket
// left unescaped that would open a set.
bool isLiteralPattern(const char* pattern) {
    // `a\[0\]` passes and `a[0]` does not. A bare `]` passes too, because outside a set `string
    // match` takes it literally.
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (*p == '*' || *p == '?' || *p == '[') return false;
        if (*p == '\\') {
            if (p[1] != '[' && p[1] != ']') return false;
            // Steps over the escaped bracket, which would otherwise be taken for the start of a
            // set.
            ++p;
        }
    }
    return true;
}

}  // namespace

// Adds an option that overrides all earlier ones, after bringing the cache in line and removing
// the simulation entry it replaces. An unknown option name changes nothing, and a flag other than
// `-type` is ignored without a message.
void ViewOptionsManager::addOption(const char* path, const char* optionName, const char* value,
                                   const char* flag, const char* flagValue) {
    ViewOptionType type = getOptionType(String(optionName));
    if (type == NO_OPTION) return;
    const char* text = orEmpty(path);
    OptionRef option = new ViewOptionInfo(addEscapes(text), type, String(orEmpty(value)));
    if (flag != nullptr && std::strcmp(flag, "-type") == 0 && !isEmptyText(flagValue))
        option->typePattern = String(flagValue);
    const char* typePattern = option->typePattern.c_str();

    if (isLiteralPattern(option->pattern.c_str())) {
        // Only the answers of this very path can change: those the new
        // option gives now take it, the others of its type are asked again
        // (an option removed below may have given them).
        for (Cache::iterator entry = cache.begin(); entry != cache.end();) {
            const CacheKey& key = entry->first;
            // Cache keys hold the path as it was asked for, so the comparison uses the raw `text`
            // and not the escaped pattern.
            if (key.type != type || !(key.path == text)) {
                ++entry;
            } else if (passesTypeRule(option, key.typeName.c_str())) {
                // No new scan is needed: the option goes to the end of the list, so it is the
                // first match for this path.
                entry->second = option;
                ++entry;
            } else {
                entry = cache.erase(entry);
            }
        }
    } else {
        // A pattern with wildcards can change the answer for any number of paths, so no cached
        // answer is kept.
        cache.clear();
    }

    removeSimulationOption(option->pattern, type, typePattern);
    size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '*') {
        // A pattern ending in `*` also replaces the simulation entry for the same text without the
        // star: adding `top.a*` removes an earlier `top.a`.
        std::string shorter(text, length - 1);
        removeSimulationOption(addEscapes(shorter.c_str()), type, typePattern);
    }
    // Comes after the removals, which would otherwise find the new option itself. At the end of
    // the list it takes precedence and lies in the part that `storeSimulationOptions` writes.
    options.push_back(option);
}

}  // namespace view_options
}  // namespace _jyx_telva_v2
