// The client-side handle of one wave window of the waveform viewer.
//
// A WaveObject holds nothing but the wave's name (copies share it; two
// objects of one name address the same window) and turns each operation
// into one object call of "COM/owz/wfe/RemoteInterface$Wave" on the target
// the viewer finds by name (grammar in WaveMessages.h):
//
//   {ocall {scall COM/owz/wfe/RemoteInterface getWave
//           (Ljava/lang/String;)LCOM/owz/wfe/RemoteInterface$Wave; NAME}
//          COM/owz/wfe/RemoteInterface$Wave METHOD DESCRIPTOR ARGUMENT...}
//
// NAME is the name as a text expression ("null" for the null name).
//
//   operation                   method                     descriptor
//   clear                       clear                      ()V
//   runCommand(text)            run_command                (Ljava/lang/String;)V
//   setRuntime(unsigned 64)     set_runtime                (J)V   signed reading
//   hide, show, save            hide, show, save           ()V
//   doZoom(first, second)       do_zoom                    (JJ)V
//   refresh, resort             refresh, resort            ()V
//   reacquire(signals)          reacquire                  ([LCOM/owz/wfe/sim/SignalDescription;)V
//   acquire(signals)            acquire                    ([LCOM/owz/wfe/sim/SignalDescription;)V
//   REVIEW_THIS_FUNCTION_save   REVIEW_THIS_FUNCTION_save  (Ljava/lang/String;)V
//   REVIEW_THIS_FUNCTION_load   REVIEW_THIS_FUNCTION_load  (Ljava/lang/String;)V
//   enableDatabase              enableDatabase             ()V
//
// The signal arrays are the caller's "array" expressions of "new"
// expressions of "COM/owz/wfe/sim/SignalDescription", passed through as
// they are. Every operation obtains the connection with
// WaveConnection::get(false), so it starts the viewer when none runs (a
// nested event loop), and uses the throwing call: a failure (no viewer
// within the wait, or the viewer's error, for a name it does not know)
// raises the connection layer's Exception; the object is unchanged. The
// answer is dropped. Main thread only.
#ifndef COMPANIONS_WAVE_WAVEOBJECT_H
#define COMPANIONS_WAVE_WAVEOBJECT_H

#include <cstdint>

#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_wave {

class WaveObject {
  public:
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    typedef _jyx_telva_utl::String String;

    explicit WaveObject(const String& name) : name(name) {}

    const String& getName() const { return name; }

    void clear();
    void runCommand(const String& command);
    void setRuntime(uint64_t runtime);
    void hide();
    void show();
    void save();
    void doZoom(int64_t first, int64_t second);
    void refresh();
    void resort();
    void reacquire(const TclObject& signals);
    void acquire(const TclObject& signals);
    void REVIEW_THIS_FUNCTION_save(const String& path);
    void REVIEW_THIS_FUNCTION_load(const String& path);
    void enableDatabase();

    // The target expression that finds this wave in the viewer.
    TclObject getTarget() const;

  private:
    // Sends one object call of the wave class with `arguments`.
    void send(const char* method, const char* descriptor,
              std::initializer_list<TclObject> arguments) const;

    String name;
};

}  // namespace _jyx_telva_wave

#endif  // COMPANIONS_WAVE_WAVEOBJECT_H
