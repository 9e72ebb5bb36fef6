// The project's file and folder lookups (ProjectInterfaces.h) and its
// folder operations (FolderOperations.h).
#include "project/FolderOperations.h"

#include <sys/stat.h>
#include <tcl.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "document/Document.h"
#include "project/FilesMap.h"
#include "project/MakeBasedObject.h"
#include "project/Project.h"
#include "project/Workspace.h"
#include "shell/Shell.h"
#include "utl/Env.h"
#include "utl/ShellUtilities.h"

namespace _jyx_telva_v2 {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::ShellUtilities;
using _jyx_telva_utl::String;

namespace {

// The same-file test of existInFolder against one folder, for many files:
// each folder element is examined once (its text, its text with the
// environment substituted, its device and inode), so a file costs one stat
// whatever the folder's size. Answers as ShellUtilities::areFilesSame does
// for each pair.
class SameFileSet {
  public:
    // With `environment` false the texts are names taken literally (the
    // folder operations' expanded files): no variable is substituted.
    explicit SameFileSet(const TclObject& list, bool environment = true)
        : environment(environment) {
        const int count = list.isNull() ? 0 : list.getElementCount();
        for (int i = 0; i < count; ++i) {
            const char* text = list.getElement(i).getString();
            texts.insert(text);
            String resolved = substitute(text);
            // An element that cannot be resolved is still found by its raw text, inserted above.
            if (resolved.isNull()) continue;
            substituted.insert(resolved.c_str());
            struct stat status;
            // An element with no file behind it adds no identity, so it can be matched by its
            // texts alone.
            if (::stat(resolved.c_str(), &status) == 0)
                files.insert({status.st_dev, status.st_ino});
        }
    }
    // Goes from cheap to dear: the raw text, then the substituted text, and only then a stat. With
    // HOME set to "/u", the element "$HOME/a.c" matches "/u/a.c" at the second step. Since stat
    // follows links, a link to a listed file also counts as contained.
    bool contains(const String& file) const {
        if (file.isNull()) return false;
        if (texts.count(file.c_str()) != 0) return true;
        String resolved = substitute(file.c_str());
        if (resolved.isNull()) return false;
        if (substituted.count(resolved.c_str()) != 0) return true;
        struct stat status;
        return ::stat(resolved.c_str(), &status) == 0 &&
               files.count({status.st_dev, status.st_ino}) != 0;
    }

  private:
    String substitute(const char* text) const {
        // A text without "$" has nothing to substitute, so the environment is not consulted.
        if (!environment || std::strchr(text, '$') == nullptr) return String(text);
        return _jyx_telva_utl::Environ::updateProcessEnviron(false)->substituteEnvVariables(text);
    }
    bool environment;
    // The elements exactly as listed.
    std::set<std::string> texts;
    // The elements after substitution, or the same texts again when the set takes them literally.
    std::set<std::string> substituted;
    // Device and inode together identify a file; an inode number alone is unique only within one
    // device.
    std::set<std::pair<dev_t, ino_t>> files;
};

}  // namespace

bool project::Interfaces::existInFolder(const TclObject& list, const String& file) {
    // Builds the set for a single question, which costs a stat for every element of the list. For
    // many files, build one SameFileSet and ask it repeatedly.
    return SameFileSet(list).contains(file);
}

// Answers 2 for the catch-all pattern "*", 1 for another pattern that matches, and 0 for none. The
// first pattern to apply decides: against "*.c *", "a.c" gives 1 and "a.x" gives 2. The folder
// argument has no part in it.
int project::Interfaces::doesFileMatchFolder(const TclObject& file, const TclObject&,
                                             const TclObject& patterns) {
    const char* name = file.isNull() ? "" : file.getString();
    const int count = patterns.isNull() ? 0 : patterns.getElementCount();
    for (int i = 0; i < count; ++i) {
        const char* pattern = patterns.getElement(i).getString();
        // Must come before the general match, which would accept "*" for any name and answer 1,
        // hiding the catch-all from addFilesByExtention.
        if (std::string(pattern) == "*") return 2;
        // The whole text is matched, directory included; "*" also spans "/", so "*.c" accepts
        // "src/a.c".
        if (Tcl_StringMatch(name, pattern)) return 1;
    }
    return 0;
}

bool project::Interfaces::isRecognizedSchematicsHfile(const String& file) {
    // The library opens the file by name: a relative name goes as "./NAME",
    // so that a leading "|" (a command pipeline to Tcl's open) or "~" (a
    // home directory) is only a character of the name.
    std::string name = file.isNull() ? "" : file.c_str();
    if (!name.empty() && name[0] != '/') name = "./" + name;
    TclObject command;
    command << "::v2::project::recognize_schematics_h_file" << name.c_str();
    TclObject result = command.eval();
    if (result.isNull()) return false;
    // An answer that is not a boolean counts as no.
    return result.getBooleanIfPossible() == 1;
}

// Drops the directory and the extension and appends each suffix: "lib/fifo.mb" gives
// "fifo_model.h", "fifo_model.cpp" and so on, ten bare names without a directory. The names are
// made from text alone; no file is looked for.
TclObject project::get_model_files(const String& modelFile) {
    static const char* const suffixes[] = {
        "_model.h", "_model.cpp", "_power_model.h", "_power_model.cpp", "_t.h",
        "_t.cpp",   "_pv.h",      "_pv.cpp",        "_user_pvt.cpp",    "_pvt.h",
    };
    TclObject root;
    root << "file"
         << "rootname" << ShellUtilities::basename(modelFile.isNull() ? String("") : modelFile);
    TclObject base = root.eval();
    const std::string stem = base.isNull() ? "" : base.getString();
    TclObject files;
    files.makeEmptyList();
    for (const char* suffix : suffixes) files << (stem + suffix).c_str();
    return files;
}

// Null stands for a null path, a missing workspace and an unknown project alike.
String project::Interfaces::getProjectNameByPath(const char* path) {
    Workspace* workspace =
        Workspace::getWorkspace(_jyx_telva_document::Document::getMainDocument());
    if (workspace == nullptr || path == nullptr) return String();
    _jyx_telva_document::Document* project =
        workspace->getProjectDocumentByProjectPath(String(path));
    return project != nullptr ? getStringFromModel(project, EnvProjectName) : String();
}

// Tells two cases apart: null when there is no workspace, an empty text when there is one without
// project names. Otherwise the text is a Tcl list.
String project::Interfaces::getAllProjectsNames() {
    _jyx_telva_document::Document* main = _jyx_telva_document::Document::getMainDocument();
    if (Workspace::getWorkspace(main) == nullptr) return String();
    TclObject names = getListFromModel(main, ProjectsNamesMap).getValueList();
    return String(names.isNull() ? "" : names.getString());
}

}  // namespace _jyx_telva_v2

// ---- Folder operations (FolderOperations.h) ---------------------------------------------------

namespace _jyx_telva_v2 {

namespace project {
namespace folders {

using _jyx_telva_shell::Shell;
using _jyx_telva_utl::ShellUtilities;

const char* const fileDoesNotExistMessage = "File does not exist: ";
const char* const duplicateHeaderMessage =
    "Project cannot contain multiple header files with the same file name: ";

namespace {

typedef project::Interfaces I;

// What a call refused, for ErrorMessage.
struct Refusals {
    // Each name is appended behind a line break, so two missing files read as the message's
    // heading followed by a line for each.
    std::string missing;
    // Holds last components only, also one per line, because the clash is between simple names.
    std::string duplicates;
    std::string unusable;  // a line per name a make file cannot hold
    // Joins the three kinds of refusal into one text. With nothing refused the text is empty,
    // which writeMessage then stores over an earlier message.
    std::string message() const {
        std::string text;
        if (!missing.empty()) text = fileDoesNotExistMessage + missing + ".";
        if (!duplicates.empty())
            text += "\n" + std::string(duplicateHeaderMessage) + duplicates + ".";
        if (!unusable.empty()) text += (text.empty() ? "" : "\n") + unusable;
        return text;
    }
};

// ---- Names of the file system -------------------------------------------------------------
//
// A name given by the file system is text, never an expression: these
// take it apart, test it and write it as an entry without reading any
// character of it as a reference, a separator other than "/" or a home
// directory.

// Whether the text begins with a path variable -- "$NAME", "$(NAME)" or
// "${NAME}", NAME of letters, digits and "_" -- followed by "/" or nothing.
bool beginsWithPathVariable(const char* text) {
    size_t length = MakeBasedObject::referenceLength(text);
    // What follows the reference decides: "$A" and "$A/b" begin with a variable, whereas "$A.c" is
    // taken as a literal file name.
    return length > 0 && (text[length] == '\0' || text[length] == '/');
}

// The name as the text of a folder entry: every "$" doubled, so that the
// entry's expansion is the name again.
std::string asEntry(const std::string& name) {
    std::string entry;
    entry.reserve(name.size());
    for (char c : name) {
        // For the name "a$b" this yields "a$$b"; a single "$" would be read as a reference when
        // the entry is expanded.
        if (c == '$') entry += '$';
        entry += c;
    }
    return entry;
}

// The name taken apart at its last "/": the directory with a trailing "/"
// ("./" for a bare name) and the last component. Runs of "/" count as one
// and a trailing one is dropped; nothing else of the name changes.
void splitName(const std::string& name, std::string& directory, std::string& last) {
    // Examples: "src//a.c" gives "src/" and "a.c"; "a.c" gives "./" and "a.c"; "src/" gives "./"
    // and "src".
    std::string path;
    for (char c : name) {
        if (c == '/' && !path.empty() && path.back() == '/') continue;
        path += c;
    }
    // The size test keeps the root: "/" must not shrink to an empty name.
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.rfind('/');
    directory = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    last = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string lastComponent(const std::string& name) {
    std::string directory, last;
    splitName(name, directory, last);
    return last;
}

// The directory made full: a relative one behind PWD (the process's
// working directory when PWD is unset), runs of "/" and "." components
// dropped, a trailing "/" kept. ".." stays: a link may lead elsewhere.
std::string fullDirectory(const std::string& directory) {
    // With PWD "/home/u", "./src/" becomes "/home/u/./src/" and then "/home/u/src/". Nothing is
    // looked up on disk, so the directory need not exist; modelFileName uses this for file names
    // as well.
    std::string path = directory;
    if (path.empty() || path[0] != '/') {
        const char* pwd = std::getenv("PWD");
        // A PWD that is not absolute is passed over like an unset one, since the result has to
        // start at the root.
        String here = pwd != nullptr && pwd[0] == '/' ? String(pwd) : ShellUtilities::pwd();
        path = std::string(here.isNull() ? "" : here.c_str()) + "/" + path;
    }
    std::string full = "/";
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string component = path.substr(start, end - start);
        if (!component.empty() && component != ".")
            full += (full.back() == '/' ? "" : "/") + component;
        start = end + 1;
    }
    // Components are joined without a closing slash, so the trailing one is put back here. The
    // second test keeps "/" from becoming "//".
    if (path.back() == '/' && full.back() != '/') full += '/';
    return full;
}

// The lengths of the prefixes of an absolute path that end at a component
// boundary, shortest first: "/", "/home", "/home/u" for "/home/u/".
std::vector<size_t> componentEnds(const std::string& path) {
    std::vector<size_t> ends;
    if (path.empty() || path[0] != '/') return ends;
    ends.push_back(1);
    // Starts at 2 because the root was pushed above. An end is where the next character is "/" or
    // the path stops, and the character before it is not "/", so doubled and trailing slashes add
    // nothing. For "/home/u/" the result is 1, 5, 7.
    for (size_t i = 2; i <= path.size(); ++i)
        if ((i == path.size() || path[i] == '/') && path[i - 1] != '/') ends.push_back(i);
    return ends;
}

// Whether two names are one file: the same text, or the same device and
// inode.
bool isSameFile(const std::string& a, const std::string& b) {
    // Equal texts are the same file even when nothing exists under that name; the stat comparison
    // needs both to exist.
    if (a == b) return true;
    struct stat first, second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Follows links, so a link whose target is gone does not exist. Any kind of file counts,
// directories too.
bool exists(const std::string& name) { return !name.empty() && ::access(name.c_str(), F_OK) == 0; }

// The list itself; a new empty list for null or no elements.
TclObject listValue(const TclObject& list) {
    // Gives callers a real list to append to, where a folder without a value would hand them null.
    if (!list.isNull() && list.getElementCount() > 0) return list;
    TclObject empty;
    empty.makeEmptyList();
    return empty;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    // A text shorter than the prefix compares unequal, so no length test is needed.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Whether `path` is `directory` or lies below it: the prefix ends at a
// component boundary.
bool isWithin(const std::string& path, const std::string& directory) {
    if (directory.empty() || !startsWith(path, directory)) return false;
    // "/home/u" lies within "/home", but "/homework" does not: the character after the prefix is
    // "w". A directory that ends in "/" already stops at a boundary.
    return path.size() == directory.size() || directory.back() == '/' ||
           path[directory.size()] == '/';
}

String tclText(TclObject& command) {
    TclObject result = command.eval();
    return result.isNull() ? String() : String(result.getString());
}

String fileCommand(const char* subcommand, const String& path) {
    TclObject command;
    command << "file" << subcommand << path;
    return tclText(command);
}

bool isHeaderName(const String& file) {
    String extension = fileCommand("extension", file);
    // Tests only how the extension begins, so ".hpp" and ".hh" are headers as much as ".h".
    return !extension.isNull() &&
           (startsWith(extension.c_str(), ".h") || startsWith(extension.c_str(), ".H"));
}

int indexOf(const TclObject& list, const String& element) {
    // An empty or null element is never found, even in a list that holds an empty text. Callers
    // read -1 as "append at the end".
    if (element.isEmpty()) return -1;
    TclObject wanted(element);
    for (int i = 0; i < list.getElementCount(); ++i) {
        if (list.getElement(i) == wanted) return i;
    }
    return -1;
}

// expressDirectoryThroughPathVariable's work: true when `directory` (of the
// file system, taken literally) can be written through `variable`, with
// `head` the variable and its climbs out ("$PRJDIR", "$PRJDIR/../..") and
// `rest` the directory's own text after them ("/src/", or "").
bool expressThrough(Document* document, ProjectAccess* project, const std::string& directory,
                    const String& variable, std::string& head, std::string& rest) {
    if (directory.empty() || document == nullptr || project == nullptr) return false;
    const std::string name = variable.isNull() ? "" : variable.c_str();
    const bool telvaRoot = name == "TELVA_ROOT";
    // The project's own PathVariables entry comes first. Only when it is missing or empty do the
    // two names below fall back: TELVA_ROOT to the environment and PRJDIR to the directory of the
    // project file.
    TclObject value =
        I::getListFromModel(document, I::PathVariables).getKeyedValue(TclObject(variable));
    std::string v = value.isNull() ? "" : value.getString();
    if (v.empty() && telvaRoot) {
        const char* root = std::getenv("TELVA_ROOT");
        v = root != nullptr ? root : "";
    } else if (v.empty() && name == "PRJDIR") {
        String projectDirectory = project->getProjectFileDirectory();
        v = projectDirectory.isNull() ? "" : projectDirectory.c_str();
    }
    if (v.empty()) return false;

    std::string text = directory;  // R
    size_t matched = 0;            // L
    size_t common = 0;             // C
    size_t commonText = 0;         // M
    std::string fullValue;         // V'
    // First attempt, on the texts as they stand: with PRJDIR "/p", "/p/src/" matches over 2
    // characters and nothing has to be expanded.
    if (isWithin(directory, v)) {
        matched = v.size();
    } else {
        // Only the value is an expression; the directory is made full as
        // it is named.
        text = fullDirectory(directory);
        // Second attempt: the value is expanded and both sides are compared as full paths. From
        // here on, matched and commonText count characters of `text`, no longer of `directory`.
        String full = project->guessExpandedFullPath(String(v.c_str()));
        fullValue = full.isNull() ? "" : full.c_str();
        if (isWithin(text, fullValue)) {
            matched = fullValue.size();
        } else {
            // Third attempt: walks down the directory from the root, looking for the value under
            // another name and counting the leading directories both share.
            const std::vector<size_t> ends = componentEnds(text);
            for (size_t k = 0; k < ends.size(); ++k) {
                const std::string prefix = text.substr(0, ends[k]);
                // Finds the value behind a link. With value "/a/link" pointing to "/a/real" and
                // directory "/a/real/src", the prefix "/a/real" is the same file, and "/src" is
                // left over.
                if (isSameFile(prefix, fullValue)) {
                    matched = prefix.size();
                    break;
                }
                // Stops at the first prefix that no longer contains the value, as nothing deeper
                // can be shared. For TELVA_ROOT it stops at once and common stays 0, so a
                // directory is never written by climbing out of that root.
                if (telvaRoot || !isWithin(fullValue, prefix)) break;
                // Counts the root as one shared step, hence k + 1, the same way componentEnds
                // counts.
                common = k + 1;
                commonText = prefix.size();
            }
        }
    }
    // Makes the remainder start with "/" when there is any. With the value "/p/", the directory
    // "/p/src/" leaves "src/", which becomes "/src/" and can follow the variable directly.
    auto tail = [](const std::string& path, size_t from) {
        std::string part = from < path.size() ? path.substr(from) : "";
        if (!part.empty() && part[0] != '/') part = "/" + part;
        return part;
    };
    if (matched != 0) {
        head = "$" + name;
        rest = tail(text, matched);
        return true;
    }
    // A count of 1 means only "/" is shared; such a directory is left to the caller instead of
    // being written as a climb to the root.
    if (common > 1) {
        head = "$" + name;
        // One "/.." for each component of the value below the shared part. Value "/w/prj/build"
        // has 4 ends and shares 2 with "/w/lib/", so the head is "$PRJDIR/../.." and the rest is
        // "/lib/".
        for (size_t c = common; c < componentEnds(fullValue).size(); ++c) head += "/..";
        rest = tail(text, commonText);
        return true;
    }
    return false;
}

// The directory of a file as the beginning of its entry: through
// `variable` when it can be, the rest of its text with "$" doubled; false
// when it cannot be.
bool directoryEntry(Document* document, ProjectAccess* project, const std::string& directory,
                    const String& variable, std::string& entry) {
    std::string head, rest;
    if (!expressThrough(document, project, directory, variable, head, rest)) return false;
    // Only the rest is doubled; the head's "$" has to stay a reference. With PRJDIR "/p",
    // "/p/a$b/" becomes "$PRJDIR/a$$b/".
    entry = head + asEntry(rest);
    return true;
}

// Adds files to the list `list` (a folder's files, or Designs with
// `designs`: no header test, missing files not reported), collecting what
// it refuses. The given texts are read as `given` says: only expressions
// are expanded, all in one call; every other text is a name as it is.
void addToList(Document* document, ProjectAccess* project, TclObject& list, const TclObject& files,
               Given given, bool checkExistence, const String& insertAfter,
               const String& pathVariable, const String& fallbackPathVariable, bool designs,
               Refusals& refusals) {
    // Stays -1 when insertAfter is empty or not in the list, and the new elements then go to the
    // end.
    int position = indexOf(list, insertAfter);
    // The list is expanded before the set is built, so the set must not substitute again: a "$"
    // still present is part of a file name.
    const SameFileSet folder(project->expandStrings(list), false);
    const int count = files.isNull() ? 0 : files.getElementCount();
    // Remembers which texts went into the expansion call, so that the second loop can pair its
    // results with the files again.
    std::vector<bool> isExpression(size_t(count), false);
    TclObject expressions;
    expressions.makeEmptyList();
    for (int j = 0; j < count; ++j) {
        const TclObject text = files.getElement(j);
        // Entries are expressions throughout; a name is one only when it begins with a path
        // variable.
        isExpression[size_t(j)] =
            given == Given::entries || beginsWithPathVariable(text.getString());
        if (isExpression[size_t(j)]) expressions << text;
    }
    TclObject expanded;
    if (expressions.getElementCount() > 0) expanded = project->expandStrings(expressions);
    int nextExpanded = 0;
    std::string lastDirectory;
    std::string lastEntry;
    bool haveLast = false;
    for (int j = 0; j < count; ++j) {
        const std::string asGiven = files.getElement(j).getString();
        std::string file = asGiven;
        if (isExpression[size_t(j)]) {
            // The results come back in the order the expressions went in, so the counter must
            // advance for every expression, before any of the continues below.
            const int at = nextExpanded++;
            file = !expanded.isNull() && at < expanded.getElementCount()
                       ? expanded.getElement(at).getString()
                       : "";
        }
        // The expanded file is tested, but the refusal quotes the text as it was given. Designs
        // that are missing are passed over without a word.
        if (checkExistence && !exists(file)) {
            if (!designs) refusals.missing += "\n" + asGiven;
            continue;
        }
        // A file the folder already lists, under whatever spelling, is skipped without being
        // reported.
        if (folder.contains(String(file.c_str()))) continue;
        std::string element;
        if (!pathVariable.isEmpty()) {
            std::string directory, last;
            splitName(file, directory, last);
            // Files of one directory usually come in a row, so the entry of the last directory is
            // kept; working it out may take an expansion and several stats. haveLast marks the
            // first round, when there is nothing to compare with.
            if (!haveLast || directory != lastDirectory) {
                haveLast = true;
                lastDirectory = directory;
                // Tries the path variable, then the fallback, and otherwise uses the directory's
                // literal text with "$" doubled.
                if (!directoryEntry(document, project, directory, pathVariable, lastEntry) &&
                    (fallbackPathVariable.isEmpty() ||
                     !directoryEntry(document, project, directory, fallbackPathVariable,
                                     lastEntry)))
                    lastEntry = asEntry(directory);
            }
            element = lastEntry;
            // The separator can be missing: with PRJDIR "/p/" the directory "/p/" is used up
            // entirely and the entry is just "$PRJDIR".
            if (element.empty() || element.back() != '/') element += '/';
            element += asEntry(last);
        } else {
            // Without a path variable an expression keeps its spelling, and only a plain name has
            // its "$" doubled. Doubling an expression would destroy its reference.
            element = isExpression[size_t(j)] ? asGiven : asEntry(file);
        }
        const size_t lineEnd = element.find_first_of("\n\r");
        // Only new names are refused for a line break; entries being moved pass through.
        if (given == Given::names && lineEnd != std::string::npos) {
            refusals.unusable += (refusals.unusable.empty() ? "" : "\n") +
                                 MakeBasedObject::nameRefusal(file, element[lineEnd]);
            continue;
        }
        // Entries moved are in the project already: only new files are
        // tested against its headers.
        if (!designs && given == Given::names &&
            !isHFileUniqueInProject(document, String(element.c_str()))) {
            refusals.duplicates += "\n" + lastComponent(file);
            continue;
        }
        if (position < 0) {
            list << element.c_str();
        } else {
            // The position advances with each insertion, which keeps the given order: behind an
            // element at 2, files x and y land at 3 and 4. Inserting at a fixed place would
            // reverse them.
            list.insert(++position, TclObject(element.c_str()));
        }
    }
}

void writeMessage(Document* document, const Refusals& refusals) {
    // Stores the text even when it is empty, so a call that refuses nothing clears the message
    // left by the one before.
    I::setStringToModel(document, I::ErrorMessage, refusals.message().c_str());
}

void addToFolder(Document* document, ProjectAccess* project, const String& folder,
                 const TclObject& files, Given given, bool checkExistence,
                 const String& insertAfter, const String& pathVariable,
                 const String& fallbackPathVariable, Refusals& refusals) {
    // Designs live in a variable of their own and not under Files. addDesigns writes its own
    // message, so `refusals` stays untouched here; insertAfter and the fallback variable are not
    // passed on.
    if (folder == String("Designs")) {
        addDesigns(document, project, files, checkExistence, String(), pathVariable, given);
        return;
    }
    auto* model = I::findModel<I::ListVariableModel>(document, I::Files);
    if (model == nullptr) return;
    TclObject all = model->getValue();
    // A folder that Files does not have yet gives null here, and setKeyedValue below then adds it.
    TclObject list = all.getKeyedValue(TclObject(folder));
    list = listValue(list);
    addToList(document, project, list, files, given, checkExistence, insertAfter, pathVariable,
              fallbackPathVariable, false, refusals);
    // Writes the whole variable once, after all files have been gone through, so its listeners run
    // once per folder and not once per file.
    model->setValue(all.setKeyedValue(TclObject(folder), list));
}

// addFolder with the existence check as asked.
void createFolder(Document* document, ProjectAccess* project, const String& name,
                  const String& patterns, const TclObject& files, const String& afterFolder,
                  Given given, bool checkExistence) {
    if (document == nullptr || project == nullptr) return;
    TclObject folders = I::getListFromModel(document, I::Folders);
    TclObject fileLists = I::getListFromModel(document, I::Files);
    TclObject names = folders.getKeyList();
    int position = afterFolder.isNull() ? -1 : indexOf(names, afterFolder);
    String unique = name;
    // Appends 1, 2 and so on to the original name until it is free: with "Sources" and "Sources1"
    // taken, the folder becomes "Sources2".
    for (int n = 1; indexOf(names, unique) >= 0; ++n)
        unique = String((std::string(name.c_str()) + std::to_string(n)).c_str());
    TclObject empty;
    empty.makeEmptyList();
    // No afterFolder, or one that is not found, puts the new folder last.
    if (position < 0) {
        folders = folders.setKeyedValue(TclObject(unique), TclObject(patterns));
        fileLists = fileLists.setKeyedValue(TclObject(unique), empty);
    } else {
        // Keys and values alternate, so folder p takes the elements 2p and 2p+1 and the new pair
        // goes to 2p+2 and 2p+3. The position was found in Folders but is used for Files as well,
        // which requires both variables to keep their folders in the same order.
        folders.insert(2 * position + 2, TclObject(unique));
        folders.insert(2 * position + 3, TclObject(patterns));
        fileLists.insert(2 * position + 2, TclObject(unique));
        fileLists.insert(2 * position + 3, empty);
    }
    // Files is written before Folders, so a listener of Folders already finds a file list for the
    // new folder.
    I::setListToModel(document, I::Files, fileLists);
    I::setListToModel(document, I::Folders, folders);
    Refusals refusals;
    // Has to follow the two writes: addToFolder reads Files from the document again and would
    // otherwise not see the folder in its place.
    addToFolder(document, project, unique, files, given, checkExistence, String(), String(),
                String(), refusals);
    writeMessage(document, refusals);
}

}  // namespace

void addFilesToFolder(Document* document, ProjectAccess* project, const String& folder,
                      const TclObject& files, bool checkExistence, const String& insertAfter,
                      const String& pathVariable, const String& fallbackPathVariable, Given given) {
    if (folder.isEmpty() || document == nullptr || project == nullptr) return;
    Refusals refusals;
    addToFolder(document, project, folder, files, given, checkExistence, insertAfter, pathVariable,
                fallbackPathVariable, refusals);
    // For Designs the message has been dealt with by addDesigns; writing the empty refusals here
    // would wipe it out.
    if (!(folder == String("Designs"))) writeMessage(document, refusals);
}

void addDesigns(Document* document, ProjectAccess* project, const TclObject& designs,
                bool checkExistence, const String& insertAfter, const String& pathVariable,
                Given given) {
    if (document == nullptr || project == nullptr) return;
    auto* model = I::findModel<I::ListVariableModel>(document, I::Designs);
    if (model == nullptr) return;
    TclObject list = listValue(model->getValue());
    Refusals refusals;
    // There is no fallback variable for designs, and `true` switches off the header test and the
    // report of missing files.
    addToList(document, project, list, designs, given, checkExistence, insertAfter, pathVariable,
              String(), true, refusals);
    model->setValue(list);
    // A refused name is said; missing and listed designs are not.
    if (!refusals.unusable.empty()) writeMessage(document, refusals);
}

// Works in two passes: the first sorts the files into groups by folder, the second adds each group
// with one call. Existence, duplicates and unusable names are dealt with in the second pass only.
void addFilesByExtention(Document* document, ProjectAccess* project, const TclObject& files,
                         bool checkExistence, const String& pathVariable,
                         const String& fallbackPathVariable) {
    if (document == nullptr || project == nullptr) return;
    TclObject folders = I::getListFromModel(document, I::Folders);
    TclObject names = folders.getKeyList();
    // Null until a folder with the pattern "*" is met; kept from one file to the next.
    String catchAll;
    TclObject grouping;
    grouping.makeEmptyList();
    auto add = [&grouping](const TclObject& folder, const TclObject& file) {
        TclObject list = grouping.getKeyedValue(folder);
        list = listValue(list);
        list << file;
        grouping = grouping.setKeyedValue(folder, list);
    };
    for (int i = 0; i < files.getElementCount(); ++i) {
        const TclObject file = files.getElement(i);
        bool placed = false;
        // The first folder with a specific match takes the file and ends the search. A catch-all
        // is only remembered, so it does not win over a specific folder that comes later.
        for (int k = 0; k < names.getElementCount() && !placed; ++k) {
            const TclObject name = names.getElement(k);
            switch (I::doesFileMatchFolder(file, name, folders.getKeyedValue(name))) {
                case 1:
                    // The extension test comes first, so only files named like headers are handed
                    // to the script library to be opened.
                    if (isHeaderName(String(file.getString())) &&
                        I::isRecognizedSchematicsHfile(String(file.getString())))
                        add(TclObject("Schematics"), file);
                    else
                        add(name, file);
                    placed = true;
                    break;
                case 2:
                    catchAll = String(name.getString());
                    break;
                default:
                    break;
            }
        }
        if (placed) continue;
        // A file that was not placed has been tried against every folder, so a null catchAll
        // proves that none has the pattern "*". Others is then created once; later files without a
        // match find catchAll set.
        if (catchAll.isNull()) {
            catchAll = String("Others");
            folders = folders.setKeyedValue(TclObject("Others"), TclObject("*"));
            names = folders.getKeyList();
            I::setListToModel(document, I::Folders, folders);
        }
        add(TclObject(catchAll), file);
    }
    Refusals refusals;
    // All groups share one Refusals, so the single message written after the loop covers them all;
    // a message per group would leave only the last.
    for (int g = 0; g + 1 < grouping.getElementCount(); g += 2) {
        addToFolder(document, project, String(grouping.getElement(g).getString()),
                    grouping.getElement(g + 1), Given::names, checkExistence, String(),
                    pathVariable, fallbackPathVariable, refusals);
    }
    writeMessage(document, refusals);
}

void addFolder(Document* document, ProjectAccess* project, const String& name,
               const String& patterns, const TclObject& files, const String& afterFolder) {
    // The files count as new ones: they have to exist, and headers must not clash with those the
    // project has.
    createFolder(document, project, name, patterns, files, afterFolder, Given::names, true);
}

// Moves the files listed under an empty folder name to Sources, then deletes the empty key. They
// are the project's own entries, so they go in as entries: existence is not checked, headers are
// not compared and the spelling is kept.
void fixEmptyNameFolder(Document* document, ProjectAccess* project) {
    if (document == nullptr || project == nullptr) return;
    TclObject all = I::getListFromModel(document, I::Files);
    TclObject unnamed;
    for (int i = 0; i + 1 < all.getElementCount(); i += 2) {
        if (all.getElement(i).getString()[0] == '\0') unnamed = all.getElement(i + 1);
    }
    if (!unnamed.isNull() && unnamed.getElementCount() > 0) {
        TclObject folders = I::getListFromModel(document, I::Folders);
        // Whether Sources exists is judged by Folders, not by Files. A new one gets the usual C
        // and C++ patterns.
        if (folders.getKeyedValue(TclObject("Sources")).isNull()) {
            createFolder(document, project, String("Sources"), String("*.c *.cpp *.C *.cxx *.cc"),
                         unnamed, String(), Given::entries, false);
        } else {
            Refusals refusals;
            addToFolder(document, project, String("Sources"), unnamed, Given::entries, false,
                        String(), String(), String(), refusals);
            writeMessage(document, refusals);
        }
    }
    // Files must be read again: the move above has written it, and storing the earlier copy would
    // undo the move.
    all = I::getListFromModel(document, I::Files);
    I::setListToModel(document, I::Files, all.deleteKeyedValue(TclObject("")));
}

// Relies on the files map, which matches simple names: "inc/a.h" is not unique when the project
// lists "src/a.h". The map holds texts as listed, so addToList passes the finished entry with its
// doubled "$". Other kinds of file, and a document without a map, always count as unique. Without
// a project name the entries of every project are searched.
bool isHFileUniqueInProject(Document* document, const String& file) {
    if (!isHeaderName(file)) return true;
    FilesMapModel* map = document != nullptr ? document->getModel(FilesMapModel::ID) : nullptr;
    if (map == nullptr) return true;
    return map->getProjectPathName(file, I::getStringFromModel(document, I::EnvProjectName))
        .isEmpty();
}

String expressDirectoryThroughPathVariable(Document* document, ProjectAccess* project,
                                           const String& directory, const String& variable) {
    if (directory.isEmpty()) return directory;
    std::string head, rest;
    // Unlike directoryEntry, this leaves "$" in the rest as it is and hands back the directory
    // itself when it cannot be expressed. With PRJDIR "/p", "/p/src" becomes "$PRJDIR/src".
    if (!expressThrough(document, project, directory.c_str(), variable, head, rest))
        return directory;
    return String((head + rest).c_str());
}

}  // namespace folders
}  // namespace project
}  // namespace _jyx_telva_v2

// ---- The folder operations on a project document, and by project path ------------------------

namespace _jyx_telva_v2 {
namespace project {

namespace {

typedef project::Interfaces I;
using _jyx_telva_document::Document;
using _jyx_telva_shell::Shell;
using folders::fileCommand;
using folders::indexOf;
using folders::listValue;

// The folder operations' view of a project model.
class ModelAccess : public folders::ProjectAccess {
  public:
    explicit ModelAccess(Project* project) : project(project) {}
    TclObject expandStrings(const TclObject& texts) override {
        return project->expandStrings(texts);
    }
    String getProjectFileDirectory() override { return project->getProjectFileDirectory(); }
    String guessExpandedFullPath(const String& path) override {
        return project->guessExpandedFullPath(path);
    }

  private:
    // Borrowed, not owned: the adapter is meant to live on the stack for one operation and must
    // not outlast the model.
    Project* project;
};

// Runs `operation` with the document's project model, when it has one.
template <class F>
void withProject(Document* document, F operation) {
    Project* project = Project::getProject(document);
    // Without a project model the operation is not run at all, and the caller is not told.
    if (project == nullptr) return;
    ModelAccess access(project);
    operation(access);
}

Document* projectDocumentByPath(const char* path) {
    Workspace* workspace = Workspace::getWorkspace(Document::getMainDocument());
    if (workspace == nullptr || path == nullptr) return nullptr;
    return workspace->getProjectDocumentByProjectPath(String(path));
}

// PathVariables with the predefined variables added while it lives.
class PredefinedPathVariables {
  public:
    // Puts the enlarged list into the document itself, because expressThrough reads PathVariables
    // from there. Keep the object in a named local: a temporary would restore the old list at the
    // end of its statement.
    explicit PredefinedPathVariables(Document* document)
        : document(document), saved(I::getListFromModel(document, I::PathVariables)) {
        if (Project* project = Project::getProject(document))
            I::setListToModel(document, I::PathVariables,
                              project->addPredefinedPathVariables(saved));
    }
    // Restores on every way out of the scope. The whole saved list is written back, so a change
    // made to PathVariables in the meantime is lost.
    ~PredefinedPathVariables() { I::setListToModel(document, I::PathVariables, saved); }

  private:
    Document* document;
    TclObject saved;
};

// A model file as the project lists it: as given when it is absolute or
// begins with a path variable, else the name behind PWD ("." components
// dropped; nothing else of the name read).
String modelFileName(const char* file) {
    // With PWD "/w", "fifo.mb" becomes "/w/fifo.mb". The empty text has to be let through here, or
    // it would turn into the working directory.
    if (file[0] == '\0' || file[0] == '/' || folders::beginsWithPathVariable(file))
        return String(file);
    return String(folders::fullDirectory(file).c_str());
}

// The names of the files a model generates, as folder entries end: the
// entries' "$" doubled, unless the model's file is itself an expression.
TclObject generatedFiles(const String& modelFile) {
    if (folders::beginsWithPathVariable(modelFile.c_str())) return get_model_files(modelFile);
    // For the file "a$b.mb" the names begin with "a$$b", as the entries in the project are
    // written.
    return get_model_files(String(folders::asEntry(modelFile.c_str()).c_str()));
}

}  // namespace

void Interfaces::addFilesToFolder(Document* document, const String& folder, const TclObject& files,
                                  bool checkExistence, const String& insertAfter,
                                  const String& pathVariable, const String& fallbackPathVariable) {
    withProject(document, [&](ModelAccess& project) {
        folders::addFilesToFolder(document, &project, folder, files, checkExistence, insertAfter,
                                  pathVariable, fallbackPathVariable);
    });
}

void Interfaces::addDesigns(Document* document, const TclObject& designs, bool checkExistence,
                            const String& insertAfter, const String& pathVariable) {
    withProject(document, [&](ModelAccess& project) {
        folders::addDesigns(document, &project, designs, checkExistence, insertAfter, pathVariable);
    });
}

void Interfaces::addFilesByExtention(Document* document, const TclObject& files,
                                     bool checkExistence, const String& pathVariable,
                                     const String& fallbackPathVariable) {
    withProject(document, [&](ModelAccess& project) {
        folders::addFilesByExtention(document, &project, files, checkExistence, pathVariable,
                                     fallbackPathVariable);
    });
}

void Interfaces::addFolder(Document* document, const String& name, const String& patterns,
                           const TclObject& files, const String& afterFolder) {
    withProject(document, [&](ModelAccess& project) {
        folders::addFolder(document, &project, name, patterns, files, afterFolder);
    });
}

void Interfaces::fixEmptyNameFolder(Document* document) {
    withProject(document,
                [&](ModelAccess& project) { folders::fixEmptyNameFolder(document, &project); });
}

bool Interfaces::isHFileUniqueInProject(Document* document, const String& file) {
    return folders::isHFileUniqueInProject(document, file);
}

String Interfaces::expressDirectoryThroughPathVariable(Document* document, const String& directory,
                                                       const String& pathVariable) {
    // Starts out as the directory, so that a document without a project model gives it back
    // unchanged.
    String result = directory;
    withProject(document, [&](ModelAccess& project) {
        result = folders::expressDirectoryThroughPathVariable(document, &project, directory,
                                                              pathVariable);
    });
    return result;
}

// True means only that the project was found. Files that were refused are named in its
// ErrorMessage.
bool Interfaces::addFilesToProject(const char* projectPath, const TclObject& files) {
    Document* document = projectDocumentByPath(projectPath);
    if (document == nullptr) return false;
    // Has to live until the files are added, so that the predefined variables are in PathVariables
    // while entries are written through PRJDIR.
    PredefinedPathVariables predefined(document);
    addFilesByExtention(document, files, true, String("PRJDIR"), String());
    return true;
}

bool Interfaces::addModelBuilderFilesToProject(const String& projectName,
                                               const TclObject& modelFiles, const String& unused) {
    Document* main = Document::getMainDocument();
    Workspace* workspace = Workspace::getWorkspace(main);
    if (workspace == nullptr || projectName.isNull()) return false;
    TclObject names = getListFromModel(main, ProjectsNamesMap).getValueList();
    // The name must be in the workspace's own map before a project is looked up by it.
    if (indexOf(names, projectName) < 0) return false;
    Project* named = Project::getProjectByName(projectName);
    String path = named != nullptr ? named->getProjectFilePath() : String();
    // Goes from name to path to document, so that the document changed is the one the workspace
    // holds for that path. A gap anywhere on the way ends in false with nothing altered.
    Document* document = path.isNull() ? nullptr : workspace->getProjectDocumentByProjectPath(path);
    Project* project = Project::getProject(document);
    if (project == nullptr) return false;
    TclObject collected;
    collected.makeEmptyList();
    for (int i = 0; i < modelFiles.getElementCount(); ++i) {
        String file = modelFileName(modelFiles.getElement(i).getString());
        collected << file;
        // Gives the generated names to the project for removal, so that the model file stands in
        // the list in place of what is built from it.
        project->removeMatchingFiles(generatedFiles(file));
    }
    // Existence is not checked, so a model file can be listed before it is there. Directories are
    // written through PRJDIR where possible, else through TELVA_ROOT.
    addFilesToFolder(document, String("Models"), collected, false, String(), String("PRJDIR"),
                     String("TELVA_ROOT"));
    linkProjectToModelBuilderPackage(path.c_str(), unused.isNull() ? nullptr : unused.c_str());
    return true;
}

bool Interfaces::addFilesAndModelsToProject(const char* projectPath, const TclObject& files,
                                            const String& unused) {
    String name = getProjectNameByPath(projectPath);
    // An unknown path and a project without a name both end here, before any file is sorted.
    if (name.isEmpty()) return false;
    TclObject models, plain;
    models.makeEmptyList();
    plain.makeEmptyList();
    for (int i = 0; i < files.getElementCount(); ++i) {
        // Every file is made full first, plain ones too. Just the exact extension ".mb" makes a
        // model: "fifo.mb" goes to models and "a.c" to plain.
        String file = modelFileName(files.getElement(i).getString());
        (fileCommand("extension", file) == String(".mb") ? models : plain) << file;
    }
    // Both results are stored before they are joined; writing the calls directly into the || would
    // skip the second one whenever the first succeeds.
    bool modelsAdded = addModelBuilderFilesToProject(name, models, unused);
    bool filesAdded = addFilesToProject(projectPath, plain);
    return filesAdded || modelsAdded;
}

// The pkg-config package of the model builder's library.
const char* const kModelBuilderPackage = "model_builder";

// Adds the package only when the project does not have it yet and find_packages reports it. A
// failed evaluation counts as not available. The second argument is not used.
void Interfaces::linkProjectToModelBuilderPackage(const char* projectPath, const char*) {
    Document* document = projectDocumentByPath(projectPath);
    if (Project::getProject(document) == nullptr) return;
    TclObject packages = listValue(getListFromModel(document, LinkPackages));
    TclObject find;
    find << "::v2::project::find_packages";
    TclObject available = find.eval();
    if (indexOf(packages, String(kModelBuilderPackage)) < 0 && !available.isNull() &&
        indexOf(available, String(kModelBuilderPackage)) >= 0)
        packages << kModelBuilderPackage;
    setListToModel(document, LinkPackages, packages);
}

// Moves a likely main file from Sources to Designs: the only source if there is just one,
// otherwise each whose entry contains "main". Null means nothing was moved.
String Interfaces::guessDesignForProject(const char* projectPath) {
    Document* document = projectDocumentByPath(projectPath);
    Project* project = Project::getProject(document);
    if (project == nullptr) return String();
    // A copy of the list taken before the moves, so the loops below keep their positions while
    // entries leave the folder.
    TclObject sources =
        listValue(getListFromModel(document, Files).getKeyedValue(TclObject("Sources")));
    PredefinedPathVariables predefined(document);
    ModelAccess access(project);
    std::string moved;
    bool any = false;
    auto move = [&](const TclObject& file) {
        // Designs take only files that exist: a missing one stays a source
        // rather than leave the project.
        String expanded = project->expandString(String(file.getString()));
        if (!folders::exists(expanded.isNull() ? "" : expanded.c_str())) return;
        // Taken out of Sources before it is added to Designs, using the entry's own spelling,
        // which is how the folder lists it.
        project->removeFileFromFolder(String("Sources"), String(file.getString()));
        TclObject one;
        one << file;
        // The folder name "Designs" leads to addDesigns. The text is a project entry, so it is
        // passed as one: it is expanded and then written anew through PRJDIR.
        folders::addFilesToFolder(document, &access, String("Designs"), one, true, String(),
                                  String("PRJDIR"), String(), folders::Given::entries);
        moved += file.getString();
        any = true;
    };
    if (sources.getElementCount() == 1) {
        move(sources.getElement(0));
    } else {
        for (int i = 0; i < sources.getElementCount(); ++i) {
            // The text is searched as a whole, directory included, so "src/main.cpp" and
            // "main/top.cpp" both qualify.
            if (std::strstr(sources.getElement(i).getString(), "main") != nullptr)
                move(sources.getElement(i));
        }
    }
    return any ? String(moved.c_str()) : String();
}

String Interfaces::getProjectPathByName(const char* name) {
    // A null name is answered with null before any project is looked up.
    Project* project = name != nullptr ? Project::getProjectByName(String(name)) : nullptr;
    return project != nullptr ? project->getProjectFilePath() : String();
}

void Interfaces::supportTransactionSequenceRecording(const char* projectPath) {
    setBooleanToModel(projectDocumentByPath(projectPath), HasTLMSupport, true);
}

}  // namespace project
}  // namespace _jyx_telva_v2
