# The K5 setup dialog's settings file: the service key chord.
orv_fuzz(k5setup_chord ${CMAKE_CURRENT_SOURCE_DIR}/k5setup_chord.cpp DEPS orv_core)
# The IP module finder's replies: the reply check and the grid rows of a block at every level.
orv_fuzz(k5setup_finder ${CMAKE_CURRENT_SOURCE_DIR}/k5setup_finder.cpp DEPS orv_core)

# PABX definition files: the legacy converter and the loader of current files (no Qt: their
# source is built into the target).
orv_fuzz(k5setup_k5x ${CMAKE_CURRENT_SOURCE_DIR}/k5setup_k5x.cpp DEPS orv_k5 orv_core)
target_sources(fuzz_k5setup_k5x PRIVATE ${CMAKE_SOURCE_DIR}/ui/k5setup/UK5PabxFile.cpp)
orv_fuzz(k5setup_pabx_def ${CMAKE_CURRENT_SOURCE_DIR}/k5setup_pabx_def.cpp DEPS orv_k5 orv_core)
target_sources(fuzz_k5setup_pabx_def PRIVATE ${CMAKE_SOURCE_DIR}/ui/k5setup/UK5PabxFile.cpp)

# The SMDR preview's drawer: any line settings and any received bytes.
orv_fuzz(k5setup_smdr_draw ${CMAKE_CURRENT_SOURCE_DIR}/k5setup_smdr_draw.cpp DEPS orv_core)
target_sources(fuzz_k5setup_smdr_draw PRIVATE ${CMAKE_SOURCE_DIR}/ui/k5setup/UK5SmdrDraw.cpp)
