# The database benchmarks need the tests' server helper.
if(TARGET orv_testsupport)
  orv_bench(sql ${CMAKE_SOURCE_DIR}/bench/sql.cpp DEPS orv_billing orv_testsupport)
endif()
