// Commands written against a typed document or against the model object a
// document holds.
//
// Command (Command.h) takes a plain Document. Two adapters let a concrete
// command work on what it is really about:
//
//   TypedDocumentCommand<T>   T is a Document class (an analysis window, a
//                             plot); the document itself, cast to T
//   ObjectCommand<T>          T is a model class a document holds under its
//                             static model identifier T::ID (a simulation
//                             session, a project) and that knows its own
//                             document (T::getDocument(), null once gone);
//                             the document's model under T::ID, cast to T
//
// Each adds typed twins of the five operations of the enable rule and the
// action, taking a T* in place of the document:
//
//   run(T*)                  nothing
//   isEnabled(T*)            TypedDocumentCommand: isAlwaysEnabled(T*);
//                            ObjectCommand: the untyped isAlwaysEnabled of
//                            the object's own document (null object: of null)
//   printDisableReason(T*, out)   nothing
//   isAlwaysEnabled(T*)      true
//   setupListeners(T*, enabler)   nothing
//
// The untyped operations find the T and call the twin: `run` only when there
// is a T (else nothing), the other four with null when there is none (the
// document is null, of another class, holds no model under T::ID, or one of
// another class). So a typed enable rule must accept null. The object of an
// ObjectCommand is looked up anew at every call, never cached.
//
// Main thread only.
#ifndef DOCUMENT_TYPEDCOMMANDS_H
#define DOCUMENT_TYPEDCOMMANDS_H

#include "document/Command.h"
#include "document/Document.h"

namespace _jyx_telva_document {

template <class T>
class TypedDocumentCommand : public virtual Command {
  public:
    typedef T DocumentType;

    void run(Document* document) override {
        if (T* typed = dynamic_cast<T*>(document)) run(typed);
    }
    bool isEnabled(Document* document) override { return isEnabled(dynamic_cast<T*>(document)); }
    void printDisableReason(Document* document, _jyx_telva_utl::OutputStream& out) override {
        printDisableReason(dynamic_cast<T*>(document), out);
    }
    bool isAlwaysEnabled(Document* document) override {
        return isAlwaysEnabled(dynamic_cast<T*>(document));
    }
    void setupListeners(Document* document, EnableCommand* enabler) override {
        setupListeners(dynamic_cast<T*>(document), enabler);
    }

    virtual void run(T*) {}
    virtual bool isEnabled(T* document) { return isAlwaysEnabled(document); }
    virtual void printDisableReason(T*, _jyx_telva_utl::OutputStream&) {}
    virtual bool isAlwaysEnabled(T*) { return true; }
    virtual void setupListeners(T*, EnableCommand*) {}
};

template <class T>
class ObjectCommand : public virtual Command {
  public:
    typedef T ObjectType;

    // The document's model under T::ID as a T; null when there is none.
    static T* getObject(Document* document) {
        return document != nullptr ? document->getModel(T::ID) : nullptr;
    }

    void run(Document* document) override {
        if (T* object = getObject(document)) run(object);
    }
    bool isEnabled(Document* document) override { return isEnabled(getObject(document)); }
    void printDisableReason(Document* document, _jyx_telva_utl::OutputStream& out) override {
        printDisableReason(getObject(document), out);
    }
    bool isAlwaysEnabled(Document* document) override {
        return isAlwaysEnabled(getObject(document));
    }
    void setupListeners(Document* document, EnableCommand* enabler) override {
        setupListeners(getObject(document), enabler);
    }

    virtual void run(T*) {}
    virtual bool isEnabled(T* object) {
        Document* own = object != nullptr ? object->getDocument() : nullptr;
        return isAlwaysEnabled(own);
    }
    virtual void printDisableReason(T*, _jyx_telva_utl::OutputStream&) {}
    virtual bool isAlwaysEnabled(T*) { return true; }
    virtual void setupListeners(T*, EnableCommand*) {}
};

}  // namespace _jyx_telva_document

#endif  // DOCUMENT_TYPEDCOMMANDS_H
