# The x86 variant's service pass at full load (eight USB modules, 256 channels), without and with
# the frame handlers. Its own main(): it also serves one second for callgrind (x86_instructions.sh).
add_executable(bench_x86 ${CMAKE_SOURCE_DIR}/bench/x86.cpp)
target_link_libraries(bench_x86 PRIVATE orv_x86 orv_peers orv_testsupport benchmark::benchmark)
