// The library manager and the find command (library_manager/LibraryManager.h).
#include "library_manager/LibraryManager.h"

#include <tcl.h>

#include <cstring>
#include <string>

#include "afs/AFSSession.h"
#include "document/Document.h"
#include "library_manager/DirectoryMonitor.h"
#include "library_manager/Librarian.h"
#include "library_manager/LibraryNodes.h"
#include "object/Finalizer.h"
#include "utl/Exception.h"
#include "utl/LineReader.h"
#include "utl/LocalVariable.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace library_manager {

using _jyx_telva_document::Document;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::StringBuffer;

_jyx_telva_object::ModelID<LibraryManager> LibraryManager::ID;

LibraryManagerListener::~LibraryManagerListener() {}

void LibraryManagerListener::fire(const LibraryManagerEvent&) {}

// ---- The manager --------------------------------------------------------------------------

LibraryManager::LibraryManager()
    : listeners(new _jyx_telva_object::Model<LibraryManagerListener>()) {
    setSeparatorExpression(String("/+"));
    createTclCommands();
}

LibraryManager::~LibraryManager() {
    // The root was made with this manager as its AFS, so the reference to it is let go here, while
    // the manager is still a whole object.
    rootNode = nullptr;
    listeners = nullptr;
}

const afs::AFSNode* LibraryManager::getAFSRootNode() const {
    // The member is mutable so that this const question can fill it. The pointer handed out
    // carries no reference of its own: after dropRootNode a caller may keep using the node only
    // while something else holds it.
    if (rootNode == nullptr) rootNode = new TelvaRootAFSNode(this);
    return static_cast<const TelvaRootAFSNode*>(rootNode);
}

afs::AFSNodeCollector* LibraryManager::createAFSKindsFilter(const TclObject& kinds,
                                                            afs::AFSNodeCollector* next) const {
    // The named kinds become one bit mask, which AFSKindFilter::check tests with "&", so a node
    // passes when it is of at least one of them. Null is no failure: it says that no stage is
    // needed, and the caller goes on with its own next.
    uint64_t mask = ChildFinder::computeORKey(kinds);
    if (mask == TelvaAFSNodeKinds::kAllKinds) return nullptr;
    return new AFSKindFilter(next, mask);
}

afs::AFSNodeCollector* LibraryManager::createAFSNamesFilter(const TclObject& names,
                                                            afs::AFSNodeCollector* next) const {
    if (names.getElementCount() == 0) return nullptr;
    return new AFSNameFilter(next, names);
}

void LibraryManager::dropRootNode() const { rootNode = nullptr; }

void LibraryManager::updateAFS() {
    // The old root goes before the listeners are told, so a listener that asks for the root while
    // it is notified gets a new one and not the outdated tree.
    dropRootNode();
    listeners->notifyListeners(LibraryManagerEvent());
}

void LibraryManager::addListener(LibraryManagerListener* listener) {
    listeners->addListener(listener);
}

void LibraryManager::removeListener(LibraryManagerListener* listener) {
    listeners->removeListener(listener);
}

// ---- Lookups -------------------------------------------------------------------------------

LibraryManager* LibraryManager::getLibraryManager() {
    Document* main = Document::getMainDocument();
    return main == nullptr ? nullptr : main->getModel(ID);
}

Librarian* LibraryManager::getLibrarian() {
    Document* main = Document::getMainDocument();
    auto* registered =
        main == nullptr ? nullptr : dynamic_cast<Librarian*>(main->getModel(Librarian::ID));
    // The registered model is asked for on each call, so a Librarian registered later takes over
    // from the fallback. The fallback's initializer runs once and keeps the main document of that
    // first call, even when it was null or is replaced afterwards.
    if (registered != nullptr) return registered;
    // Kept for the life of the process.
    static auto* fallback = new _jyx_telva_object::ObjRef<Librarian>(new Librarian(main));
    return *fallback;
}

_jyx_telva_directory_monitor::DirectoryMonitor* LibraryManager::getDirectoryMonitor() {
    using _jyx_telva_directory_monitor::DirectoryMonitor;
    Document* main = Document::getMainDocument();
    auto* registered = main == nullptr
                           ? nullptr
                           : dynamic_cast<DirectoryMonitor*>(main->getModel(DirectoryMonitor::ID));
    if (registered != nullptr) return registered;
    static _jyx_telva_object::ObjRef<DirectoryMonitor>* fallback = nullptr;
    // The pointer is set after a successful creation. A creation that throws leaves it null, so
    // the next call tries again instead of remembering the failure.
    if (fallback == nullptr) {
        try {
            fallback = new _jyx_telva_object::ObjRef<DirectoryMonitor>(
                new DirectoryMonitor(TclObject(), TclObject()));
        } catch (Exception*) {
            return nullptr;
        }
    }
    return *fallback;
}

const TelvaAFSNode* LibraryManager::getTelvaRootAFSNode() {
    LibraryManager* manager = getLibraryManager();
    return manager == nullptr ? nullptr
                              : dynamic_cast<const TelvaAFSNode*>(manager->getAFSRootNode());
}

const TelvaAFSNode* LibraryManager::getTelvaAFSNodeByVisiblePath(const String& path) {
    LibraryManager* manager = getLibraryManager();
    if (manager == nullptr) return nullptr;
    _jyx_telva_object::ConstObjRef<afs::AFSSession> session(afs::getDefaultAFSSession(manager));
    try {
        return dynamic_cast<const TelvaAFSNode*>(session->getAFSNode(path));
    } catch (Exception*) {
        return nullptr;
    }
}

// Walks the root's children until one matches: collect answers true to go on and false to stop, so
// the first match stays in result. Children that are not libraries, and libraries without an
// actual path, are passed over.
class LibraryManager::GetLibraryNodeByActualPath : public TelvaAFSNode::NodeCollector {
  public:
    explicit GetLibraryNodeByActualPath(const String& actualPath)
        : actualPath(actualPath), result(nullptr) {}
    bool collect(const TelvaAFSNode* node) override {
        const auto* library = dynamic_cast<const LibraryAFSNode*>(node);
        if (library == nullptr) return true;
        String actual = library->getLibraryPathActual();
        if (actual.isEmpty() ||
            !_jyx_telva_utl::ShellUtilities::areFilesSame(actual.c_str(), actualPath.c_str()))
            return true;
        result = library;
        return false;
    }

    String actualPath;
    const LibraryAFSNode* result;
};

const LibraryAFSNode* LibraryManager::getLibraryNodeByActualPath(const String& path) {
    if (path.isEmpty()) return nullptr;
    const TelvaAFSNode* root = getTelvaRootAFSNode();
    if (root == nullptr) return nullptr;
    GetLibraryNodeByActualPath finder(path);
    root->getTelvaAFSNodeChildren(finder);
    return finder.result;
}

const TelvaAFSNode* LibraryManager::getTelvaAFSNode(const TelvaAFSNode*, const TclObject&) {
    return nullptr;
}

String LibraryManager::TELVA_VISUAL_UNIT_NAME_BY_UNIT_DIRECTORY(const String& name) {
    static const char kSuffix[] = ".schematics";
    // sizeof counts the closing zero byte, hence 12 - 1 = 11. "cpu.schematics" has 14 characters
    // and keeps the first 14 - 11 = 3, "cpu".
    const unsigned suffixLength = sizeof kSuffix - 1;
    if (name.isNull()) return name;
    unsigned length = name.length();
    // The length is tested first because a shorter name would make the comparison start before the
    // beginning of the string.
    if (length < suffixLength || std::strcmp(name.c_str() + length - suffixLength, kSuffix) != 0)
        return name;
    return String(name.c_str(), length - suffixLength);
}

void LibraryManager::dispatchToUserFriendlyChildren(const TelvaAFSNode* node,
                                                    TelvaAFSNodeVisitor& visitor) {
    if (node != nullptr) node->dispatchToUserFriendlyChildren(visitor);
}

void LibraryManager::dispatchToChildren(const TelvaAFSNode* node, TelvaAFSNodeVisitor& visitor) {
    if (node != nullptr) node->dispatchToChildren(visitor);
}

// ---- The find command ----------------------------------------------------------------------

namespace {

// The Tcl command telva_find. Its error message is the find command's text
// exactly (no line end added), which the wrapper of TclObject::createCommand
// would not give.
int telvaFindCommand(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (interp == nullptr) return TCL_ERROR;
    // The calling interpreter is the current one for the span of this command, and finalization is
    // held off for the same span. Both settings belong to the scope and so end on the error
    // returns too.
    _jyx_telva_utl::Local<Tcl_Interp*> calling(_jyx_telva_tcl::utl::currentInterp, interp);
    _jyx_telva_utl::Local<bool> noFinalization(
        _jyx_telva_object::Finalizer::getPreventFinalization(), true);
    // Tcl's C frames cannot be unwound: nothing leaves by an exception.
    try {
        // The command's own name in objv[0] is left out: "telva_find -tree /" has objc 3 and hands
        // on two words.
        TclObject words(objc - 1, objv + 1);
        TclObject result = LibraryManager::telva_find(words);
        // The search evaluates Tcl, which may leave a result in the interpreter. A null answer
        // therefore clears it instead of leaving it as it is.
        if (result.isNull())
            Tcl_ResetResult(interp);
        else
            Tcl_SetObjResult(interp, result.getTclObj());
        return TCL_OK;
    } catch (Exception* e) {
        // The first entry alone becomes the message, which suits telva_find because it packs all
        // its text into one entry. An exception without entries, or with a null one, gives an
        // empty message.
        String message = e->empty() ? String("") : e->front();
        Tcl_SetObjResult(interp, Tcl_NewStringObj(message.isNull() ? "" : message.c_str(), -1));
        return TCL_ERROR;
    } catch (...) {
        return TclObject::returnCurrentExceptionAsTclError();
    }
}

}  // namespace

void LibraryManager::createTclCommands() {
    // No manager is bound to the command. telva_find looks up the registered one on each call, so
    // the command keeps working when the manager is replaced and answers an empty result when
    // there is none.
    TclObject::createCommand("telva_find", telvaFindCommand, nullptr, nullptr);
}

TclObject LibraryManager::telva_find(const TclObject& words) {
    LibraryManager* manager = getLibraryManager();
    if (manager == nullptr) return TclObject();
    // Held for the command: the default parser is floating otherwise.
    _jyx_telva_object::ConstObjRef<afs::AFSSession> session(afs::getDefaultAFSSession(manager));
    StringBuffer out(80);
    FindTclCommand command(session, &out);
    TclObject result;
    try {
        result = command.doit(words);
    } catch (Exception* e) {
        // The lines already written and the lines of the error are joined in the one buffer and
        // thrown again as a single entry, since telvaFindCommand reports no more than the front
        // one.
        e->print(out);
        Exception::throwException(String(out.makeString()));
    }
    // When nothing was written the command's own result passes through untouched. Otherwise a
    // result that is not empty follows the text between line ends: the text "a\n" and the result
    // "b" give "a\n\nb\n".
    if (out.getLength() == 0) return result;
    StringBuffer text(80);
    text << out.makeString();
    if (!result.isNull() && *result.getString() != '\0') text << "\n" << result.getString() << "\n";
    return TclObject(text.makeString());
}

// ---- Commands and filters ------------------------------------------------------------------

TelvaAFSTclCommand::TelvaAFSTclCommand(const afs::AFSSession* parser,
                                       _jyx_telva_utl::OutputStream* out)
    : afs::AFSTclCommand(parser, out) {}

bool TelvaAFSTclCommand::isNodeTraversable(const afs::AFSNode*) { return true; }

void TelvaAFSTclCommand::usage() const {
    if (out != nullptr) afs::AFSTclCommand::usage();
}

// The kinds are checked before the paths and both before the base's rules, so with several
// mistakes in one command the message about a kind comes first.
void TelvaAFSTclCommand::checkValidity() {
    auto checkKinds = [this](const std::string& kinds) {
        String unknown = ChildFinder::findUnknownKind(kinds.c_str());
        if (!unknown.isNull())
            reportProblemAndThrowException(
                String(("Unknown kind " + _jyx_telva_utl::oneLine(unknown.c_str())).c_str()));
    };
    for (int i = 0; i < kinds.getElementCount(); ++i) {
        // As computeKey reads a -kind value: its first list word.
        TclObject value = kinds.getElement(i);
        int count = 0;
        Tcl_Obj** words = nullptr;
        // The null interpreter keeps Tcl from leaving an error message behind. A value that is no
        // list, or an empty one, is passed over here.
        if (Tcl_ListObjGetElements(nullptr, value.getTclObj(), &count, &words) == TCL_OK &&
            count > 0) {
            checkKinds(Tcl_GetString(words[0]));
        }
    }
    // The elements as the separator "/+" cuts them, each "(kind)name".
    for (int i = 0; i < paths.getElementCount(); ++i) {
        const std::string path = paths.getElement(i).getString("");
        size_t start = 0;
        // The bound is inclusive so that the last element is read and the loop then ends.
        // "lib1/(mbunit)cpu" has 16 characters: the first cut ends at 4, the second runs from 5 to
        // 16, and start becomes 17. Doubled slashes give empty elements, which hold no kind.
        while (start <= path.size()) {
            size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            std::string element = path.substr(start, end - start);
            size_t open = element.find_first_not_of(" \t\n\r\f\v");
            // A parenthesis opens a kind only as the first character that is not blank; in "cpu(1"
            // it belongs to the name.
            if (open != std::string::npos && element[open] == '(') {
                size_t close = element.find(')', open);
                if (close == std::string::npos) {
                    reportProblemAndThrowException(String(
                        ("Malformed path element " + _jyx_telva_utl::oneLine(element)).c_str()));
                }
                checkKinds(element.substr(open + 1, close - open - 1));
            }
            start = end + 1;
        }
    }
    afs::AFSTclCommand::checkValidity();
}

// The return value steers the search: false ends it, true asks for the next node. Only a node that
// was written is counted, so skipped nodes leave the count alone.
bool FindTclCommand::apply(const afs::AFSNode* node) {
    if (out == nullptr) return false;
    const auto* telva = dynamic_cast<const TelvaAFSNode*>(node);
    if (telva == nullptr) return true;
    // A name holding a line end or a backslash is written escaped: each
    // line is one node.
    String path = telva->getTelvaAFSNodePathString();
    *out << _jyx_telva_utl::oneLine(path.isNull() ? std::string() : path.c_str()).c_str() << "\n";
    ++count;
    return true;
}

void FindTclCommand::usage() const {
    // Noted even without an output stream, because postAction must know that help was asked for
    // whether or not the text could be written.
    usageWritten = true;
    TelvaAFSTclCommand::usage();
}

void FindTclCommand::postAction() {
    // Reached after a problem only by -help (a problem throws before): the
    // rule on missing paths still holds.
    if (usageWritten && paths.getElementCount() == 0 && !tree)
        reportProblemAndThrowException(String("Missing path(s)"));
}

AFSNameFilter::AFSNameFilter(afs::AFSNodeCollector* next, const TclObject& names)
    : ChildrenFinderWithWildcards(kAllKinds, String(""), next), names(names) {}

bool AFSNameFilter::check(const afs::AFSNode* node) {
    int count = names.getElementCount();
    if (count == 0) return true;
    for (int i = 0; i < count; ++i) {
        TclObject pattern = names.getElement(i);
        // The base tests against its inherited name, so each pattern is put there in turn before
        // the base is asked. The member thus changes with every call. The first match ends the
        // loop, which lets a node pass once even when several patterns fit it.
        name = String(pattern.isNull() ? "" : pattern.getString());
        if (ChildrenFinderWithWildcards::check(node)) return true;
    }
    return false;
}

bool AFSKindFilter::check(const afs::AFSNode* node) {
    const auto* telva = dynamic_cast<const TelvaAFSNode*>(node);
    // With the mask 6 (binary 110) a node whose key is 2 passes and one whose key is 1 does not. A
    // node from outside the library tree has no key and is refused whatever the mask is.
    return telva != nullptr && (telva->getNodeKey() & kindMask) != 0;
}

}  // namespace library_manager
}  // namespace _jyx_telva_v2
