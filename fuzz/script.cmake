# Channel programs, their operands and assignment lines, and the syntax checker: programs and the
# lines a client checks come from outside.
orv_fuzz(script_program ${CMAKE_SOURCE_DIR}/fuzz/script_program.cpp DEPS orv_cti)
orv_fuzz(script_operand ${CMAKE_SOURCE_DIR}/fuzz/script_operand.cpp DEPS orv_cti)
orv_fuzz(script_check ${CMAKE_SOURCE_DIR}/fuzz/script_check.cpp DEPS orv_cti)
orv_fuzz(script_remote ${CMAKE_SOURCE_DIR}/fuzz/script_remote.cpp DEPS orv_cti)
