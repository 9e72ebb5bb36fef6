// The presentation of a design row (HandleNodeObject.h): its icons, name,
// label and columns. Each question is answered by a visitor made on the
// stack for it (impl below); a visit operation a visitor does not override
// falls back to the handle's base kind (DesignHandleVisitor.h), so each
// visitor names only the kinds that differ from their base.
//
// Icons are names the script library draws (::UI::getimage): the base
// picture of the kind, then the marks "0breakpoint_small" or
// "0disabled_breakpoint", "1is_traced" and "1is_transaction_traced".
// Columns are node values: "Kind", "Type", "File", "Line" (an integer),
// "AlwaysFirst" and "Tooltip".
#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "access/ProcessWatchText.h"
#include "document/Document.h"
#include "document/tcl/StandardInterfaces.h"
#include "dynamic_tree/NodeIcons.h"
#include "gdb/GdbBreakpoint.h"
#include "simulation/Interfaces.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/ObjectAttributeHandle.h"
#include "systemc/PortHandle.h"
#include "systemc/ProcessHandle.h"
#include "systemc/code/AttributeHandle.h"
#include "systemc/code/CodeHandles.h"
#include "systemc/code/FifoHandles.h"
#include "systemc/code/FunctionCallHandle.h"
#include "systemc/code/FunctionHandles.h"
#include "systemc/code/MbRegisterHandle.h"
#include "systemc/code/StlSizeHandle.h"
#include "systemc/containers/StlElementHandles.h"
#include "systemc/containers/TlmFifoHandle.h"
#include "types/CppTypeName.h"
#include "types/TypesData.h"
#include "types/VariablePointer.h"
#include "ui/design/DesignHandleVisitor.h"
#include "ui/design/Folders.h"
#include "ui/design/HandleNodeObject.h"
#include "ui/design/HandleNodeObjectContext.h"
#include "utl/OutputStream.h"
#include "utl/StringBuffer.h"
#include "utl/StringUtilities.h"
#include "view_options/ViewOptionsManager.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::dynamic_tree::NodeIcons;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;
namespace sc = _jyx_telva_v2::systemc;

// ---- Icons ---------------------------------------------------------------------------------

namespace impl {

class GetHandleIcon : public DesignHandleVisitor {
  public:
    GetHandleIcon(Document* document, HandleNodeObject* row) : document(document), row(row) {}

    void visitModuleHandle(const sc::ModuleHandle*) override { add("module"); }
    void visitHierChannelHandle(const sc::HierChannelHandle* h) override {
        add(h->getDesignElement().getHierarchicalChannelSubKind() == 1 ? "sc_clock" : "hchannel");
    }
    void visitPortHandle(const sc::PortHandle* h) override {
        static const char* const names[] = {"in_port",   "out_port",   "inout_port",
                                            "sc_in_res", "sc_out_res", "sc_inout_res"};
        const uint32_t sub = h->getDesignElement().getPortSubKind();
        add(sub >= 1 && sub <= 6 ? names[sub - 1] : "undef_port");
    }
    void visitExportHandle(const sc::ExportHandle*) override { add("export"); }
    void visitTLMInitiatorSocketHandle(const sc::TLMInitiatorSocketHandle*) override {
        add("initiator_socket");
    }
    void visitTLMTargetSocketHandle(const sc::TLMTargetSocketHandle*) override {
        add("target_socket");
    }
    void visitPrimChannelHandle(const sc::PrimChannelHandle* h) override {
        switch (h->getDesignElement().getPrimitiveChannelSubKind()) {
            case 1:
                add("sc_signal");
                break;
            case 2:
            case 3:
                add("sc_sig_res");
                break;
            case 4:
                add("buffer");
                break;
            case 9:
                add("sc_clock");
                break;
            default:
                add("prim_channel");
                break;
        }
    }
    void visitOtherChannelHandle(const sc::OtherChannelHandle*) override { add("channel"); }
    void visitScInterfaceHandle(const sc::ScInterfaceHandle*) override { add("channel"); }
    void visitScEventHandle(const sc::ScEventHandle*) override { add("event"); }
    void visitScObjectAttributeHandle(const sc::ScObjectAttributeHandle*) override {
        add("data_member");
    }
    void visitOtherDesignNodeHandle(const sc::OtherDesignNodeHandle*) override { add("unknown"); }
    // A vector shows the picture of its elements.
    void visitScVectorHandle(const sc::ScVectorHandle* h) override {
        if (const sc::DesignNodeHandle* first = h->getElement(0))
            dispatch(first);
        else
            add("unknown");
    }
    void visitProcessHandle(const sc::ProcessHandle* h) override;

    void visitFunctionCallHandle(const sc::FunctionCallHandle*) override { add("method"); }
    void visitMethodHandle(const sc::MethodHandle* h) override {
        add(h->getMethodPointer().getMethodIterator().getMethodIconName());
    }
    void visitDerefHandle(const sc::DerefHandle*) override { add("pointer"); }
    void visitBaseClassHandle(const sc::BaseClassHandle*) override { add("class"); }
    void visitFieldHandle(const sc::FieldHandle*) override { add("data_member"); }
    void visitIndexHandle(const sc::IndexHandle*) override { add("data_member"); }
    void visitVariableHandle(const sc::VariableHandle*) override { add("data_member"); }
    void visitParameterHandle(const sc::ParameterHandle*) override { add("data_member"); }
    void visitGlobalVariableHandle(const sc::GlobalVariableHandle*) override { add("data_member"); }
    void visitStandAloneHandle(const sc::StandAloneHandle*) override { add("data_member"); }
    void visitMbRegisterHandle(const sc::MbRegisterHandleBase*) override { add("data_member"); }
    // A code attribute shows the picture of its own name when the script
    // library has one.
    void visitAttributeHandle(const sc::AttributeHandle* h) override {
        const String name = h->getSimpleVisibleName();
        TclObject script;
        script << "::UI::getimage" << name << 1;
        const TclObject answer = script.eval();
        if (!answer.isNull() && answer.getString()[0] != 0) {
            add(name);
        } else {
            add("data_member");
        }
    }

    NodeIcons icons;

  private:
    // A name the types database lacks (a method without icon) adds nothing.
    void add(const String& name) {
        if (!name.isNull()) icons.addOpenIcon(name.c_str()).addCloseIcon(name.c_str());
    }
    void add(const char* name) { icons.addOpenIcon(name).addCloseIcon(name); }

    Document* document;
    HandleNodeObject* row;
};

void GetHandleIcon::visitProcessHandle(const sc::ProcessHandle* h) {
    const bool method = h->isMethod();
    const bool clocked = !method && h->getDesignElement().getProcessType() == 2;
    const String visibleName = h->getVisibleName();
    String base("process");
    if (document != nullptr) {
        StringBuffer tooltip;
        tooltip << (method ? "Method " : clocked ? "CThread " : "Thread ") << visibleName;
        const String value = row->getWatchValueOrScheduleRequest(h);
        if (value.isNull()) {
            // No value yet: the plain picture.
        } else if (isActualCurrentProcess(document, visibleName)) {
            base = String("process_green");
            tooltip << " is active";
        } else {
            // The status of the process watch's text.
            bool ran = false, terminated = false, ranNow = false, scheduled = false;
            access::watch::decodeProcessStatus(value.c_str(), ran, terminated, ranNow, scheduled);
            const char* picture = "process";
            bool yellowRing = false;
            if (scheduled) {
                tooltip << " is scheduled to run on current delta cycle";
                if (!ran) tooltip << " (never run yet)";
                picture = !ran || method ? "process_yellow_bluering" : "process_yellow_redring";
            } else if (ran) {
                if (terminated) {
                    picture = "process_grey";
                    tooltip << " terminated";
                } else if (!method) {
                    picture = "process_red";
                    tooltip << " is waiting";
                }
                yellowRing = ranNow;
            } else {
                tooltip << " never run";
            }
            if (ran && ranNow) tooltip << " (has run on current delta cycle)";
            StringBuffer name;
            name << picture << (yellowRing ? "_yellowring" : "");
            base = name.makeString();
        }
        row->setNodeData("Tooltip", TclObject(tooltip.makeString()));
    }
    StringBuffer icon;
    icon << base << (method ? "_method" : clocked ? "_Cthread" : "_thread");
    add(icon.makeString());
}

}  // namespace impl

// ---- Breakpoint marks ----------------------------------------------------------------------

namespace impl {

class BreakpointExistance : public DesignHandleVisitor, public simulation::Interfaces {
  public:
    explicit BreakpointExistance(Document* document) : document(document) {}

    void visitProcessHandle(const sc::ProcessHandle* h) override { take(*h); }
    void visitScEventHandle(const sc::ScEventHandle* h) override { take(*h); }
    void visitPrimChannelHandle(const sc::PrimChannelHandle* h) override { take(*h); }
    // A method is marked when the function implementing it has a breakpoint
    // in the function-breakpoint list.
    void visitMethodHandle(const sc::MethodHandle* h) override {
        const String function = h->getMethodPointer().getMethodIterator().getMethodPhysicalName();
        TclObject list = getListFromModel(document, FunctionBreakpointList);
        TclObject record =
            _jyx_telva_gdb::GdbBreakpoint::findGdbBreakpointByFunctionName(list, function);
        if (record.isNull() || record.getElementCount() == 0) return;
        exists = true;
        enabled = record.getElement(6).getBoolean(false);
    }

    bool exists = false;
    bool enabled = false;

  private:
    void take(const sc::HandleWithBreakpoint& h) {
        const int32_t state = h.getBreakpointState();
        exists = state != 0;
        enabled = state == 1;
    }

    Document* document;
};

}  // namespace impl

// ---- Names and labels ------------------------------------------------------------------------

namespace impl {

class GetHandleName : public DesignHandleVisitor {
  public:
    void visitHandle(const sc::Handle* h) override { text = h->getVisibleName(); }
    void visitMethodHandle(const sc::MethodHandle* h) override {
        text = h->getMethodPointer().getMethodIterator().getMethodSignature();
    }
    // A binding is named by the object it stands for.
    void visitPlaceholderHandle(const sc::PlaceholderHandle* h) override {
        const sc::DesignNodeHandle* actual = h->getActual();
        text = actual != nullptr ? actual->getVisibleName() : h->getSimpleVisibleName();
    }

    String text;
};

class GetHandleLabel : public GetHandleName {
  public:
    GetHandleLabel(bool globalNames, Document* document)
        : globalNames(globalNames), document(document) {}

    // The name at the wanted length, then the bounds of an array type.
    void visitHandle(const sc::Handle* h) override {
        StringBuffer label;
        label << nameOf(h);
        unsigned long first = 0, last = 0;
        if (h->getTypePointer().getArrayTypeBounds(&first, &last))
            label << "[" << first << ":" << last << "]";
        text = label;
    }
    void visitMethodHandle(const sc::MethodHandle* h) override { text = nameOf(h); }
    // A vector with its indexes, as an array: "hits[0:2]".
    void visitScVectorHandle(const sc::ScVectorHandle* h) override {
        StringBuffer label;
        label << nameOf(h);
        if (h->getElementCount() > 0) label << "[0:" << (h->getElementCount() - 1) << "]";
        text = label;
    }
    void visitStlElementHandle(const sc::StlElementHandle* h) override {
        text = getLabelForHandleWithIndex(h, h->getElementIndex(), nameOf(h->getParentHandle()));
    }
    void visitIndexHandle(const sc::IndexHandle* h) override {
        text = getLabelForHandleWithIndex(h, h->getElementIndex(), nameOf(h->getParentHandle()));
    }
    void visitFifoElementHandle(const sc::FifoElementHandle* h) override {
        text = getLabelForHandleWithIndex(h, h->getElementIndex(), String("element"));
    }
    void visitTlmFifoElementHandle(const sc::TlmFifoElementHandle* h) override {
        text = getLabelForHandleWithIndex(h, h->getElementIndex(), String("element"));
    }

    // `name`, "[", the index, "]": the index in plain decimal, or in the
    // integer format of the array-index radix the view options give the
    // handle.
    String getLabelForHandleWithIndex(const sc::Handle* h, unsigned long index,
                                      const String& name) {
        char radix = 'u';
        if (view_options::ViewOptionsManager* options = viewOptionsOf(document))
            radix = options->getArrayIndexRadix(h->getVisibleName().c_str(),
                                                h->getTypeVisibleName().c_str());
        StringBuffer label;
        label << name << "[";
        if (radix == 'u' || radix == 'd') {
            label << index;
        } else {
            _jyx_telva_utl::FormattedOutputStream formatted(
                &label, _jyx_telva_utl::IntFormat::getIntFormatByRadix(radix));
            formatted << index;
        }
        label << "]";
        return label;
    }

  private:
    String nameOf(const sc::Handle* h) const {
        if (h == nullptr) return String();
        return globalNames ? h->getVisibleName() : h->getSimpleVisibleName();
    }

    bool globalNames;
    Document* document;
};

}  // namespace impl

// ---- Columns -------------------------------------------------------------------------------

namespace impl {

// The type whose typeid name is `mangled` as the debugger spells it
// ("sc_core::sc_signal<bool, (sc_core::sc_writer_policy)0>"); the name
// itself when it does not demangle, "" for none.
std::string spelledType(const String& mangled) {
    if (mangled.isNull() || mangled.isEmpty()) return "";
    int status = -1;
    char* text = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    const std::string spelled = status == 0 && text != nullptr ? text : mangled.c_str();
    std::free(text);
    return spelled;
}

// "TLM tracer between INITIATOR and TARGET": the sockets the tracer `h`
// stands between, by their SystemC paths (the socket pairs of its two
// sockets); "TLM tracer" alone when it is bound to nothing.
String tracerText(const sc::HierChannelHandle* h) {
    typedef _jyx_telva_v2::design::DesignElementPointer Element;
    struct Ends : _jyx_telva_v2::design::ElementCollector {
        bool collect(const Element& socket) override {
            struct Pairs : _jyx_telva_v2::design::ElementCollector {
                bool collect(const Element& pair) override {
                    const Element other = target ? pair.getTLMInitiatorSocketFromSocketPair()
                                                 : pair.getTLMTargetSocketFromSocketPair();
                    const String path = other.getDesignElementPath();
                    if (!path.isNull() && (found.isNull() || found.isEmpty())) found = path;
                    return true;
                }
                bool target = false;
                String found;
            } pairs;
            pairs.target = target;
            socket.getTLMSocketPairs(pairs);
            if (found.isNull()) found = pairs.found;
            return true;
        }
        bool target = false;
        String found;
    } initiator, targetSide;
    initiator.target = true;
    h->getDesignElement().getTLMTargetSockets(initiator);
    h->getDesignElement().getTLMInitiatorSockets(targetSide);
    StringBuffer text;
    text << "TLM tracer";
    if (!initiator.found.isNull() && !targetSide.found.isNull())
        text << " between " << initiator.found << " and " << targetSide.found;
    return text;
}

class SetHandleColumnData : public DesignHandleVisitor {
  public:
    // Walks the parts of a member path ("a^b^c") through the types they
    // lie in: `current` becomes the type of each part in turn (or, for a
    // part declared in a base class, that base class), `previous` the type
    // the last part was looked up in.
    class FindModuleMembersFileAndLineIterator : public _jyx_telva_utl::OutIterator<String> {
      public:
        explicit FindModuleMembersFileAndLineIterator(const types::TypePointer& start)
            : current(start) {}
        void push(String part) override {
            previous = current;
            current.update();
            if (current.isNull()) return;
            types::TypePointer::FieldIterator field = current.findOwnField(part.c_str());
            current = field.getCurrent() != nullptr ? field.getFieldTypePointer()
                                                    : findModuleMemberInBaseClasses(part, current);
        }
        types::TypePointer current;
        types::TypePointer previous;
    };

    explicit SetHandleColumnData(HandleNodeObject* row) : row(row) {}

    // Every kind the table does not name.
    void visitHandle(const sc::Handle* h) override {
        set("Kind", "unknown");
        GetHandleName name;
        name.dispatch(h);
        set("Type", name.text);
    }
    // A binding shows the columns of the object it stands for; without one,
    // none.
    void visitPlaceholderHandle(const sc::PlaceholderHandle* h) override {
        if (h->getActual() != nullptr) DesignHandleVisitor::visitPlaceholderHandle(h);
    }
    void visitModuleHandle(const sc::ModuleHandle* h) override;
    // A TLM tracer of the run-time says what it stands between.
    void visitHierChannelHandle(const sc::HierChannelHandle* h) override {
        setTypeTagAndPosition(h->getTypePointer());
        if (h->representAsTelvaTlmTracer() == nullptr) {
            set("Kind", "hier_channel");
            return;
        }
        set("Kind", "tlm_tracer");
        set("Tooltip", tracerText(h));
    }
    void visitScVectorHandle(const sc::ScVectorHandle* h) override { member(h, "sc_vector"); }
    // An object of a class that has no kind of its own (a library's, as a
    // payload event queue): an "object" of its type as the debugger spells
    // it, never its path.
    void visitOtherDesignNodeHandle(const sc::OtherDesignNodeHandle* h) override {
        member(h, "object");
    }
    void visitPortHandle(const sc::PortHandle* h) override { member(h, "port"); }
    void visitExportHandle(const sc::ExportHandle* h) override { member(h, "export"); }
    void visitTLMInitiatorSocketHandle(const sc::TLMInitiatorSocketHandle* h) override {
        member(h, "initiator_socket");
    }
    void visitTLMTargetSocketHandle(const sc::TLMTargetSocketHandle* h) override {
        member(h, "target_socket");
    }
    void visitPrimChannelHandle(const sc::PrimChannelHandle* h) override {
        member(h, h->getDesignElement().getPrimitiveChannelSubKind() == 11 ? "tlm_fifo_channel"
                                                                           : "prim_channel");
    }
    void visitOtherChannelHandle(const sc::OtherChannelHandle* h) override { member(h, "channel"); }
    void visitScInterfaceHandle(const sc::ScInterfaceHandle* h) override { member(h, "channel"); }
    void visitScEventHandle(const sc::ScEventHandle* h) override { member(h, "event"); }
    void visitScObjectAttributeHandle(const sc::ScObjectAttributeHandle* h) override {
        member(h, "attribute");
    }
    void visitProcessHandle(const sc::ProcessHandle* h) override;
    void visitGlobalVariableHandle(const sc::GlobalVariableHandle* h) override;
    void visitBaseClassHandle(const sc::BaseClassHandle* h) override {
        types::TypePointer type = h->getTypePointer();
        if (!type.isCompoundTypePointer()) return;
        set("Kind", "class");
        setTypeTagAndPosition(type);
    }
    void visitMethodHandle(const sc::MethodHandle* h) override;
    // A method's parameter has its type alone: a method that does not run
    // has no values of them.
    void visitParameterHandle(const sc::ParameterHandle* h) override {
        set("Kind", "parameter");
        setCppType(h->getTypePointer());
    }
    void visitIndexHandle(const sc::IndexHandle* h) override {
        set("Kind", "element");
        setCppType(h->getTypePointer());
    }
    void visitFieldHandle(const sc::FieldHandle*) override { set("Kind", "field"); }
    void visitDerefHandle(const sc::DerefHandle*) override { set("Kind", "pointer"); }
    void visitStlSizeHandle(const sc::StlSizeHandle*) override {
        set("Kind", "stl_size_field");
        set("AlwaysFirst", "1");
    }
    void visitMbRegisterHandle(const sc::MbRegisterHandleBase* h) override {
        set("Kind", "field");
        unsigned long line = 0;
        const String file = h->getFileAndLine(&line);
        setPosition(file, line);
    }
    void visitStandAloneHandle(const sc::StandAloneHandle*) override {}

    // The file (and through `line` the line) of the class that declares the
    // design node `h` as a member of its parent's class; null when none is
    // found.
    static String getModuleMemberFileAndLine(const sc::Handle* h, unsigned long* line);
    // The first base class of `type`, depth first, declaring a field `name`
    // itself that has a file: that file and line.
    static String getModuleMemberFileAndLineInBaseClasses(const String& name,
                                                          const types::TypePointer& type,
                                                          unsigned long* line);
    // The first base class of `type`, depth first, that declares a field
    // `name` or whose visible type name begins with it; a null type when
    // none.
    static types::TypePointer findModuleMemberInBaseClasses(const String& name,
                                                            const types::TypePointer& type);

  private:
    void set(const char* key, const TclObject& value) { row->setNodeData(key, value); }
    void set(const char* key, const char* value) { row->setNodeData(key, TclObject(value)); }
    void set(const char* key, const String& value) { row->setNodeData(key, TclObject(value)); }
    // "File" and "Line", when the file is a non-empty text.
    void setPosition(const String& file, unsigned long line) {
        if (file.isNull() || file.c_str()[0] == 0) return;
        set("File", file);
        set("Line", TclObject(line));
    }
    // "Type" the type as C++ declares it ("const Totals [2]").
    void setCppType(const types::TypePointer& type) {
        const std::string name = types::cppTypeName(type);
        set("Type", name.c_str());
    }
    // "Type" the tag and the type's position, for a compound type.
    void setTypeTagAndPosition(types::TypePointer type) {
        if (!type.isCompoundTypePointer()) return;
        set("Type", type.getCompoundTypeTag());
        unsigned long line = 0;
        const String file = type.getFileAndLine(&line);
        setPosition(file, line);
    }
    // A design node declared as a member of its parent's class; its type
    // as the debugger spells it.
    void member(const sc::DesignNodeHandle* h, const char* kind) {
        set("Kind", kind);
        const std::string type = spelledType(h->getDesignElement().getDesignElementTypename());
        if (!type.empty()) set("Type", type.c_str());
        unsigned long line = 0;
        const String file = getModuleMemberFileAndLine(h, &line);
        setPosition(file, line);
    }

    HandleNodeObject* row;
};

void SetHandleColumnData::visitModuleHandle(const sc::ModuleHandle* h) {
    set("Kind", "module");
    const String function = h->getDesignElement().getModuleCorrespondingFunctionName();
    if (!function.isNull()) {
        set("Type", function);
        if (types::TypesData* data = h->getTypesData()) {
            unsigned long line = 0;
            const String file = data->getFileAndLineByFunctionMangledName(function.c_str(), &line);
            setPosition(file, line);
        }
        return;
    }
    setTypeTagAndPosition(h->getTypePointer());
}

void SetHandleColumnData::visitProcessHandle(const sc::ProcessHandle* h) {
    set("Kind", "process");
    if (h->getSourceLine() == -1) return;
    // A spawned process shows its spawner's file without a line (-2).
    setPosition(h->getSourceFile(), h->getSourceLine() < 0 ? 0 : (unsigned long)h->getSourceLine());
}

void SetHandleColumnData::visitGlobalVariableHandle(const sc::GlobalVariableHandle* h) {
    set("Kind", "variable");
    const types::VariablePointer& variable = h->getVariablePointer();
    // Its type as C++ declares it ("Totals", "const Totals [2]").
    setCppType(variable.getVariableTypePointer());
    const String file = variable.getFileName();
    set("File", file.isNull() ? String("") : file);
    set("Line", TclObject((unsigned long)variable.getLine()));
}

void SetHandleColumnData::visitMethodHandle(const sc::MethodHandle* h) {
    set("Kind", "method_handle");
    types::TypePointer type = h->getTypePointer();
    if (!type.isCompoundTypePointer()) return;
    types::TypePointer::MethodIterator method = h->getMethodPointer().getMethodIterator();
    const String tag = type.getCompoundTypeTag();
    if (method.isMethodConstructor()) {
        set("Type", tag);
    } else if (method.isMethodDestructor()) {
        StringBuffer name;
        name << "~" << tag;
        set("Type", String(name));
    } else {
        set("Type", method.getMethodName());
    }
    if (types::TypesData* data = h->getTypesData()) {
        unsigned long line = 0;
        const String physical = method.getMethodPhysicalName();
        if (physical.isNull()) return;
        const String file = data->getFileAndLineByFunctionMangledName(physical.c_str(), &line);
        setPosition(file, line);
    }
}

String SetHandleColumnData::getModuleMemberFileAndLine(const sc::Handle* h, unsigned long* line) {
    *line = 0;
    const sc::Handle* parent = h->getParentHandle();
    if (parent == nullptr) return String();
    const types::TypePointer parentType = parent->getTypePointer();
    const auto* node = dynamic_cast<const sc::DesignNodeHandle*>(h);
    if (node == nullptr) return String();
    const auto& element = node->getDesignElement();
    const String structName = element.getDesignElementFieldStructName();
    if (!structName.isNull() && structName.c_str()[0] != 0) {
        types::TypePointer declaring(h->getTypesData(), structName);
        const String file = declaring.getFileAndLine(line);
        if (!file.isNull() && file.c_str()[0] != 0) return file;
        *line = 0;
    }
    String name = element.getDesignElementFieldName();
    if (name.isNull() || name.c_str()[0] == 0) name = element.getDesignElementInstanceName();
    if (name.isNull() || name.c_str()[0] == 0) return String();
    if (std::strchr(name.c_str(), '^') != nullptr) {
        FindModuleMembersFileAndLineIterator walk(parentType);
        const char* start = name.c_str();
        for (const char* p = start;; ++p) {
            if (*p == '^' || *p == 0) {
                walk.push(String(std::string(start, size_t(p - start)).c_str()));
                if (*p == 0) break;
                start = p + 1;
            }
        }
        walk.previous.update();
        if (walk.previous.isNull()) return String();
        return walk.previous.getFileAndLine(line);
    }
    if (parentType.findOwnField(name.c_str()).getCurrent() != nullptr)
        return parentType.getFileAndLine(line);
    return getModuleMemberFileAndLineInBaseClasses(name, parentType, line);
}

}  // namespace impl

namespace impl {

// How deep the base-class walks go: a damaged database whose classes derive
// from one another in a cycle ends there.
const int kMaxMemberBaseClassDepth = 64;

static String memberInBases(const String& name, const types::TypePointer& type, unsigned long* line,
                            int depth) {
    if (depth >= kMaxMemberBaseClassDepth) return String();
    for (types::TypePointer::BaseClassIterator base = type.getBaseClassIterator();
         base.getCurrent() != nullptr; ++base) {
        const types::TypePointer baseType = base.getBaseClassTypePointer();
        String file;
        if (baseType.findOwnField(name.c_str()).getCurrent() != nullptr) {
            file = baseType.getFileAndLine(line);
        } else {
            file = memberInBases(name, baseType, line, depth + 1);
        }
        if (!file.isNull() && file.c_str()[0] != 0) return file;
    }
    return String();
}

static types::TypePointer findInBases(const String& name, const types::TypePointer& type,
                                      int depth) {
    if (depth >= kMaxMemberBaseClassDepth) return types::TypePointer();
    for (types::TypePointer::BaseClassIterator base = type.getBaseClassIterator();
         base.getCurrent() != nullptr; ++base) {
        const types::TypePointer baseType = base.getBaseClassTypePointer();
        if (baseType.findOwnField(name.c_str()).getCurrent() != nullptr ||
            _jyx_telva_utl::StringUtilities::startsWith(baseType.getTypeVisibleName().c_str(),
                                                        name.c_str()))
            return baseType;
        types::TypePointer found = findInBases(name, baseType, depth + 1);
        found.update();
        if (!found.isNull()) return found;
    }
    return types::TypePointer();
}

String SetHandleColumnData::getModuleMemberFileAndLineInBaseClasses(const String& name,
                                                                    const types::TypePointer& type,
                                                                    unsigned long* line) {
    *line = 0;
    return memberInBases(name, type, line, 0);
}

types::TypePointer SetHandleColumnData::findModuleMemberInBaseClasses(
    const String& name, const types::TypePointer& type) {
    return findInBases(name, type, 0);
}

}  // namespace impl

// ---- The row's operations ------------------------------------------------------------------

NodeIcons HandleNodeObject::getIcon() {
    const sc::Handle* handle = getHandle();
    if (handle == nullptr) return NodeIcons("sc_main");
    Document* document = getDesignDocument();
    impl::GetHandleIcon base(document, this);
    base.dispatch(handle);
    NodeIcons icons = base.icons;
    impl::BreakpointExistance breakpoint(document);
    breakpoint.dispatch(handle);
    if (breakpoint.exists)
        icons += NodeIcons(breakpoint.enabled ? "0breakpoint_small" : "0disabled_breakpoint");
    const sc::Introspection* introspection = getIntrospection();
    if (document != nullptr && introspection != nullptr) {
        if (introspection->isHandleTraced(handle)) icons += NodeIcons("1is_traced");
        if (introspection->areBindingsMethodsTraced(handle))
            icons += NodeIcons("1is_transaction_traced");
    }
    return icons;
}

String HandleNodeObject::getName() {
    const sc::Handle* handle = getHandle();
    if (handle == nullptr) return String();
    impl::GetHandleName name;
    name.dispatch(handle);
    return name.text;
}

String HandleNodeObject::getLabelWithoutValue() {
    const sc::Handle* handle = getHandle();
    if (handle == nullptr) return String();
    // Global names under a row of simulation information, and under a
    // folder that asks for them (bindings).
    bool globalNames = false;
    NodeObject* parent = logicalParent;
    if (dynamic_cast<tree::ObjectWithSimulationInfo*>(parent) != nullptr) {
        globalNames = true;
    } else if (auto* folder = dynamic_cast<HandleFolderNodeObjectBase*>(parent)) {
        globalNames = folder->shouldHaveGlobalName();
    }
    impl::GetHandleLabel label(globalNames, getDesignDocument());
    label.dispatch(handle);
    return label.text;
}

String HandleNodeObject::getLabel() {
    const sc::Handle* handle = getHandle();
    if (handle == nullptr) return String();
    const String text = getLabelWithoutValue();
    Document* document = getDesignDocument();
    if (view_options::ViewOptionsManager* options = impl::viewOptionsOf(document))
        radix = options->getRadix(handle->getVisibleName().c_str(),
                                  handle->getTypeVisibleName().c_str());
    const String value = getWatchValueOrScheduleRequest(handle);
    if (!value.isNull() && value.c_str()[0] != 0) return addWatchValue(value, text);
    // Drawn without a value (the stop's values were let go and the new one
    // has not arrived): whatever value comes next is drawn, even the one
    // the row showed before, which the widget no longer shows.
    if (requestPlaced) readyResult = String();
    return text;
}

void HandleNodeObject::setColumnData() {
    const sc::Handle* handle = getHandle();
    if (handle == nullptr) return;
    impl::SetHandleColumnData columns(this);
    columns.dispatch(handle);
}

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2
