orv_fuzz(k5_record ${CMAKE_CURRENT_SOURCE_DIR}/k5_record.cpp DEPS orv_k5)
orv_fuzz(smdr_line ${CMAKE_CURRENT_SOURCE_DIR}/smdr_line.cpp DEPS orv_k5)
