// The root variable objects of a debugger session and the current stack (see
// GdbSession.h and VarObj.h).
#include "gdb/GdbSession.h"
#include "gdb/Interpreters.h"
#include "gdb/VarObj.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_gdb {

using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;

namespace {

TclObject textOrEmpty(const String& text) { return TclObject(text.isNull() ? "" : text.c_str()); }

// A list of one command word and one argument.
TclObject requestOf(const char* command, const TclObject& argument) {
    TclObject request;
    request.makeEmptyList();
    request << command << argument;
    return request;
}

}  // namespace

// ---- Sending and deleting ----------------------------------------------------------

TclObject GdbSession::getVarObjRequest(RootVarObj* root) {
    if (root == nullptr) return TclObject();
    TclObject request;
    request.makeEmptyList();
    request << textOrEmpty(root->getName()) << textOrEmpty(root->getExpression())
            << textOrEmpty(root->getFormat()) << textOrEmpty(root->getExtra());
    return request;
}

void GdbSession::sendVarObj(RootVarObj* root) {
    if (root == nullptr || !root->isRequestPending() || ipcBusy || !alive || !targetAlive) return;
    if (root->isForSmallHelp()) {
        TclObject command;
        command.makeEmptyList();
        command << "add_small_help_request" << getVarObjRequest(root);
        callSimulatorGuiCommand(command);
    } else {
        call_ex(requestOf(debugger::addVarObjRequest, getVarObjRequest(root)), true);
    }
    root->setRequestPending(false);
}

void GdbSession::sendPendingVarObjs() {
    // A copy: a send waits in a nested event loop, in which the list may
    // change.
    std::vector<ObjRef<RootVarObj>> roots(rootVarObjs);
    for (const auto& root : roots) {
        try {
            sendVarObj(root);
        } catch (Exception*) {
            // Stays pending; sent again at the next occasion.
        }
    }
}

void GdbSession::deleteOnDebugger(const TclObject& names) {
    if (ipcBusy) {
        // Sent by the IPC-idle callback, once requests are accepted again.
        int count = names.getElementCount();
        for (int i = 0; i < count; ++i) varObjsToDelete << names.getElement(i);
        return;
    }
    weak_call(requestOf(debugger::deleteVarObjs, names), true);
}

void GdbSession::flushVarObjDeletions() {
    if (varObjsToDelete.getElementCount() == 0) return;
    TclObject names = varObjsToDelete;
    varObjsToDelete = TclObject();
    varObjsToDelete.makeEmptyList();
    weak_call(requestOf(debugger::deleteVarObjs, names), true);
}

// ---- The list of roots ---------------------------------------------------------------

void GdbSession::addRootVarObj(RootVarObj* root) {
    if (root == nullptr) return;
    ObjRef<RootVarObj> held(root);
    rootVarObjs.push_back(held);
    try {
        sendVarObj(root);
    } catch (Exception* e) {
        // The text is kept apart: a listener's own Exception would free this
        // one.
        _jyx_telva_utl::StringBuffer text(80, true);
        bool first = true;
        for (const String& line : *e) {
            if (!first) text << "\n";
            text << line;
            first = false;
        }
        String message(text.makeString());
        if (!root->isForSmallHelp()) notify(GdbVarObjListChangedEvent());
        Exception::throwException(message);
    }
    if (!root->isForSmallHelp()) notify(GdbVarObjListChangedEvent());
}

void GdbSession::removeRootVarObj(RootVarObj* root) {
    if (root == nullptr) return;
    ObjRef<RootVarObj> held(root);
    if (!(root->isForSmallHelp() && busy)) {
        TclObject names;
        names.makeEmptyList();
        names << textOrEmpty(root->getName());
        deleteOnDebugger(names);
    }
    for (auto entry = rootVarObjs.begin(); entry != rootVarObjs.end();) {
        if (*entry == root) {
            entry = rootVarObjs.erase(entry);
        } else {
            ++entry;
        }
    }
    if (!root->isTemporary()) notify(GdbVarObjListChangedEvent());
}

void GdbSession::removeAllRootVarObjs(HowToRemove how) {
    std::vector<ObjRef<RootVarObj>> kept;
    TclObject names;
    names.makeEmptyList();
    for (const auto& root : rootVarObjs) {
        if (how == RemovePermanent && root->isTemporary()) {
            kept.push_back(root);
        } else {
            names << textOrEmpty(root->getName());
        }
    }
    // The removed roots are released only after the notification: they
    // hold this session.
    std::vector<ObjRef<RootVarObj>> removed;
    removed.swap(rootVarObjs);
    rootVarObjs = kept;
    deleteOnDebugger(names);
    notify(GdbVarObjListChangedEvent());
}

void GdbSession::getRootVarObjs(_jyx_telva_utl::OutIterator<RootVarObj*>& collector) {
    std::vector<ObjRef<RootVarObj>> roots(rootVarObjs);
    for (const auto& root : roots) collector.push(root);
}

RootVarObj* GdbSession::findRootVarObjEqualTo(RootVarObj* root) {
    if (root == nullptr) return nullptr;
    for (const auto& candidate : rootVarObjs) {
        if (candidate->equal(root)) return root;
    }
    return nullptr;
}

void GdbSession::invalidateVarObjs() {
    std::vector<ObjRef<RootVarObj>> roots(rootVarObjs);
    for (const auto& root : roots) root->invalidateTree();
}

void GdbSession::notifyVarObjListChanged() { notify(GdbVarObjListChangedEvent()); }

// ---- Saving and loading --------------------------------------------------------------

TclObject GdbSession::saveRootVarObjs() {
    TclObject saved;
    saved.makeEmptyList();
    for (const auto& root : rootVarObjs) saved << root->save();
    return saved;
}

void GdbSession::loadRootVarObjs(const TclObject& saved) {
    int count = saved.getElementCount();
    for (int i = 0; i < count; ++i) {
        ObjRef<RootVarObj> root(RootVarObj::restore(saved.getElement(i), this));
        if (root != nullptr && findRootVarObjEqualTo(root) != nullptr) continue;
        addRootVarObj(root);
    }
}

void GdbSession::storeData(const char* path) {
    if (path == nullptr || *path == '\0') return;
    try {
        saveRootVarObjs().writeWholeFile_ex(path);
    } catch (Exception*) {
        // Failures to write are not reported (the saved roots are a
        // convenience of the next session).
    }
}

void GdbSession::loadData(const char* path) {
    TclObject text;
    if (path == nullptr || !text.readFile(path)) return;
    // A text that is not a list loads nothing, like a missing file.
    TclObject saved(text.getString());
    int count = 0;
    if (Tcl_ListObjLength(TclObject::getInterpreter(), saved.getTclObj(), &count) != TCL_OK) return;
    loadRootVarObjs(saved);
}

// ---- The update callback -------------------------------------------------------------

TclObject GdbSession::updateVarObjs(const TclObject& updates) {
    bool updated = false;
    bool lastNotSmallHelp = false;
    int count = updates.getElementCount();
    for (int i = 0; i < count; ++i) {
        TclObject update = updates.getElement(i);
        TclObject nameElement = update.getElement(0);
        String name = nameElement.isNull() ? String() : String(nameElement.getString());
        ObjRef<RootVarObj> found;
        for (const auto& root : rootVarObjs) {
            if (root->getName() == name) {
                found = root;
                break;
            }
        }
        if (found == nullptr) continue;
        // Re-enters the root's listeners.
        found->updateTree(update.getElement(1));
        updated = true;
        lastNotSmallHelp = !found->isForSmallHelp();
    }
    sendPendingVarObjs();
    if (updated) {
        if (lastNotSmallHelp || count > 1) notify(GdbVarObjListChangedEvent());
        notify(GdbSmallHelpVarObjChangedEvent());
    }
    return TclObject();
}

// ---- The stack -----------------------------------------------------------------------

const GdbStack& GdbSession::getCurrentStack() const {
    if (alive) return currentStack;
    // One empty stack for every session that is not alive, kept for the
    // life of the process.
    static const GdbStack* empty = new GdbStack;
    return *empty;
}

}  // namespace _jyx_telva_gdb
