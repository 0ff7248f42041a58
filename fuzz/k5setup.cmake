# The K5 setup dialog's settings file: the service key chord.
orv_fuzz(k5setup_chord ${CMAKE_CURRENT_SOURCE_DIR}/k5setup_chord.cpp DEPS orv_core)
