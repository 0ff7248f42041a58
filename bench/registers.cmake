# Day files and registers: storing a full ring, oldest-date search, day deletion and archive on
# registers of 1 and 5 million records, with the register lock's hold times.
orv_bench(registers ${CMAKE_SOURCE_DIR}/bench/registers.cpp DEPS orv_billing)
