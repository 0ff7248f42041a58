# The signal processing beside its outside references, in one run: our GSM encoder with libgsm
# and spandsp's, our DTMF detectors and caller-ID decoder with spandsp's. The references are
# linked into the benchmark only.
find_library(GSM_LIBRARY gsm)
find_library(SPANDSP_LIBRARY spandsp)
if(GSM_LIBRARY AND SPANDSP_LIBRARY)
  orv_bench(dsp ${CMAKE_SOURCE_DIR}/bench/dsp.cpp DEPS orv_dsp ${GSM_LIBRARY} ${SPANDSP_LIBRARY})
endif()
# Instructions per sample under callgrind: bench/dsp_instructions.sh runs this driver.
if(GSM_LIBRARY AND SPANDSP_LIBRARY)
  add_executable(bench_dsp_instructions ${CMAKE_SOURCE_DIR}/bench/dsp_instructions.cpp)
  target_link_libraries(bench_dsp_instructions PRIVATE orv_dsp ${GSM_LIBRARY} ${SPANDSP_LIBRARY})
endif()
