orv_fuzz(client_session ${CMAKE_CURRENT_SOURCE_DIR}/client_session.cpp DEPS orv_server)
