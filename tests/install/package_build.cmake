# The Debian package as it is shipped: a Release build without the test hook and the tests, installed under /usr,
# packed by cpack. The build directory is kept, so that a rerun only rebuilds what changed.
execute_process(COMMAND ${CMAKE_COMMAND} -G ${GENERATOR} -S ${SOURCE_DIR} -B ${PACKAGE_BUILD}
                        -DCMAKE_BUILD_TYPE=Release -DTOLVO_TESTS=OFF -DTOLVO_FAULT_HOOK=OFF
                        -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${CC}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the package build failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${PACKAGE_BUILD} -j 4 RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the package build failed: ${status}")
endif()
file(GLOB old_packages ${PACKAGE_BUILD}/*.deb)
if(old_packages)
  file(REMOVE ${old_packages})
endif()
execute_process(COMMAND ${CPACK} -G DEB WORKING_DIRECTORY ${PACKAGE_BUILD} RESULT_VARIABLE status
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack -G DEB failed: ${status}\n${output}")
endif()
