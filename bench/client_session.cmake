# The client command sessions over loopback against the engine on a scratch data folder.
if(TARGET orv_testsupport)
  orv_bench(client_session ${CMAKE_SOURCE_DIR}/bench/client_session.cpp DEPS orv_server orv_testsupport)
endif()
