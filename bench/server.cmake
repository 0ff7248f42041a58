# The server's engine operations run on a scratch data folder made by the tests' helpers.
if(TARGET orv_testsupport)
  orv_bench(server ${CMAKE_SOURCE_DIR}/bench/server.cpp DEPS orv_server orv_testsupport)
endif()
