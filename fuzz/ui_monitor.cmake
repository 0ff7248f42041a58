# The monitor windows' decoders: raw LAN frames, RTP packets, system-phone trace reads and SIP text.
# The decoders are plain C++ of the windows' folder, built here without Qt.
orv_fuzz(ui_monitor ${CMAKE_CURRENT_SOURCE_DIR}/ui_monitor.cpp DEPS orv_core)
target_sources(fuzz_ui_monitor PRIVATE ${CMAKE_SOURCE_DIR}/ui/dialogs/UMonitorLines.cpp)
