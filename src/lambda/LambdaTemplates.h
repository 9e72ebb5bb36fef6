// The wire form of address expressions: what each kind writes into the Tcl
// list of the object-graph serializer (tcl/Serializer.h, which frames every
// object with its identity number and its type name's strings-cache number,
// writes a repeated object as its number alone and null as an empty
// element), and the restore templates that rebuild them on the reading
// side, inside the debugged program.
//
// Words after the frame, in order (sub-expressions framed recursively;
// unsigned numbers as Tcl wide integers, signed ones as Tcl integers, byte
// strings as Tcl byte arrays):
//
// clang-format off
//   type name (typeid(...).name())                          words
//   N13_jyx_telva_v26lambda18FixedPointerLambdaE             address
//   N13_jyx_telva_v26lambda17FrameOffsetLambdaE              offset (signed)
//   N13_jyx_telva_v26lambda17StackOffsetLambdaE              loadShift frameBase location
//   N13_jyx_telva_v26lambda11DerefLambdaE                    lambda
//   N13_jyx_telva_v26lambda11ShiftLambdaE                    lambda offset (signed)
//   N13_jyx_telva_v26lambda11IndexLambdaE                    lambda indexLambda
//                                                            elementSize (signed)
//   N13_jyx_telva_v26lambda15DwarfExprLambdaE                lambda expression
//   N13_jyx_telva_v26lambda17SignalValueLambdaE              objectLambda currentLambda
//                                                            nextLambda
//   N13_jyx_telva_v26lambda19LocalVariableLambdaE            stackLambda frameProviderLambda
//                                                            loadShift frameBase location
//                                                            functionStart functionEnd
//   N13_jyx_telva_v26lambda22StlVectorElementLambdaE         startLambda finishLambda
//                                                            elementSize index
//   N13_jyx_telva_v26lambda30StlVectorBackwardElementLambdaE as the forward vector
//   N13_jyx_telva_v26lambda21StlDequeElementLambdaE          as the vector
//   N13_jyx_telva_v26lambda29StlDequeBackwardElementLambdaE  as the vector
//   N13_jyx_telva_v26lambda20StlListElementLambdaE           nodeLambda index
//   N13_jyx_telva_v26lambda28StlListBackwardElementLambdaE   as the forward list
//   N13_jyx_telva_v26lambda19ScFifoElementLambdaE            bufLambda readIndexLambda elementSize
//                                                            writeIndexLambda freeLambda size
//                                                            index bufferSize
//   N13_jyx_telva_v26lambda20TlmFifoElementLambdaE           bufferLambda sizeLambda
//                                                            readIndexLambda usedLambda
//                                                            elementSize index
// clang-format on
//
// Restoring never throws. An entry with a word missing, a word too many or
// a malformed number rebuilds as null (a watch holding it is malformed):
// numbers are decimal digits (a leading 0 is a decimal digit, never octal;
// no "0x", no blanks, nothing to evaluate), signed fields may start with
// "-", and every number fits its 32-bit field (a count or size written
// signed or unsigned: -2^31 to 2^32 - 1). An empty element for a
// sub-expression, or an unknown one, is a null sub-expression (the
// expression then fails when it is evaluated). A restored sc_fifo element
// counts its fifo as empty until its first evaluation.
#ifndef LAMBDA_LAMBDATEMPLATES_H
#define LAMBDA_LAMBDATEMPLATES_H

namespace _jyx_telva_v2 {
namespace lambda {

// Registers the restore template of every kind with the deserializer
// (Deserializer::addTemplate), under the kind's type name. The reading
// side calls it once; calling it again changes nothing.
void registerLambdaTemplates();

}  // namespace lambda
}  // namespace _jyx_telva_v2

#endif  // LAMBDA_LAMBDATEMPLATES_H
