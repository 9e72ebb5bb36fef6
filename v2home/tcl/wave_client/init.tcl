# Package wave_client:init: the program's side of the waveform viewer, sourced
# once by the program (src/companions/wave/WaveInterface.h) after it has
# registered the two commands the viewer calls back:
#   ::wave::on_destroyed NAME...   the viewer destroyed a wave window
#   ::wave::show_help_topic TOPIC  the viewer asks for a topic of the help
# The viewer (bin/wave_viewer.tcl, started through jre/bin/java) connects
# back through the connection library, which this loads; nothing else is
# needed on this side.

pelmar_package_require Net:Ipc

namespace eval ::wave {}
