// Builds of a project as the program follows them.
//
// Compilation is the abstract build (a make run with its output window, say):
// it can be stopped, raised and closed, prints into its output, answers its
// status, and tells its listeners (held weakly) when its state changes. The
// program ships no concrete build; a build runner implements the eight
// operations, answers status code 0 or 1 while it runs and another code once
// it has finished, answers isClosed true once its output is closed, and
// delivers its events on the main thread.
//
// CompilationModel is the stable model a project or simulation document
// carries under CompilationModel::ID: it holds at most one compilation
// (strongly), forwards every operation to it, answers the defaults below
// while it holds none, and relays the held compilation's events to its own
// listeners, each event naming the model itself:
//
//   operation                  without a compilation
//   getID                      null
//   kill, raise, close         nothing
//   isClosed                   true
//   printText, setVisibleBufferName  nothing
//   getCompilationStatus       code 4 (no build), detail 0
//
// Attaching (setCompilationQuite) leaves the old compilation's listener list
// and registers on the new one once; setCompilation attaches and then
// notifies, even when the compilation was already held. An event from a
// compilation that reports itself closed first detaches it, so the listeners
// read the defaults. A listener that throws an Exception does not stop the
// others; dead listeners are dropped.
//
// Main thread only.
#ifndef PROJECT_COMPILATION_H
#define PROJECT_COMPILATION_H

#include <cstdint>

#include "object/InterfaceID.h"
#include "object/Object.h"
#include "object/WeakObjectList.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace compilation {

class Compilation;

struct CompilationEvent {
    Compilation* compilation;
};

// The state of a build: code 0 and 1 mean running, 4 means there is none;
// the detail word is the compilation's own.
struct CompilationStatus {
    int32_t code;
    uint32_t detail;
};

class CompilationListener : public _jyx_telva_object::DefaultObject {
  public:
    virtual void fire(const CompilationEvent&) {}
};

class Compilation : public _jyx_telva_object::Model<CompilationListener> {
  public:
    typedef _jyx_telva_utl::String String;

    virtual String getID() = 0;
    virtual void kill() = 0;
    virtual void raise() = 0;
    virtual void close() = 0;
    virtual bool isClosed() = 0;
    virtual void printText(const String& text) = 0;
    virtual CompilationStatus getCompilationStatus() const = 0;
    virtual void setVisibleBufferName(const String& name) = 0;

    // Whether a status means a running build (code 0 or 1).
    static bool isRunning(const CompilationStatus& status) {
        return status.code == 0 || status.code == 1;
    }
};

class CompilationModel : public Compilation, private CompilationListener {
  public:
    static _jyx_telva_object::ModelID<CompilationModel> ID;

    CompilationModel();
    ~CompilationModel() override;

    String getID() override;
    void kill() override;
    void raise() override;
    void close() override;
    bool isClosed() override;
    void printText(const String& text) override;
    CompilationStatus getCompilationStatus() const override;
    void setVisibleBufferName(const String& name) override;

    Compilation* getCompilation() const { return compilation; }
    // Attaches, then notifies the listeners.
    void setCompilation(Compilation* c);
    // Attaches without notifying (nothing when `c` is already held).
    void setCompilationQuite(Compilation* c);
    // An event of the held compilation (see the file comment).
    void fire(const CompilationEvent& event) override;

    // The model as the listener it registers on its compilation.
    CompilationListener* asListener() { return this; }

  private:
    void notify();

    _jyx_telva_object::ObjRef<Compilation> compilation;
};

}  // namespace compilation
}  // namespace _jyx_telva_v2

#endif  // PROJECT_COMPILATION_H
