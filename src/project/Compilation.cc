// The compilation model (see Compilation.h).
#include "project/Compilation.h"

namespace _jyx_telva_v2 {
namespace compilation {

// Stands in for a project's current build: calls are passed to the held compilation, and its
// events are sent on to the model's own listeners. Listeners can therefore stay registered here
// while compilations come and go. setCompilationQuite is the one place that swaps the held
// reference, keeping the model registered on exactly the compilation it holds.
_jyx_telva_object::ModelID<CompilationModel> CompilationModel::ID;

CompilationModel::CompilationModel() {}

CompilationModel::~CompilationModel() {
    Compilation* held = compilation;
    // The reference member is released only after this body, so the compilation is still alive
    // here.
    if (held != nullptr) held->removeListener(asListener());
}

CompilationModel::String CompilationModel::getID() {
    Compilation* held = compilation;
    return held != nullptr ? held->getID() : String();
}

void CompilationModel::kill() {
    if (Compilation* held = compilation) held->kill();
}

void CompilationModel::raise() {
    if (Compilation* held = compilation) held->raise();
}

void CompilationModel::close() {
    if (Compilation* held = compilation) held->close();
}

bool CompilationModel::isClosed() {
    Compilation* held = compilation;
    return held != nullptr ? held->isClosed() : true;
}

void CompilationModel::printText(const String& text) {
    if (Compilation* held = compilation) held->printText(text);
}

CompilationStatus CompilationModel::getCompilationStatus() const {
    Compilation* held = compilation;
    // Code 4 makes isRunning answer false.
    return held != nullptr ? held->getCompilationStatus() : CompilationStatus{4, 0};
}

void CompilationModel::setVisibleBufferName(const String& name) {
    if (Compilation* held = compilation) held->setVisibleBufferName(name);
}

void CompilationModel::setCompilationQuite(Compilation* c) {
    Compilation* held = compilation;
    // Without this return, attaching the same compilation again would needlessly leave and rejoin
    // its listener list.
    if (c == held) return;
    // Leaving the old compilation's list drops its dead entries on the way.
    if (held != nullptr) held->removeListener(asListener());
    // Assigning may release the last reference to the old compilation, so the model must have left
    // its list before this line.
    compilation = c;
    if (c != nullptr) c->addListener(asListener());
}

void CompilationModel::setCompilation(Compilation* c) {
    setCompilationQuite(c);
    notify();
}

void CompilationModel::fire(const CompilationEvent&) {
    Compilation* held = compilation;
    // Detaching comes before notify, so listeners that query the model during the event already
    // see no build.
    if (held != nullptr && held->isClosed()) setCompilationQuite(nullptr);
    notify();
}

void CompilationModel::notify() {
    CompilationEvent event{this};
    notifyListeners(event);
}

}  // namespace compilation
}  // namespace _jyx_telva_v2
