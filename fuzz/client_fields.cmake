orv_fuzz(client_fields ${CMAKE_CURRENT_SOURCE_DIR}/client_fields.cpp DEPS orv_server)
