orv_fuzz(text_settings ${CMAKE_SOURCE_DIR}/fuzz/text_settings.cpp DEPS orv_core)
