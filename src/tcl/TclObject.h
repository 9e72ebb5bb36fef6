// The Tcl value wrapper: the one handle through which the program holds,
// builds, reads, converts and evaluates Tcl values.
//
// A TclObject is one pointer to a Tcl_Obj, or null ("no value": a failed
// evaluation, a missing variable, an unset handle; distinct from the empty
// text, though getString() gives "" for it and isEmpty() is true for both).
// A non-null handle owns one Tcl reference of its object. Copies share the
// object; every change of the held pointer goes through changeObj, which
// takes the new reference before it drops the old one.
//
// Values are never changed behind another holder's back: every in-place
// `set` and every list change first replaces a shared object (reference
// count of 2 or more) by a private duplicate. Reads may still shimmer a
// shared object's internal representation, as Tcl itself does.
//
// The operations are spread over several sources by topic:
//   TclObject.cc              handle, construction, set, typed getters
//   TclObjectTypes.cc         the "wideInt" and "ldouble" object types, the
//                             number parsers and the comparisons
//   TclObjectList.cc          list reading and changing
//   TclObjectEval.cc          the current interpreter, evaluation, variables,
//                             environment, results and registered commands
//   TclObjectKeyedList.cc     keyed lists, pair lists, options, configurations
//   TclObjectListAlgorithms.cc  sorting, uniqueness, searching, ranges
//   TclObjectMath.cc          numbers, arithmetic and the MATH_ commands
//   TclObjectText.cc          line-by-line parsing, the Lisp form and whole
//                             files
// TclList (a value that is always a list), the iterators and the hash
// containers keyed by Tcl values are in tcl/TclList.h.
//
// Tcl 8.6 on a 64-bit host: "int" objects hold a long (64 bits); there is no
// registered "wideInt" type, so the program registers its own and Tcl's
// commands read such values through their text (they shimmer them to "int").
// Booleans are "int" objects holding 0 or 1.
//
// Nothing here may run before the Tcl stubs table is set up (Tcl_InitStubs):
// TclObjects are never made by static initializers.
//
// Threads: Tcl objects and interpreters belong to the main thread. Nothing
// here is locked; the cached type pointers and the current interpreter are
// process-wide.
//
// Every Tcl evaluation started from here may re-enter the program through
// the commands it registered (see createCommand).
#ifndef TCL_TCLOBJECT_H
#define TCL_TCLOBJECT_H

#include <tcl.h>

#include <functional>
#include <initializer_list>

#include "utl/HashMap.h"
#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_utl {
class Exception;
class InputStream;
class OutputStream;
class StringBuffer;
}  // namespace _jyx_telva_utl

namespace _jyx_telva_tcl {

// Tcl_SetResult with the text copied (TCL_VOLATILE) or kept by pointer
// (TCL_STATIC: the text must outlive the result).
void setTclResultVolatile(Tcl_Interp* interp, const char* text);
void setTclResultStatic(Tcl_Interp* interp, const char* text);

namespace utl {

// The current interpreter: a dynamically scoped setting that every Tcl call
// of the program uses. Null by default; TclObject::initInterpreter keeps one
// default binding, and every command procedure of the program binds the
// calling interpreter for the duration of the call.
extern _jyx_telva_utl::LocalVariable<Tcl_Interp*> currentInterp;
// Set on a thread that works aside of the interpreters' (the reader of
// descriptions, createvp/CreateVP.h): its Tcl calls get no interpreter, as
// each interpreter is bound to the thread that made it and currentInterp
// is the main thread's.
extern thread_local bool noInterpreterOnThisThread;

// A Lisp symbol. As a Tcl value it is the text ":S " followed by the name;
// getLispForm writes such a text as the bare name.
struct LispSymbol {
    explicit LispSymbol(const _jyx_telva_utl::String& name) : name(name) {}
    _jyx_telva_utl::String name;
};

class TclObject {
  public:
    // ---- Handle, construction and assignment ------------------------------

    // The null handle.
    TclObject() : obj(nullptr) {}
    // Shares `o` (takes one reference); null stays null.
    TclObject(Tcl_Obj* o);
    // Shares the other handle's object.
    TclObject(const TclObject& other);
    // A boolean (in Tcl 8.6 an "int" object holding 0 or 1).
    TclObject(bool v);
    // A one-character string; the empty string for NUL.
    TclObject(char c);
    TclObject(int v);
    // A Tcl int holding the same 32 bits: values above 2147483647 read back
    // negative through getInteger.
    TclObject(unsigned int v);
    TclObject(long v);
    // A Tcl long holding the same bits.
    TclObject(unsigned long v);
    // A new "wideInt" object (the program's own type on this platform).
    TclObject(long long v);
    // A string: the unsigned decimal text of the value.
    TclObject(unsigned long long v);
    TclObject(double v);
    // A new "ldouble" object.
    TclObject(long double v);
    // A string; a null pointer gives the empty string.
    TclObject(const char* s);
    TclObject(char* s) : TclObject(static_cast<const char*>(s)) {}
    // A string of the text; the null String gives the empty string.
    TclObject(const _jyx_telva_utl::String& s);
    // A string of `length` bytes from `data` (a negative length takes the
    // text up to its NUL).
    TclObject(const void* data, int length);
    // A byte array of the block's bytes (empty for the null block).
    TclObject(const _jyx_telva_utl::ByteBlock& block);
    // The text ":S " followed by the symbol's name.
    TclObject(const LispSymbol& symbol);
    // A list of `n` elements (shared); a negative n gives the empty list.
    TclObject(int n, Tcl_Obj* const* elements);
    // Any other pointer would silently become a boolean.
    template <class T>
    TclObject(T*) = delete;

    // Drops the reference (Tcl frees the object when it was the last one).
    ~TclObject() { changeObj(nullptr); }

    // Shares the other handle's object.
    TclObject& operator=(const TclObject& other) {
        changeObj(other.obj);
        return *this;
    }

    // The one way the held pointer changes: nothing when `o` is already
    // held; otherwise `o` gains a reference first, then the old object loses
    // its reference, then `o` is stored.
    void changeObj(Tcl_Obj* o);

    // The held object (no reference is transferred); null for no value.
    Tcl_Obj* getTclObj() const { return obj; }
    bool isNull() const { return obj == nullptr; }

    // Replaces a shared object (reference count of 2 or more) by a duplicate
    // that only this handle holds. Nothing for null or an unshared object.
    void makeNotShared();

    // In-place changes: a null handle gets a new object; a shared object is
    // duplicated first, so other holders never see the change.
    TclObject& set(bool v);
    TclObject& set(char c);
    TclObject& set(int v);
    TclObject& set(unsigned int v);
    TclObject& set(long v);
    TclObject& set(unsigned long v);
    // Always replaces the held object by a new "wideInt" object.
    TclObject& set(long long v);
    TclObject& set(unsigned long long v);
    TclObject& set(double v);
    // Always replaces the held object by a new "ldouble" object.
    TclObject& set(long double v);
    // Null as the empty string.
    TclObject& set(const char* s);
    // `length` bytes of `data` (negative: up to the NUL); null as empty.
    TclObject& set(const void* data, int length);
    TclObject& set(const _jyx_telva_utl::ByteBlock& block);
    template <class T>
    TclObject& set(T*) = delete;

    // ---- Reading (never changes the value; may shimmer it) ----------------

    // The text (owned by the Tcl object, valid while it is held and not
    // changed); "" for null.
    const char* getString() const;
    // The text, or `defaultValue` for null.
    const char* getString(const char* defaultValue) const;
    // The text and its length in bytes; null (length untouched) for null.
    const char* getBinaryData(int* length) const;
    // A copy of the byte-array form; the null block for null or no bytes.
    _jyx_telva_utl::ByteBlock getByteBlock() const;
    // True for null and for the empty text.
    bool isEmpty() const;

    // Typed getters. The form with a default returns it for null or a value
    // that does not parse, leaving no message in any interpreter. The _ex
    // form throws an Exception: "Null object" for null, otherwise the
    // message the parser left as the current interpreter's result.
    int getInteger(int defaultValue) const;
    int getInteger_ex() const;
    long getLong(long defaultValue) const;
    long getLong_ex() const;
    // Parsed exactly as a signed long, returned as unsigned.
    unsigned long getULong(unsigned long defaultValue) const;
    unsigned long getULong_ex() const;
    long long getLongLong(long long defaultValue) const;
    long long getLongLong_ex() const;
    unsigned long long getULongLong(unsigned long long defaultValue) const;
    unsigned long long getULongLong_ex() const;
    double getDouble(double defaultValue) const;
    double getDouble_ex() const;
    long double getLDouble(long double defaultValue) const;
    long double getLDouble_ex() const;
    bool getBoolean(bool defaultValue) const;
    bool getBoolean_ex() const;
    // 1 or 0; -1 for null or a value that is not a boolean.
    int getBooleanIfPossible() const;

    // Text equality (areValuesEqual); the equality of the hash containers.
    bool operator==(const TclObject& other) const { return areValuesEqual(obj, other.obj); }
    bool operator!=(const TclObject& other) const { return !areValuesEqual(obj, other.obj); }

    // ---- Object types and raw-object helpers (TclObjectTypes.cc) ----------

    // Tcl's types, looked up by name and cached.
    static const Tcl_ObjType* getIntegerType();  // "int"
    static const Tcl_ObjType* getBooleanType();  // "boolean"
    static const Tcl_ObjType* getDoubleType();   // "double"
    static const Tcl_ObjType* getListType();     // "list"
    // "wideInt": Tcl's own when it has one, else the program's, registered
    // at first use.
    static const Tcl_ObjType* getWideIntType();
    // "ldouble": looked up by name, registered by the program when missing.
    static const Tcl_ObjType* getLDoubleType();
    // Whether Tcl itself has a "wideInt" type; decided once, before the
    // program registers its own.
    static bool hasNativeWideIntType();

    // New objects of the two types (reference count 0, no text yet).
    static Tcl_Obj* _NewWideIntObj(long long v);
    static Tcl_Obj* _NewLDoubleObj(long double v);
    // Overwrite the value of an object already of that type (and drop its
    // text, which is regenerated on demand).
    static void _SetWideIntToWideIntObj(Tcl_Obj* o, long long v);
    static void _SetLDoubleToLDoubleObj(Tcl_Obj* o, long double v);

    // Whether the object's current type is "ldouble", "double", "wideInt",
    // "int" or "boolean"; false for null or an untyped object.
    static bool isNumeric(Tcl_Obj* o);
    // "ldouble" or "double".
    static bool isFloatingPoint(Tcl_Obj* o);
    // 0 for the same pointer (two nulls included); null sorts first;
    // otherwise strcmp of the texts. No numeric comparison.
    static int compareValues(Tcl_Obj* a, Tcl_Obj* b);
    // Same pointer, or both present with equal texts.
    static bool areValuesEqual(Tcl_Obj* a, Tcl_Obj* b);

    // Parsers: a numeric object is read from its internal representation
    // (its type never changes); any other is parsed from its text (int,
    // long, double and boolean by Tcl, which may convert the object's type).
    // `out` may be null. TCL_OK or TCL_ERROR; on error the message is left
    // in `interp` when it is not null.
    static int _GetIntFromObj(Tcl_Interp* interp, Tcl_Obj* o, int* out);
    static int _GetLongFromObj(Tcl_Interp* interp, Tcl_Obj* o, long* out);
    // strtoll with base 0, then the unsigned parser for what it refuses, so
    // 2^63 to 2^64-1 come back as the same 64 bits.
    static int _GetWideIntFromObj(Tcl_Interp* interp, Tcl_Obj* o, long long* out);
    // strtoull with base 0: "integer value too large to represent", or
    // "expected integer but got <text>".
    static int _GetWideUIntFromObj(Tcl_Interp* interp, Tcl_Obj* o, unsigned long long* out);
    static int _GetDoubleFromObj(Tcl_Interp* interp, Tcl_Obj* o, double* out);
    // strtold: "ldouble value too large to represent", or "expected ldouble
    // but got <text>".
    static int _GetLDoubleFromObj(Tcl_Interp* interp, Tcl_Obj* o, long double* out);
    static int _GetBooleanFromObj(Tcl_Interp* interp, Tcl_Obj* o, int* out);

    // The numeric conversions on raw objects. Each yields 0 for a type
    // outside its group: Integral = "int", "wideInt", "boolean";
    // FloatingPoint = "double", "ldouble"; Numeric = all five; the last four
    // read their one type only. Floating values are truncated toward zero
    // and saturate at the bounds of the target.
    static int _GetBooleanFromIntegralObj(Tcl_Obj* o);
    static int _GetIntFromIntegralObj(Tcl_Obj* o);
    static long _GetLongFromIntegralObj(Tcl_Obj* o);
    static long long _GetWideIntFromIntegralObj(Tcl_Obj* o);
    static double _GetDoubleFromIntegralObj(Tcl_Obj* o);
    static int _GetBooleanFromFloatingPointObj(Tcl_Obj* o);
    static int _GetIntFromFloatingPointObj(Tcl_Obj* o);
    static long _GetLongFromFloatingPointObj(Tcl_Obj* o);
    static long long _GetWideIntFromFloatingPointObj(Tcl_Obj* o);
    static unsigned long long _GetWideUIntFromFloatingPointObj(Tcl_Obj* o);
    static double _GetDoubleFromFloatingPointObj(Tcl_Obj* o);
    static long long _GetWideIntFromNumericObj(Tcl_Obj* o);
    static unsigned long long _GetWideUIntFromNumericObj(Tcl_Obj* o);
    static long long _GetWideIntFromWideIntObj(Tcl_Obj* o);
    static long _GetLongFromIntegerObj(Tcl_Obj* o);
    static double _GetDoubleFromDoubleObj(Tcl_Obj* o);
    static long double _GetLDoubleFromLDoubleObj(Tcl_Obj* o);

    // ---- Lists (TclObjectList.cc) -----------------------------------------
    // Every list call passes the current interpreter to Tcl, so a value that
    // is not a well-formed list leaves Tcl's list error as its result.

    // The element count; 0 for null and for a value that is not a list.
    int getElementCount() const;
    // Whether the object's type already is "list" (nothing is converted).
    bool isList() const;
    // The element at `index` (shared with the list); null for a null list,
    // an index out of range or a value that is not a list.
    TclObject getElement(int index) const;
    // The element at count - 1 - k; null when k is not below the count.
    TclObject getElementFromEnd(unsigned k) const;
    // The index of the first element whose text equals the value's; -1.
    int findElement(const TclObject& value) const;
    bool hasElement(const TclObject& value) const { return findElement(value) >= 0; }

    // Appends one element (unsharing the list first) and returns this handle.
    // unsigned int and unsigned long append a "wideInt" of the zero-extended
    // value; unsigned long long appends its decimal text; null pointers and
    // null handles append an empty element.
    TclObject& operator<<(const TclObject& element);
    TclObject& operator<<(Tcl_Obj* element);
    TclObject& operator<<(bool v);
    TclObject& operator<<(char c);
    TclObject& operator<<(int v);
    TclObject& operator<<(unsigned int v);
    TclObject& operator<<(long v);
    TclObject& operator<<(unsigned long v);
    TclObject& operator<<(long long v);
    TclObject& operator<<(unsigned long long v);
    TclObject& operator<<(double v);
    TclObject& operator<<(long double v);
    TclObject& operator<<(const char* s);
    TclObject& operator<<(char* s) { return *this << static_cast<const char*>(s); }
    TclObject& operator<<(const _jyx_telva_utl::String& s);
    TclObject& operator<<(const _jyx_telva_utl::ByteBlock& block);
    TclObject& operator<<(const LispSymbol& symbol);
    template <class T>
    TclObject& operator<<(T*) = delete;

    // Appends the object itself; null appends an empty element.
    TclObject& appendObj(Tcl_Obj* element);
    // Inserts one element before `position`, clamped into 0..count; a null
    // object inserts an empty element. Unsigned values insert Tcl ints/longs
    // of the same bits.
    TclObject& insert(int position, const TclObject& element);
    TclObject& insert(int position, Tcl_Obj* element);
    TclObject& insert(int position, bool v);
    TclObject& insert(int position, char c);
    TclObject& insert(int position, int v);
    TclObject& insert(int position, unsigned int v);
    TclObject& insert(int position, long v);
    TclObject& insert(int position, unsigned long v);
    TclObject& insert(int position, long long v);
    TclObject& insert(int position, unsigned long long v);
    TclObject& insert(int position, const char* s);
    TclObject& insert(int position, const _jyx_telva_utl::ByteBlock& block);
    template <class T>
    TclObject& insert(int, T*) = delete;

    // Tcl_ListObjReplace of `count` elements at `first` by `n` objects.
    // Negative first, count and n are 0; count is cut at the end of the
    // list; a null handle first becomes an empty list.
    TclObject& replaceObjects(int first, int count, int n, Tcl_Obj* const* objects);
    // A negative index does nothing; a null value deletes the element.
    TclObject& replaceElement(int index, const TclObject& value);
    // Removes `count` elements from `first`; nothing unless count > 0 and
    // first >= 0.
    TclObject& deleteElements(int first, int count);
    // Replaces `count` elements at `first` by `n` elements of `source` from
    // `from` (negative from and n are 0; n is cut at the source's end). A
    // null source does nothing; a source that is not a list throws an
    // Exception with the interpreter's message.
    TclObject& replaceElements(int first, int count, const TclObject& source, int from, int n);
    // Makes the value an unshared list. A value that cannot be a list is
    // reported (when reporting is on, see eval) and wrapped into a
    // one-element list. Never leaves a shared object to be changed.
    void makeNotSharedList();
    // Replaces the value by a new empty list.
    void makeEmptyList();
    // A new list of `words`, each one element (empty: an empty list).
    static TclObject listOf(std::initializer_list<TclObject> words);
    // A value with no elements becomes an empty list; others stay.
    void convertToList();
    // A new list object (reference count 0, of the list type even when
    // empty) of `n` elements; none for a negative n.
    static Tcl_Obj* newListObj(int n, Tcl_Obj* const* elements);

    // ---- Evaluation, variables, commands (TclObjectEval.cc) ---------------

    // The current interpreter (may be null).
    static Tcl_Interp* getInterpreter() {
        return noInterpreterOnThisThread ? nullptr : currentInterp.get();
    }
    // Makes `interp` the default binding of the current interpreter (the
    // previous default binding is dropped; null when the interpreter goes
    // away) and installs setenv/unsetenv below as the process-environment
    // hooks of Env. Nothing when `interp` is already the default.
    static void initInterpreter(Tcl_Interp* interp);

    // Evaluates the value as one command word list (no substitution) in the
    // current interpreter. The result object (shared with the interpreter),
    // or null on failure: no interpreter, not a list, or an error, whose
    // message stays as the interpreter's result. A failed command is
    // printed to standard output when UTL_TCL_TCLOBJECT_REPORT_ERRORS is "1"
    // and ::Utilities::dontDisplayErrors is not true. Re-enters Tcl.
    TclObject eval() const;
    // eval; a failure throws an Exception with the interpreter's result.
    TclObject eval_ex() const;
    // Tcl_GlobalEval of `script`; the interpreter's result whatever the
    // outcome; null for a null script or no interpreter. Re-enters Tcl.
    static TclObject evalString(const char* script);

    // The current interpreter's result object; null without interpreter.
    static TclObject getLastResult();
    // Sets the result (the empty string for null).
    static void setLastResult(const TclObject& value);
    // setLastResult, then TCL_OK / TCL_ERROR.
    static int normalReturn(const TclObject& value);
    static int returnTclError(const TclObject& value);
    // Resets the result; TCL_OK.
    static int returnVoidOK();
    // Makes the exception's lines, each followed by "\n", the result;
    // TCL_ERROR. The exception is neither freed nor rethrown.
    static int returnExceptionAsTclError(_jyx_telva_utl::Exception* e);
    // Inside a catch block: the exception being handled as the Tcl error
    // result (an Exception pointer as above, a std::exception by its
    // what(), anything else as "Unknown C++ exception"); TCL_ERROR. Command
    // procedures end with it, since Tcl's C frames cannot be unwound.
    static int returnCurrentExceptionAsTclError();
    // Throws an Exception whose text is the interpreter's result.
    [[noreturn]] static void throwTclError();

    // Sets the global variable to this value (a null handle unsets it).
    // Nothing without a name or interpreter.
    const TclObject& setValueToVariable(const char* name) const;
    const TclObject& setValueToArrayElement(const char* array, const char* element) const;
    // Replaces the held value by the global variable's value; null when the
    // variable does not exist.
    TclObject& getValueFromVariable(const char* name);
    TclObject& getValueFromArrayElement(const char* array, const char* element);
    // Unsets the global variable or whole array.
    static void unsetArray(const char* name);

    // The environment hooks: `set ::env(NAME) value` (null as empty) and,
    // with ::Utilities::dontDisplayErrors bound to 1, `unset ::env(NAME)`
    // when it exists, so Tcl's ::env and the process stay in step. Without
    // an interpreter they change the process environment directly.
    static void setenv(const char* name, const char* value);
    static void unsetenv(const char* name);

    // A command function: takes the list of the command's words after its
    // name and returns the result (null: the empty result). An Exception
    // pointer it throws becomes the Tcl error, one line per message line.
    typedef std::function<TclObject(const TclObject& arguments)> CommandFunction;

    // Tcl_CreateObjCommand in the current interpreter, not recorded. Null
    // without name, procedure or interpreter.
    static Tcl_Command createCommand(const char* name, Tcl_ObjCmdProc* proc, ClientData clientData,
                                     Tcl_CmdDeleteProc* deleteProc);
    // Registers `function` as the command `name` of the current interpreter.
    // While it runs, the current interpreter is the one it was created in
    // and finalization is held off. Returns the token, null on failure.
    static Tcl_Command createCommand(const char* name, CommandFunction function);
    // The same; `extra` is put in front of the arguments of every call.
    static Tcl_Command createCommand(const char* name, CommandFunction function,
                                     const TclObject& extra);
    // Deletes a command by its token (a recorded one in the interpreter it
    // was made in, another one in the current interpreter). Null: nothing.
    static void deleteCommand(Tcl_Command token);
    // Deletes every recorded command of `interp`.
    static void deleteAllCommands(Tcl_Interp* interp);
    // Makes `name` in `child` an alias of `target` in the current
    // interpreter, with the elements of `prefix` as leading arguments.
    // Nothing for a null argument or when `child` is the current one.
    static void createAlias(Tcl_Interp* child, const char* name, const char* target,
                            const TclObject& prefix);
    // Tcl_DoOneEvent waiting for any kind of event. Re-enters Tcl.
    static int doOneEvent();

    // The client data of the commands made by createCommand with a
    // function (defined below the class).
    struct WrapperClientData;
    struct WrapperClientData2;
    // Every command made by the wrapper forms of createCommand, with the
    // interpreter it was made in.
    typedef _jyx_telva_utl::PointerHashMap<Tcl_Command, Tcl_Interp*> CommandContainer;
    static CommandContainer& getCreatedCommands();

    // ---- Keyed lists, options, configurations (TclObjectKeyedList.cc) -----
    // All const; they return a new value and never throw. Keys are compared
    // at even positions, values at odd ones, by text.

    // {key value} of the first pair with `key`; an empty list when the key
    // is the last element; null when not found or this is no list.
    TclObject getKeyedKeyAndValue(const TclObject& key) const;
    // The value of the first pair with `key`; null when none.
    TclObject getKeyedValue(const TclObject& key) const;
    // The key of the first pair whose value equals `value`; null when none.
    TclObject getKeyByValue(const TclObject& value) const;
    // The elements at even / odd positions.
    TclObject getKeyList() const;
    TclObject getValueList() const;
    // The value of `key` replaced in place (later pairs of the key dropped),
    // or the pair added at the end. A null or empty value is an empty
    // element.
    TclObject setKeyedValue(const TclObject& key, const TclObject& value) const;
    // Without any pair of `key`.
    TclObject deleteKeyedValue(const TclObject& key) const;
    // The value of the first pair of `key` rewritten by Tcl's regsub with
    // the switch words, expression and substitution; later pairs of the key
    // dropped; nothing added when the key is missing.
    TclObject regsubKeyedValue(const TclObject& key, const TclObject& switches,
                               const _jyx_telva_utl::String& expression,
                               const _jyx_telva_utl::String& substitution) const;
    // {{k v} ...} to {k v ...} and back.
    TclObject convertPairListToKeyedList() const;
    TclObject convertKeyedListToPairList() const;
    // The element after the first one whose text is `name`; null when none.
    TclObject getOption(const _jyx_telva_utl::String& name) const;
    // The configuration of an option list: each "-name" once, in the order
    // of first occurrence, with its last value; positional words dropped.
    TclObject convertToConfiguration() const;
    // Every element between double quotes, one blank between (no escaping).
    _jyx_telva_utl::String toCmdLine() const;
    // {eval script}, the script being the elements joined by newlines.
    TclObject getEvalForm() const;

    // ---- Sorting, uniqueness, searching (TclObjectListAlgorithms.cc) ------

    // lsort with this list (and "-unique", "-index <field>"); null when the
    // evaluation fails.
    TclObject sort() const;
    TclObject sort_unique() const;
    TclObject sort_by_field(unsigned field) const;
    TclObject sort_unique_by_field(unsigned field) const;
    // This keyed list with its pairs in the order of their keys (stable);
    // the unique form keeps the last pair of each key.
    TclObject sortKeyedList() const;
    TclObject sortKeyedListUnique() const;
    // The first (left) or last (right) occurrence of each element, or of
    // each element's `field`, in list order. Null, non-list and lists of at
    // most one element come back unchanged.
    TclObject unique_keep_left() const;
    TclObject unique_keep_left(int field) const;
    TclObject unique_keep_right() const;
    TclObject unique_keep_right(int field) const;
    // Tcl's lsearch with the switch words, this list and the pattern.
    TclObject lsearch(const TclObject& switches, const TclObject& pattern) const;
    // Elements first..last inclusive (last clamped to the end); null when
    // first > last, the list is empty or first is past its end.
    enum EndMarker { END };
    TclObject lrange(unsigned first, unsigned last) const;
    TclObject lrange(unsigned first, EndMarker) const;
    // Removes every element equal to `element` from this value.
    TclObject& deleteElement(const TclObject& element);
    // Whether this list begins with the elements of `other` (true for an
    // empty or non-list `other`).
    bool startsWith(const TclObject& other) const;
    // `string match` of the glob pattern against this value's text.
    bool matchWithWildcards(const _jyx_telva_utl::String& pattern) const;

    // ---- Numbers and the MATH_ commands (TclObjectMath.cc) ----------------
    // A value is "already numeric" when its internal type is "int",
    // "boolean", "double", "wideInt" or "ldouble" (isNumeric); the text is
    // never looked at. `strict` decides what a value that is no number
    // gives: an Exception "Cannot convert <text> to numeric." ("Cannot
    // convert an empty string to numeric." for an empty text) when true,
    // the null value when false. Results are new values unless said.

    // The value itself when already numeric; else its text read as a long
    // ("int"), a long long ("wideInt"), an unsigned long long (a plain text
    // of the decimal number, which is not numeric), a double or a long
    // double ("ldouble"), the first reading that takes the whole text (white
    // space around it allowed; base 0 for the integers).
    TclObject toNumeric(bool strict) const;
    // Arithmetic: "wideInt" results (64 bits, wrapping) when both operands
    // are integral, "ldouble" ones when either is floating. An operand that
    // stays a text of 2^63..2^64-1 after toNumeric is read as a long double.
    TclObject plus(const TclObject& other, bool strict) const;
    TclObject minus(const TclObject& other, bool strict) const;
    TclObject times(const TclObject& other, bool strict) const;
    // Integral division truncates toward zero; a zero divisor throws
    // "Division by zero." when strict and gives this value otherwise.
    // Floating division by zero gives an infinity or a NaN.
    TclObject div(const TclObject& other, bool strict) const;
    // The larger / smaller one (this one on a tie), as a new value.
    TclObject maximum(const TclObject& other, bool strict) const;
    TclObject minimum(const TclObject& other, bool strict) const;
    TclObject abs(bool strict) const;
    // Floating: truncated toward zero to a "wideInt" (saturating);
    // integral: the (converted) operand itself.
    TclObject floor(bool strict) const;
    // Comparisons: numeric when both values can be made numeric (long
    // doubles when either is floating; NaN compares unequal to everything),
    // otherwise by text (strcmp order, null first). A boolean value; never
    // throw.
    TclObject math_less(const TclObject& other) const;
    TclObject math_less_or_equal(const TclObject& other) const;
    TclObject math_equal(const TclObject& other) const;
    TclObject math_not_equal(const TclObject& other) const;

    // Registers the MATH_ command family in the current interpreter and sets
    // the global variable LETTER_MU to "u".
    static void createStandardCommands();

    // The command functions behind the MATH_ family (arguments without the
    // command word); a wrong count throws "wrong # of args".
    static TclObject plusCommand(const TclObject& arguments);
    static TclObject minusCommand(const TclObject& arguments);
    static TclObject timesCommand(const TclObject& arguments);
    static TclObject divCommand(const TclObject& arguments);
    static TclObject minimumCommand(const TclObject& arguments);
    static TclObject maximumCommand(const TclObject& arguments);
    static TclObject absCommand(const TclObject& arguments);
    static TclObject floorCommand(const TclObject& arguments);
    static TclObject equalCommand(const TclObject& arguments);
    static TclObject notEqualCommand(const TclObject& arguments);
    static TclObject lessCommand(const TclObject& arguments);
    static TclObject greaterCommand(const TclObject& arguments);
    static TclObject lessOrEqualCommand(const TclObject& arguments);
    static TclObject greaterOrEqualCommand(const TclObject& arguments);
    static TclObject toDoubleCommand(const TclObject& arguments);
    static TclObject toLDoubleCommand(const TclObject& arguments);
    static TclObject toLongLongCommand(const TclObject& arguments);
    static TclObject isNumberCommand(const TclObject& arguments);

    // ---- Text outside the interpreter (TclObjectText.cc) ------------------

    // One step of parseStreamLineByLine: owns its texts.
    struct LineBasedParsedInformation {
        // From a parse record, the line number, the parser's return code and
        // the length of the command text.
        LineBasedParsedInformation(const Tcl_Parse& parse, unsigned lineNumber, int code,
                                   int commandLength);
        ~LineBasedParsedInformation();

        unsigned lineNumber;                // line (from 1) on which the command begins
        bool error;                         // the parse failed, not merely incomplete
        _jyx_telva_utl::String parsedText;  // all the text handed to the parser
        bool hasComment;                    // comments precede the command
        bool incomplete;                    // an open brace, quote or bracket
        _jyx_telva_utl::String comment;     // the comment lines with their last newline
        _jyx_telva_utl::String command;     // the command without its terminator
    };
    // What parseStreamLineByLine calls once per step.
    class ParsedInformationAcceptor {
      public:
        // 0 goes on; 2 for an incomplete command drops the pending text and
        // goes on; anything else stops the parse.
        virtual int accept(const LineBasedParsedInformation& info) const = 0;
        virtual ~ParsedInformationAcceptor() {}
    };
    // Reads a Tcl script line by line and hands each complete command (and
    // each comment, parse error and incomplete state) to `acceptor` with the
    // line it starts on. True when the last step parsed cleanly.
    static bool parseStreamLineByLine(_jyx_telva_utl::InputStream& in,
                                      const ParsedInformationAcceptor& acceptor);

    // Writes the value as Lisp text: nil, integers, t/nil for "boolean"
    // objects, (...) for lists, strings in double quotes, ":S " symbols bare.
    void getLispForm(_jyx_telva_utl::OutputStream& out) const;
    void getLispFormForStringObject(_jyx_telva_utl::OutputStream& out) const;

    // The value becomes the file's bytes (an empty list first, and for an
    // empty file). False with the message appended to `errors` when given;
    // a FIFO, a device or a socket is refused unopened ("Cannot read file
    // NAME: not a regular file"): it has no size to read, and opening a FIFO
    // would wait for a writer.
    bool readFile(const char* name, _jyx_telva_utl::StringBuffer* errors);
    bool readFile(const char* name) { return readFile(name, nullptr); }
    // As readFile; throws the messages as one Exception.
    void readFile_ex(const char* name);
    // Writes the value's bytes ("ab" or "wb"); a null value writes nothing.
    // True when every byte reached the file.
    bool writeFile(const char* name, bool append) const;
    // As writeFile; throws on failure. Nothing for a null or empty name.
    void writeFile_ex(const char* name, bool append) const;
    // The value's bytes as the whole file `name` (a null value: an empty
    // file), through FileWrites (utl/FileWrites.h): the file appears
    // complete or not at all, or at the commit of an open batch. A file that
    // holds exactly these bytes already is not written again. Throws
    // "Cannot write \"NAME\": " and the reason; `name` then stays as it was.
    void writeWholeFile_ex(const char* name) const;

  private:
    // Appends / inserts a new or shared object, keeping it alive while the
    // list is unshared (so appending a list to itself appends a copy).
    TclObject& appendNew(Tcl_Obj* element);
    TclObject& insertNew(int position, Tcl_Obj* element);

    Tcl_Obj* obj;
};

static_assert(sizeof(TclObject) == sizeof(void*), "a TclObject is one pointer");

// The client data of a recorded command.
// A command may be deleted while it runs (it may delete itself): the client
// data then outlives the deletion until the last running call returns.
struct TclObject::WrapperClientData {
    WrapperClientData(CommandFunction function, Tcl_Interp* interp)
        : function(std::move(function)),
          interp(interp),
          token(nullptr),
          runningCalls(0),
          deleted(false) {}
    virtual ~WrapperClientData();
    // The delete procedure Tcl calls when the command goes away: drops
    // the record and frees the client data (once no call is running).
    static void cleanProc(ClientData clientData);

    CommandFunction function;
    Tcl_Interp* interp;  // current when the command was created
    Tcl_Command token;   // null until creation succeeded
    int runningCalls;    // calls of the function not yet returned
    bool deleted;        // cleanProc ran while calls were running
};
struct TclObject::WrapperClientData2 : WrapperClientData {
    WrapperClientData2(CommandFunction function, Tcl_Interp* interp, const TclObject& extra)
        : WrapperClientData(std::move(function), interp), extra(extra) {}
    TclObject extra;  // inserted before the command's words
};

}  // namespace utl
}  // namespace _jyx_telva_tcl

namespace _jyx_telva_utl {
// Tcl values hash by their text and compare by text.
template <>
struct StandardHasher<_jyx_telva_tcl::utl::TclObject>
    : StringFormHasher<_jyx_telva_tcl::utl::TclObject> {};
}  // namespace _jyx_telva_utl

#endif  // TCL_TCLOBJECT_H
