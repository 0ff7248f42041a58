# The finished-call pipeline: the register housekeeping's own time per tick and the drain of
# bursts, also with the database stopped for a while.
orv_bench(pipeline ${CMAKE_SOURCE_DIR}/bench/pipeline.cpp DEPS orv_server orv_testsupport)
