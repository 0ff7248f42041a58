orv_bench(script_step ${CMAKE_SOURCE_DIR}/bench/script_step.cpp DEPS orv_cti orv_testsupport)
add_dependencies(bench_script_step orv_testcti)
target_compile_definitions(bench_script_step PRIVATE ORV_TEST_CTI_PLUGIN="$<TARGET_FILE:orv_testcti>")
