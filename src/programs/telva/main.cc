// The program telva: the tool's main window (see Telva.h).
#include "programs/telva/Telva.h"

int main(int argc, char** argv) { return _jyx_telva_v2::programs::telva::runTelva(argc, argv); }
