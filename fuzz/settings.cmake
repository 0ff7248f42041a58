orv_fuzz(settings_records ${CMAKE_SOURCE_DIR}/fuzz/settings_records.cpp DEPS orv_core)
