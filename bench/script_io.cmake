# The script statements that reach outside, the relay-box queue, and the engine words and
# variable commands over loopback against the engine on a scratch data folder.
if(TARGET orv_testsupport)
  orv_bench(script_io ${CMAKE_SOURCE_DIR}/bench/script_io.cpp DEPS orv_server orv_testsupport)
endif()
