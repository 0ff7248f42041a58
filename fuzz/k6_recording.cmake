# The A-law WAV reader of played files and spoken prompts.
orv_fuzz(k6_wav ${CMAKE_SOURCE_DIR}/fuzz/k6_wav.cpp DEPS orv_k6)
