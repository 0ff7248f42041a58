# The system window's supervisor key file (no Qt: its source is built into the target).
orv_fuzz(ui_supervisor_keys ${CMAKE_CURRENT_SOURCE_DIR}/ui_supervisor_keys.cpp DEPS orv_server)
target_sources(fuzz_ui_supervisor_keys PRIVATE ${CMAKE_SOURCE_DIR}/ui/window/USupervisorKeys.cpp)
