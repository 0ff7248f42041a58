# The x86 variant's USB modules: any stream of any kind through the demultiplexer, the frame
# cutter and the frame handlers; and the play-file check.
orv_fuzz(x86_stream ${CMAKE_SOURCE_DIR}/fuzz/x86_stream.cpp DEPS orv_x86)
orv_fuzz(x86_wav ${CMAKE_SOURCE_DIR}/fuzz/x86_wav.cpp DEPS orv_x86)
