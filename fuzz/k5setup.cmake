# The K5 setup dialog's settings file: the service key chord.
orv_fuzz(k5setup_chord ${CMAKE_CURRENT_SOURCE_DIR}/k5setup_chord.cpp DEPS orv_core)
# The IP module finder's replies: the reply check and the grid rows of a block at every level.
orv_fuzz(k5setup_finder ${CMAKE_CURRENT_SOURCE_DIR}/k5setup_finder.cpp DEPS orv_core)
