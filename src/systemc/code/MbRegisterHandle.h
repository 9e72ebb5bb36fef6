// Register handles: a register object of the simulated program (a type
// whose bare template name is "11mb_register") shown as one leaf whose
// value is a bit field of a register word.
//
// MbRegisterHandle<B> is the node of a register reached through the handle
// class B, whose name, kind, key and code it keeps: FieldHandle (a data
// member), VariableHandle (a local of a call frame), ReturnValueHandle (a
// method's return value). Its access type is 39 (register field), set at
// construction over the type-based code; it never has children; its access
// creator is an MbRegisterAccessCreator over four members of the object,
// found by name on the register's path, in this order:
//
//   member          the creator keeps
//   "m_from"        its address expression
//   "m_word"        its address expression
//   "m_mask"        its whole typed path (the type chooses the word width)
//   "m_wordOffset"  its address expression
//
// A missing member (or no path) gives no creator: the register is listed
// but can be neither watched nor traced. Visitors meet every register in
// visitMbRegisterHandle (CodeHandleVisitor.h) through MbRegisterHandleBase,
// whose visitHandle lets them visit it as its base class instead.
//
// The creator's watch and trace read the field (access/RegisterWatch.h,
// access/trace/RegisterTrace.h) in the word type of "m_mask": 1, 2, 4 or 8
// bytes, signed or not. A mask of any other size, or without type, gives
// neither (and the value kind 0): no wider word is read into a narrower
// value. The design-node form is DesignNodeRegisterHandle.h; the
// stand-alone form, named by address and type alone, is
// MbRegisterStandAloneHandle below.
#ifndef SYSTEMC_CODE_MBREGISTERHANDLE_H
#define SYSTEMC_CODE_MBREGISTERHANDLE_H

#include <utility>

#include "access/AccessCreator.h"
#include "access/Accessible.h"
#include "afs/HandleVisitor.h"
#include "lambda/Lambda.h"
#include "systemc/code/CodeHandleVisitor.h"
#include "types/LambdaAndType.h"

namespace _jyx_telva_v2 {
namespace systemc {

using _jyx_telva_utl::String;

class MbRegisterAccessCreator : public AccessCreator {
  public:
    // Holds the four expressions strongly (each may be null).
    MbRegisterAccessCreator(const access::trace::TraceableWatchable* handle,
                            const lambda::Lambda* from, const lambda::Lambda* word,
                            const types::LambdaAndType* mask, const lambda::Lambda* wordOffset);
    ~MbRegisterAccessCreator() override;

    // True: the value is the field, not the object at the handle's path.
    bool isSpecialAccess() const override;
    // A new MbRegisterWatch<T> in `radix` (byte offset not yet computed),
    // or null when from, word or mask is missing or the mask's type has no
    // word type (file comment).
    access::watch::Watch* createWatch(char radix) const override;
    // A new MbRegisterTrace<T> of the bound handle, or null for the same
    // reasons or once the handle is gone.
    access::trace::Trace* createTrace() const override;

    const lambda::Lambda* getFrom() const { return from; }
    const lambda::Lambda* getWord() const { return word; }
    const types::LambdaAndType* getMask() const { return mask; }
    const lambda::Lambda* getWordOffset() const { return wordOffset; }

  private:
    // Whether from, word and mask (with its address expression) are there.
    bool complete() const;

    _jyx_telva_object::ConstObjRef<lambda::Lambda> from;
    _jyx_telva_object::ConstObjRef<lambda::Lambda> word;
    _jyx_telva_object::ConstObjRef<types::LambdaAndType> mask;
    _jyx_telva_object::ConstObjRef<lambda::Lambda> wordOffset;
};

class MbRegisterHandleBase {
  public:
    // The visit of the handle as its base class (B's dispatch).
    virtual void visitHandle(HandleVisitor& visitor) const = 0;
    // The source position of the register's declaration: the file, the
    // line stored through `line`; "" and 0 for the code-handle forms.
    virtual String getFileAndLine(unsigned long* line) const = 0;
    virtual ~MbRegisterHandleBase() noexcept(false);

    // Whether a type is a register type (bare template "11mb_register").
    static bool isRegisterType(const types::TypePointer& type);
    // The register creator over `path`'s four members (file comment), or
    // null when the path or a member is missing.
    static AccessCreator* createRegisterAccessCreator(
        const access::trace::TraceableWatchable* handle, const types::LambdaAndType* path);
};

template <class B>
class MbRegisterHandle : public B, public MbRegisterHandleBase {
  public:
    // The register at `path`: B's construction with `arguments` (which
    // carry the same path where B takes one), then access type 39.
    template <class... A>
    explicit MbRegisterHandle(const types::LambdaAndType* path, A&&... arguments)
        : _jyx_telva_v2::access::Accessible(path), B(std::forward<A>(arguments)...) {
        this->setAccessType(39);
    }

    // Nothing: the field value is the handle's own.
    void createAFSChildren() const override {}
    // The visitor's visitMbRegisterHandle; a visitor that is no code-handle
    // visitor visits the base class.
    void dispatch(HandleVisitor& visitor) const override {
        if (CodeHandleVisitor* code = dynamic_cast<CodeHandleVisitor*>(&visitor)) {
            code->visitMbRegisterHandle(this);
        } else {
            B::dispatch(visitor);
        }
    }
    void visitHandle(HandleVisitor& visitor) const override { B::dispatch(visitor); }
    String getFileAndLine(unsigned long* line) const override {
        if (line != nullptr) *line = 0;
        return String("");
    }
    AccessCreator* createAccessCreator() const override {
        return createRegisterAccessCreator(this, this->getAccessPath());
    }
};

}  // namespace systemc
}  // namespace _jyx_telva_v2

#endif  // SYSTEMC_CODE_MBREGISTERHANDLE_H
