orv_fuzz(client_session ${CMAKE_CURRENT_SOURCE_DIR}/client_session.cpp DEPS orv_server)
# The command handlers behind the framing, through a logged-in session of each right.
orv_fuzz(client_commands ${CMAKE_CURRENT_SOURCE_DIR}/client_commands.cpp DEPS orv_server orv_testsupport)
