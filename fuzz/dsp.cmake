# Line audio into the signal processing: the caller-ID decoder (message assembly and fields from
# whatever the line sends) and the detectors and encoder fed arbitrary A-law.
orv_fuzz(dsp_callerid ${CMAKE_SOURCE_DIR}/fuzz/dsp_callerid.cpp DEPS orv_dsp)
orv_fuzz(dsp_audio ${CMAKE_SOURCE_DIR}/fuzz/dsp_audio.cpp DEPS orv_dsp)
