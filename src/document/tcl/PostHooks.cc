// Post hook files and the hook collection (see PostHooks.h).
#include "document/tcl/PostHooks.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "document/tcl/Variables.h"
#include "utl/Exception.h"
#include "utl/FileUtilities.h"
#include "utl/StringBuffer.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_document {
namespace tcl {
namespace impl {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;
using _jyx_telva_utl::StringUtilities;

namespace {

bool isEmptyText(const char* text) { return text == nullptr || *text == '\0'; }

// The directory a hook file or the loader goes to: "." for none.
const char* directoryOrCurrent(const char* directory) {
    return isEmptyText(directory) ? "." : directory;
}

// Writes `text` as the whole content of the file at `path` (created or
// truncated). Throws "Could not write file <path>.\nError: <reason>" when it
// cannot be opened or not every byte reached it.
void writeTextFile(const String& path, const StringBuffer& text) {
    FILE* file = _jyx_telva_utl::FileUtilities::fopen(path, "w");
    // The reason is taken right after the open fails, before another library call can overwrite
    // errno.
    int error = file == nullptr ? errno : 0;
    if (file != nullptr) {
        unsigned length = text.getLength();
        if (std::fwrite(text.getBuffer(), 1, length, file) != length) error = errno;
        // Buffered bytes may reach the file only at close, so a full disk can show up here
        // although fwrite took everything. An earlier fwrite error is kept, since it came first.
        if (std::fclose(file) != 0 && error == 0) error = errno;
    }
    if (file != nullptr && error == 0) return;
    StringBuffer message(80, true);
    message << "Could not write file " << path << ".\nError: " << std::strerror(error);
    Exception::throwException(message.makeString());
}

}  // namespace

// The order matters: a "#" is leading only once the blanks before it are gone, and removing it
// exposes the blanks behind it. "  # puts a " becomes "# puts a ", then " puts a ", then "puts a".
String uncomment(const char* line) {
    String text = StringUtilities::trimleft(line, ' ');
    text = StringUtilities::trimleft(text, '#');
    return StringUtilities::trim(text, ' ');
}

// ---- LineContainer ------------------------------------------------------------------------------

bool LineContainer::alreadyExists(const String& line) const {
    // Calling null present lets uniqInsert drop it without a test of its own.
    if (line.c_str() == nullptr) return true;
    String form = uncomment(line);
    for (const String& stored : lines) {
        // Stored lines keep their original text, so each is reduced here too. The match works both
        // ways: a stored "# puts a" blocks "puts a", and a stored "puts a" blocks "# puts a".
        if (uncomment(stored) == form) return true;
    }
    return false;
}

void LineContainer::uniqInsert(const String& line) {
    // The line is stored as given, not in its comparison form, so a comment sign survives and the
    // first spelling wins.
    if (!alreadyExists(line)) lines.push_back(line);
}

// ---- PostHookBody -------------------------------------------------------------------------------

PostHookBody::PostHookBody(const char* name, const char* arguments)
    : name(name), arguments(arguments), modified(false) {}

PostHookBody::PostHookBody(const char* name, const char* arguments, const TclObject& body)
    : name(name), arguments(arguments), modified(false) {
    int count = body.getElementCount();
    // Empty list elements are dropped by addBodyPart, while an element of blanks alone is kept
    // because verbatim lines are not trimmed.
    for (int i = 0; i < count; ++i) addBodyPart(String(body.getElement(i).getString()), true);
    // Each line added above set the flag; lines handed in at construction are not a change that
    // needs writing.
    modified = false;
}

void PostHookBody::addBodyPart(const String& line, bool verbatim) {
    if (isEmptyText(line.c_str())) return;
    // uniqInsert does not tell whether it stored the line, so the size before and after decides. A
    // duplicate therefore leaves the flag as it was.
    std::size_t before = lines.size();
    if (verbatim) {
        lines.append(line);
    } else {
        String trimmed = StringUtilities::trim(line, ' ');
        if (trimmed.c_str()[0] == '\0') return;
        lines.uniqInsert(trimmed);
    }
    if (lines.size() > before) modified = true;
}

void PostHookBody::generate(_jyx_telva_utl::OutputStream& out, bool force) {
    if (modified || force) {
        // The name is quoted as a Tcl word: a plain name stays as it is.
        out << "hook " << Variables::quoteListElement(name) << " { "
            << StringUtilities::trim(arguments, ' ') << " } {"
            << "\n";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Trimming happens on output only: the stored line is untouched, but a verbatim line
            // loses its own indentation in the file.
            out << "  " << StringUtilities::trim(lines[i], ' ') << "\n";
        }
        out << "\n}\n";
    }
    modified = false;
}

void PostHookBody::generate(const char* directory, bool force) {
    // The directory is made even when the hook turns out to need no writing.
    if (!isEmptyText(directory)) makeDirectory(directory);
    if (!modified && !force) return;
    StringBuffer text(80, true);
    // Written into the buffer first: `modified` is cleared only once the
    // file holds the text.
    bool wasModified = modified;
    // Forced because the decision to write was made above. This call clears the flag, which is why
    // its value was saved first.
    generate(text, true);
    try {
        writeTextFile(resolveFileName(directory), text);
    } catch (Exception*) {
        // One of the two is true here, so the hook ends up modified. A forced write of an
        // unmodified hook that fails is thus tried again by the next unforced generate.
        modified = wasModified || force;
        throw;
    }
}

String PostHookBody::resolveFileName() const { return name + ".tcl"; }

// The name enters the path as it stands, without the Tcl quoting it gets in the hook line.
String PostHookBody::resolveFileName(const char* directory) const {
    StringBuffer path(80, true);
    path << directoryOrCurrent(directory) << "/" << name << ".tcl";
    return String(path.makeString());
}

void PostHookBody::makeDirectory(const char* directory) {
    if (directory == nullptr) return;
    TclObject mkdir;
    mkdir << "file"
          << "mkdir" << directory;
    // Tcl's "file mkdir" also makes missing parents and accepts a directory that already exists. A
    // failure is not examined here; the write that follows throws when the file cannot be opened.
    mkdir.eval();
}

void PostHookBody::generateLoader(const char* directory, const char* namespaceName) {
    if (!isEmptyText(directory)) makeDirectory(directory);
    StringBuffer path(80, true);
    path << directoryOrCurrent(directory) << "/Loader.tcl";
    StringBuffer text(80, true);
    // The script searches its own directory, so it has to lie beside the hook files. "string
    // compare" answers 0 for equal strings, so the inner test keeps the loader from sourcing
    // itself endlessly, and -nocomplain makes a directory without matches an empty list instead of
    // an error. The namespace is registered last, after its hooks are defined.
    text << "namespace eval " << (namespaceName != nullptr ? namespaceName : "::StandardHooks")
         << " {\n"
         << "  if {[string compare [namespace current] \"::Document\"]} {\n"
         << "    namespace import -force ::Document::*\n"
         << "  }\n"
         << "  foreach file [glob -nocomplain [file dirname [info script]]/*.tcl] {\n"
         << "    if {[string compare $file [info script]]} {\n"
         << "      source $file\n"
         << "     }\n"
         << "  }\n"
         << "  add_hook_namespace [namespace current]\n"
         << "}\n";
    writeTextFile(String(path.makeString()), text);
}

// ---- PostHookCollection -------------------------------------------------------------------------

PostHookCollection* PostHookCollection::singleton() {
    // Held by pointer and not deleted at exit, so its destructor does not run during static
    // destruction.
    static auto* collection = new PostHookCollection;
    return collection;
}

void PostHookCollection::load(const String& directory) {
    TclObject load;
    load << "::Document::loadGeneratedHooks" << directoryOrCurrent(directory);
    load.eval();
}

PostHookCollection::~PostHookCollection() {
    for (auto& entry : hooks) delete entry.second;
}

PostHookBody* PostHookCollection::getHook(const char* name) const {
    if (name == nullptr) return nullptr;
    auto found = hooks.find(String(name));
    // The collection keeps ownership; the pointer dangles once deleteHook removes the hook or
    // insertHook replaces it.
    return found != hooks.end() ? found->second : nullptr;
}

void PostHookCollection::deleteHook(const char* name) {
    if (name == nullptr) return;
    auto found = hooks.find(String(name));
    if (found == hooks.end()) return;
    delete found->second;
    hooks.erase(found);
}

void PostHookCollection::insertHook(PostHookBody* body) {
    if (body == nullptr) return;
    if (isEmptyText(body->getName().c_str())) {
        // Ownership has already passed, so a rejected body is deleted here and the caller must not
        // touch it after the call.
        delete body;
        return;
    }
    PostHookBody*& slot = hooks[body->getName()];
    // Inserting the body that is already stored must not delete it, or the slot would keep a
    // dangling pointer. For a new name the slot is null and the delete does nothing.
    if (slot != body) delete slot;
    slot = body;
}

}  // namespace impl
}  // namespace tcl
}  // namespace _jyx_telva_document
