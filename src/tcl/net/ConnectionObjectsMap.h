// Routing of Tcl callbacks to the object that owns the connection they came
// through.
//
// A companion calls back into the program by having the connection library
// evaluate a Tcl command of the program (for example ::gdb::busy_callback).
// When several objects of one type each talk to a companion of their own
// (two simulations, each with its debugger), the same command must reach the
// object whose connection delivered the call. A ConnectionObjectsMap<T> keeps
// the live T objects that have a connection (weakly) and makes Tcl commands
// that find the object by Tcl connection name, the text of the library
// connection object, and run one member operation of it with the call's
// arguments.
//
// T provides `String getTclConnectionName()`, the text of its connection's
// library object (or whatever name its owner type defines). Owners add an
// object when it gets its connection and remove it when the connection
// closes; a dead object stays until a walk drops it and is never found.
//
// A command's caller may name the connection itself: when the first argument
// is "-overrideconnection" and the second a non-empty name, that name is used
// and the pair is taken off the arguments. Otherwise the library is asked
// which connection delivered the client call now running
// (::Net::Rpc::Rpc::getLastConnectionWhichReceivedClientCall). A call whose
// only argument is "-overrideconnection" names no connection: the option is
// then an ordinary argument and the library is asked.
//
// Failures, as the command's Tcl error:
//   client data null                        "Unable to find command wrapper"
//   no registered live object with the name "Unable to find Connection Object"
//   the library's query fails               the library's message
//   the member operation throws             the exception's lines
//
// Each call walks the whole map; there is no index by name. Main thread
// only; the commands run from the event loop, often inside the nested event
// loop of a call to the same companion.
#ifndef TCL_NET_CONNECTIONOBJECTSMAP_H
#define TCL_NET_CONNECTIONOBJECTSMAP_H

#include <tcl.h>

#include <cstring>

#include "object/Finalizer.h"
#include "object/WeakObjectList.h"
#include "tcl/TclObject.h"
#include "utl/Collector.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_tcl {
namespace net {

template <class T>
class ConnectionObjectsMap : public _jyx_telva_object::WeakObjectList<T> {
  public:
    // A member operation run by a command: given the list of the command's
    // arguments (after the command name and without an override pair), it
    // returns the command's result.
    typedef _jyx_telva_tcl::utl::TclObject (T::*Method)(const _jyx_telva_tcl::utl::TclObject&);

    // The client data of one command.
    struct WrapperClientData {
        ConnectionObjectsMap* map;  // not owned
        Method method;
        // Tcl's delete procedure of the command: frees the client data.
        static void cleanProc(void* clientData) {
            delete static_cast<WrapperClientData*>(clientData);
        }
    };

    // Looks for the object whose Tcl connection name is `name`; a later
    // match replaces an earlier one.
    class FindConnectionObject : public _jyx_telva_utl::OutIterator<T*> {
      public:
        explicit FindConnectionObject(const _jyx_telva_utl::String& name)
            : name(name), found(nullptr) {}
        ~FindConnectionObject() override {}
        void push(T* object) override {
            if (object->getTclConnectionName() == name) found = object;
        }

        _jyx_telva_utl::String name;
        T* found;
    };

    ~ConnectionObjectsMap() override {}

    // Creates the Tcl command `name` in the current interpreter, running
    // `method` on the object of the connection that delivered each call.
    // The command and its client data live until Tcl deletes the command.
    void createCommand(const _jyx_telva_utl::String& name, Method method) {
        WrapperClientData* data = new WrapperClientData{this, method};
        Tcl_Command token = _jyx_telva_tcl::utl::TclObject::createCommand(
            name.c_str(), &ConnectionObjectsMap::wrapper, data, &WrapperClientData::cleanProc);
        if (token == nullptr) delete data;
    }

    // The object registered under the Tcl connection name `name` (the last
    // one, when several report it); null when none.
    T* findObject(const _jyx_telva_utl::String& name) {
        FindConnectionObject finder(name);
        this->getElements(finder);
        return finder.found;
    }

    // The command procedure of the commands (see the top of this file).
    static int wrapper(void* clientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
        using _jyx_telva_tcl::utl::TclObject;
        if (interp == nullptr) return TCL_ERROR;
        _jyx_telva_utl::Local<Tcl_Interp*> calling(_jyx_telva_tcl::utl::currentInterp, interp);
        _jyx_telva_utl::Local<bool> noFinalization(
            _jyx_telva_object::Finalizer::getPreventFinalization(), true);
        Tcl_ResetResult(interp);
        int first = 1;
        _jyx_telva_utl::String name;
        if (objc >= 3 && strcmp(Tcl_GetString(objv[1]), "-overrideconnection") == 0) {
            name = Tcl_GetString(objv[2]);
            if (!name.isEmpty()) first = 3;
        }
        // Tcl's C frames cannot be unwound: no exception leaves this
        // function.
        try {
            if (name.isEmpty()) {
                TclObject query;
                query << "::Net::Rpc::Rpc::getLastConnectionWhichReceivedClientCall";
                name = query.eval_ex().getString();
            }
            auto* data = static_cast<WrapperClientData*>(clientData);
            if (data == nullptr) {
                return TclObject::returnTclError(TclObject("Unable to find command wrapper"));
            }
            T* object = data->map->findObject(name);
            if (object == nullptr) {
                return TclObject::returnTclError(TclObject("Unable to find Connection Object"));
            }
            TclObject arguments(objc - first, objv + first);
            return TclObject::normalReturn((object->*(data->method))(arguments));
        } catch (_jyx_telva_utl::Exception* e) {
            return TclObject::returnExceptionAsTclError(e);
        }
    }
};

}  // namespace net
}  // namespace _jyx_telva_tcl

#endif  // TCL_NET_CONNECTIONOBJECTSMAP_H
