# The remote-administration commands: the screen image, the file uploads and the K5 table copy.
if(TARGET orv_testsupport)
  orv_bench(remote ${CMAKE_SOURCE_DIR}/bench/remote.cpp DEPS orv_server orv_testsupport)
endif()
