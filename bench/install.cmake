# The installer: validating and extracting a payload the size of the product's.
orv_bench(install ${CMAKE_CURRENT_SOURCE_DIR}/install.cpp DEPS orv_install)
