// Make files and make-variable expansion (see MakeBasedObject.h).
#include "project/MakeBasedObject.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "document/Document.h"
#include "document/tcl/VariableModels.h"
#include "project/MakeRun.h"
#include "shell/Shell.h"
#include "utl/Exception.h"
#include "utl/FileUtilities.h"
#include "utl/FileWrites.h"
#include "utl/LineReader.h"
#include "utl/ShellCommand.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {

using _jyx_telva_shell::Shell;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::ShellUtilities;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace {

// A null text counts as one without a dollar. Callers use this test to keep plain texts away from
// the cache, the escaping and make.
bool hasDollar(const char* text) { return text != nullptr && std::strchr(text, '$') != nullptr; }

// Whether make's split of a list of texts (postMakefile: at the blanks
// outside parentheses, a run of blanks read as one) gives back exactly this
// escaped text as one item: no tab, line end, leading, trailing or doubled
// blank, no blank outside parentheses, and parentheses that never close
// more than they opened and are all closed at the end.
bool fitsOneRun(const std::string& escaped) {
    // An empty item would vanish from make's list, and a blank at either end would be swallowed by
    // the separator, so the value printed could not be matched back to its text.
    if (escaped.empty() || escaped.front() == ' ' || escaped.back() == ' ') return false;
    if (escaped.find_first_of("\t\n") != std::string::npos) return false;
    if (escaped.find("  ") != std::string::npos) return false;
    // Blanks inside parentheses do not split the list. "$(call f,a b)" is at depth 1 at its blank
    // and fits; "a b" is at depth 0 there and does not. "a)(b" fails as soon as the depth drops to
    // -1, although its counts balance.
    int depth = 0;
    for (char c : escaped) {
        if (c == '(') ++depth;
        if (c == ')' && --depth < 0) return false;
        if (c == ' ' && depth == 0) return false;
    }
    return depth == 0;
}

// The object's `get` as a StringGetter, for the substitution. The name it
// is asked for is already substituted: a "$" in it is data ("$$" of the
// text, or part of a value), so it is doubled before make reads the name
// again (the substitution inside "$(call f,a$$b)" gives
// "call f,a$b", and make must print "a$b", not expand "$b").
class Getter : public _jyx_telva_utl::StringGetter {
  public:
    // Only a reference is kept, so a Getter must not outlive its object; expandMakeText uses it as
    // a temporary for one substitution.
    explicit Getter(const MakeBasedObject& object) : object(object) {}
    String get(const String& name) const override {
        std::string reference = "$(";
        for (const char* c = name.isNull() ? "" : name.c_str(); *c != '\0'; ++c)
            reference += *c == '$' ? "$$" : std::string(1, *c);
        // This re-enters expandMakeText. When the reference built here equals the text already
        // under expansion, that call asks make instead of substituting again, which ends the
        // recursion.
        return object.expandMakeText(String((reference + ")").c_str()));
    }

  private:
    const MakeBasedObject& object;
};

// Restores a String to the value it had at construction.
class RestoreString {
  public:
    // The old value is saved in the initializer list, before the body overwrites the variable.
    RestoreString(String& variable, const String& value) : variable(variable), saved(variable) {
        variable = value;
    }
    // This also runs when a make run or the escaping throws, so a failed expansion does not leave
    // its text marked as under way.
    ~RestoreString() { variable = saved; }

  private:
    String& variable;
    String saved;
};

}  // namespace

// The zero time, size and inode are never compared while makefileWritten is false, so they need no
// special meaning.
MakeBasedObject::MakeBasedObject(Document* document)
    : document(document),
      makefileWritten(false),
      makefileTime{0, 0},
      makefileSize(0),
      makefileInode(0),
      basicCacheFilled(false),
      makeRuns(0) {
    expandedStrings.reserve(10);
}

MakeBasedObject::~MakeBasedObject() {}

MakeBasedObject::Document* MakeBasedObject::getDocument() const { return document; }

String MakeBasedObject::get(const String& name) const {
    StringBuffer reference(80, true);
    reference << "$(" << name << ")";
    return expandString(String(reference));
}

// The file on disk stays where it is; clearing the flag makes the next run write it anew. The
// caches must go at the same time, because their values were computed from the old make text.
void MakeBasedObject::invalidateMakefile() {
    makefileWritten = false;
    expandedStrings.clear();
    expandedPathVariables = TclObject();
    basicCacheFilled = false;
}

String MakeBasedObject::getMakefilePath() const {
    StringBuffer path(256, true);
    path.chainPathElement(getMakefileDirectory());
    path.chainPathElement(getMakefileName());
    return String(path);
}

void MakeBasedObject::ensureMakefileCreation() const {
    // The file is written under a temporary name first: both names must fit.
    String name = getMakefileName();
    const size_t length = name.isNull() ? 0 : std::strlen(name.c_str());
    // The limit is for the longer of the two names: with a suffix of 4 bytes, for example, the
    // make file name may have NAME_MAX - 4 bytes.
    const size_t longest =
        NAME_MAX - std::strlen(_jyx_telva_utl::WholeFileOutputStream::kTemporarySuffix);
    if (length > longest) {
        StringBuffer message(200, true);
        message << "The make file name \"" << _jyx_telva_utl::shown(name.c_str()).c_str()
                << "\" is too long for a file name (" << (unsigned long)length << " bytes, at most "
                << (unsigned long)longest << "): shorten the project name";
        Exception::throwException(String(message));
    }
    // The owner is checked before the early return below, so a conflict is noticed on each call,
    // even when the file on disk is still current.
    checkMakefileOwner();
    String path = getMakefilePath();
    struct stat status;
    bool present = ::stat(path, &status) == 0;
    // All four values must agree. A file replaced within one tick of the clock can keep its time
    // and size, but a rename into place normally brings another inode.
    if (makefileWritten && present && status.st_mtim.tv_sec == makefileTime.tv_sec &&
        status.st_mtim.tv_nsec == makefileTime.tv_nsec && status.st_size == makefileSize &&
        status.st_ino == makefileInode)
        return;
    // Cleared before anything is tried, so an exception from the directory, the text or the write
    // leaves the state at "not written".
    makefileWritten = false;
    Shell::createDirectory(getMakefileDirectory());
    _jyx_telva_utl::FileWrites::writeWhole(
        path, [this](_jyx_telva_utl::OutputStream& out) { createMakefile(out); });
    if (::stat(path, &status) != 0) return;  // removed at once: written again next time
    makefileTime = status.st_mtim;
    makefileSize = status.st_size;
    makefileInode = status.st_ino;
    makefileWritten = true;
}

std::string MakeBasedObject::runMakeFile(const std::vector<std::string>& arguments) const {
    ensureMakefileCreation();
    // Counted before make starts, so a failing run counts too, while a make file that could not be
    // written does not.
    ++makeRuns;
    return MakeRun::run(getMakefilePath().c_str(), arguments);
}

std::string MakeBasedObject::escape(const String& text) {
    // An empty result is taken below as the sign of failure, so an empty text has to be answered
    // before the script library is asked.
    if (text.isEmpty()) return "";
    String escaped = Shell::escapeForMake(text);
    if (escaped.isEmpty()) {
        StringBuffer message(200, true);
        message << "Cannot escape \"" << text
                << "\" for make: the script library's ::Utilities::escapeForMake failed";
        Exception::throwException(String(message));
    }
    return escaped.c_str();
}

std::string MakeBasedObject::singleValue(const std::string& output) {
    std::string line = output;
    // Just one line end is removed, so that an empty value survives: "note\n\n" becomes "note\n",
    // and what follows its last line end is "". Likewise "note\nvalue\n" gives "value".
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // The value is printed last: lines before it are what the text's own
    // expansion printed ($(info ...)).
    size_t end = line.rfind('\n');
    if (end != std::string::npos) line.erase(0, end + 1);
    return MakeRun::decodeLine(line);
}

size_t MakeBasedObject::referenceLength(const char* text) {
    if (text == nullptr || text[0] != '$') return 0;
    const char* p = text + 1;
    // A bare "$NAME" has no closing character, which the zero stands for. "$(LIB)/b.h" gives 6,
    // "$AB-c" gives 3, and "$(X:a=b)" gives 0 because the name ends at ":" and not at ")".
    const char close = *p == '(' ? ')' : *p == '{' ? '}' : '\0';
    if (close != '\0') ++p;
    const char* name = p;
    while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') ++p;
    // The increment steps over the closing character while testing it, so the length includes it.
    // For a bare name the test stops before the increment and p stays at the end of the name.
    if (p == name || (close != '\0' && *p++ != close)) return 0;
    return size_t(p - text);
}

std::string MakeBasedObject::expressionText(const char* text) {
    std::string made;
    for (const char* p = text != nullptr ? text : ""; *p != '\0';) {
        if (*p != '$') {
            made += *p++;
        } else if (p[1] == '$') {
            // Both dollars are taken together and before the reference test; otherwise the second
            // one in "$$X" would be read as the start of a reference. This also makes a second
            // pass over the result change nothing.
            made += "$$";
            p += 2;
        } else if (size_t length = referenceLength(p)) {
            made.append(p, length);
            p += length;
        } else {
            made += "$$";
            ++p;
        }
    }
    return made;
}

String MakeBasedObject::expandString(const String& text) const {
    if (!hasDollar(text)) return text;
    // The cache key is the rewritten text, not the expression: "a$" is looked up and stored as
    // "a$$".
    return expandMakeText(String(expressionText(text).c_str()));
}

String MakeBasedObject::expandMakeText(const String& text) const {
    if (!hasDollar(text)) return text;
    // A cached value is used even in the middle of another expansion, so a variable that several
    // texts share costs one make run until the next invalidation.
    auto cached = expandedStrings.find(text.c_str());
    if (cached != expandedStrings.end()) return String(cached->second.c_str());
    std::string value;
    // For "$PRJDIR/a" the getter asks for "$(PRJDIR)", which differs from the text under expansion
    // and so becomes the new one. Its own substitution asks for "$(PRJDIR)" again, and this time
    // the texts are equal and make runs.
    if (!textUnderExpansion.isNull() && textUnderExpansion == text) {
        value = singleValue(
            runMakeFile({"print_test_variable_value", "v2_test_variable=" + escape(text)}));
    } else {
        // The marker lives just for this block; nested expansions set their own and put this one
        // back, innermost first.
        RestoreString underExpansion(textUnderExpansion, text);
        String substituted = ShellUtilities::substituteEnvVariables(text, Getter(*this));
        value = substituted.isNull() ? "" : substituted.c_str();
    }
    // Reached only when nothing threw, so a failure is not remembered and the next call tries
    // again.
    expandedStrings[text.c_str()] = value;
    return String(value.c_str());
}

String MakeBasedObject::expandStringWithAdditionalMakeOptions(const String& text,
                                                              const String& options) const {
    // The cache is neither read nor filled here, since the value depends on the options and not on
    // the text alone.
    if (!hasDollar(text)) return text;
    _jyx_telva_utl::ShellCommand words;
    words.addSerializedArgs(options);
    std::vector<std::string> arguments;
    for (const String& word : words) arguments.push_back(word.c_str());
    arguments.push_back("print_test_variable_value");
    arguments.push_back("v2_test_variable=" + escape(String(expressionText(text).c_str())));
    return String(singleValue(runMakeFile(arguments)).c_str());
}

std::vector<std::string> MakeBasedObject::textsForOneRun(const TclObject& texts) const {
    std::vector<std::string> together;
    for (int i = 0; i < texts.getElementCount(); ++i) {
        String text(texts.getElement(i).getString());
        // The cheap tests come first because escaping calls the script library. The fit is judged
        // on the escaped text, which is what make will split. A text listed twice is kept twice,
        // and each copy gets its own output line.
        if (hasDollar(text) && expandedStrings.count(text.c_str()) == 0 && fitsOneRun(escape(text)))
            together.push_back(text.c_str());
    }
    return together;
}

bool MakeBasedObject::expandTogether(const std::vector<std::string>& texts) {
    std::string list = "v2_test_variables=";
    for (const std::string& text : texts) list += escape(String(text.c_str())) + " ";
    std::vector<std::string> lines =
        MakeRun::splitLines(runMakeFile({"print_test_variable_values", list}));
    // Values are paired with texts by position alone, so one line too many or too few would shift
    // the values to the wrong texts. The count is therefore checked before anything is cached.
    if (lines.size() != texts.size()) return false;
    for (size_t i = 0; i < texts.size(); ++i)
        expandedStrings[texts[i]] = MakeRun::decodeLine(lines[i]);
    return true;
}

void MakeBasedObject::fillBasicExpandedStringsCache(const TclObject& texts) {
    if (basicCacheFilled) return;
    std::vector<std::string> together = textsForOneRun(texts);
    // When the shared run cannot be matched to its texts, each is expanded for its effect on the
    // cache and the result is dropped.
    if (!together.empty() && !expandTogether(together))
        for (const std::string& text : together) expandMakeText(String(text.c_str()));
    // Set last, so an exception above leaves the next call free to try again. Once it is set, a
    // call with other texts does nothing until invalidateMakefile.
    basicCacheFilled = true;
}

MakeBasedObject::TclObject MakeBasedObject::expandStrings(const TclObject& texts) {
    if (texts.isNull()) return texts;
    int count = texts.getElementCount();
    TclObject makeTexts;
    makeTexts.makeEmptyList();
    for (int i = 0; i < count; ++i)
        makeTexts << expressionText(texts.getElement(i).getString()).c_str();
    std::vector<std::string> together = textsForOneRun(makeTexts);
    // A single text would cost the same one run below. The result can be ignored, because the loop
    // expands whatever is not cached. For "a.cpp", "$(X)/a" and "$(Y)/b c" only the second fits a
    // list, so there is no shared run.
    if (together.size() > 1) expandTogether(together);
    TclObject results;
    results.makeEmptyList();
    for (int i = 0; i < count; ++i)
        results << expandMakeText(String(makeTexts.getElement(i).getString()));
    return results;
}

MakeBasedObject::TclObject MakeBasedObject::getExpandedPathVariables() {
    // An empty pairlist does not count as cached and is computed again on each call.
    if (!expandedPathVariables.isNull() && expandedPathVariables.getElementCount() > 0)
        return expandedPathVariables;
    _jyx_telva_document::tcl::BasicModel* model =
        findModel<_jyx_telva_document::tcl::BasicModel>(getDocument(), PathVariables);
    TclObject pairs;
    if (model != nullptr) pairs = model->getValue();
    if (pairs.isNull()) pairs.makeEmptyList();
    bool needsMake = false;
    TclObject values = pairs.getValueList();
    for (int i = 0; i < values.getElementCount(); ++i)
        if (hasDollar(values.getElement(i).getString())) needsMake = true;
    // One value with a dollar is enough to take all the pairs from make; without one the
    // document's own pairlist is kept as it is.
    if (!needsMake) {
        expandedPathVariables = pairs;
        return pairs;
    }
    TclObject expanded;
    expanded.makeEmptyList();
    for (const std::string& line : MakeRun::splitLines(runMakeFile({"print_path_variables"}))) {
        // The first "=" ends the name, so a value may hold more of them: "A=b=c" gives A the value
        // "b=c". Lines without any are not pairs and are skipped.
        size_t equal = line.find('=');
        if (equal == std::string::npos) continue;
        expanded =
            expanded.setKeyedValue(TclObject(line.substr(0, equal).c_str()),
                                   TclObject(MakeRun::decodeLine(line.substr(equal + 1)).c_str()));
    }
    expandedPathVariables = expanded;
    return expanded;
}

void MakeBasedObject::checkInvariants() const {
    // Valid between calls only: from inside a getter a text is rightly under expansion and this
    // would fail.
    assert(textUnderExpansion.isNull() && "no expansion is under way between calls");
    for (const auto& entry : expandedStrings) {
        (void)entry;
        assert(entry.first.find('$') != std::string::npos && "only texts with $ are cached");
    }
}

namespace {

// How a refused character is named in a message.
std::string characterName(char c) {
    if (c == '\n') return "a line end";
    if (c == '\r') return "a carriage return";
    if (c == '\t') return "a tab";
    return std::string(1, c);
}

}  // namespace

std::string MakeBasedObject::nameRefusal(const std::string& name, char c) {
    return "The name " + name + " cannot be used in a make file: " + characterName(c);
}

void MakeBasedObject::refuseName(const std::string& name, char c) {
    Exception::throwException(String(nameRefusal(name, c).c_str()));
}

std::string MakeBasedObject::makeLiteral(const char* text) {
    std::string name = text != nullptr ? text : "";
    std::string value;
    if (!name.empty() && (name[0] == ' ' || name[0] == '\t')) value = "$(v2_empty)";
    for (char c : name) {
        if (c == '\n' || c == '\r') refuseName(name, c);
        if (c == '$')
            value += "$$";
        else if (c == '#')
            value += "$(v2_hash)";
        else
            value += c;
    }
    if (!name.empty() && name.back() == '\\') value += "$(v2_empty)";
    return value;
}

std::string MakeBasedObject::makeIncludePath(const char* text) {
    std::string name = text != nullptr ? text : "";
    std::string line;
    for (char c : name) {
        if (c == '\n' || c == '\r' || c == '\t' || c == '\\') refuseName(name, c);
        if (c == '$')
            line += "$$";
        else if (c == '#')
            line += "\\#";
        else if (c == ' ')
            line += "\\ ";
        else
            line += c;
    }
    return line;
}

String MakeBasedObject::makeRelativePathAbsolute(const String& path) {
    if (path.isNull()) return path;
    // A path beginning with a dollar may expand to an absolute one, which cannot be known before
    // make has answered, so no directory is put in front of it.
    if (path.isEmpty() || path.c_str()[0] == '$' || path.c_str()[0] == '/' ||
        Shell::isAbsolutePathName(path))
        return path;
    String directory = Shell::pwd();
    if (directory.isEmpty()) directory = ShellUtilities::pwd();
    return ShellUtilities::chainPath(directory, path);
}

}  // namespace _jyx_telva_v2
