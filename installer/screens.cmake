# The installer's terminal console, its run and screens, and the installer
# program.  The in-memory screen that the run is tested on is in testing/.
add_library(installer_console STATIC
  ${CMAKE_CURRENT_LIST_DIR}/utf8.cc
  ${CMAKE_CURRENT_LIST_DIR}/control_characters.cc
  ${CMAKE_CURRENT_LIST_DIR}/key_input.cc
  ${CMAKE_CURRENT_LIST_DIR}/key_reader.cc
  ${CMAKE_CURRENT_LIST_DIR}/terminal_setup.cc
  ${CMAKE_CURRENT_LIST_DIR}/terminal_writer.cc
  ${CMAKE_CURRENT_LIST_DIR}/terminal_restore.cc
  ${CMAKE_CURRENT_LIST_DIR}/terminal_console.cc)
target_include_directories(installer_console PUBLIC ${PROJECT_SOURCE_DIR})

add_library(installer_run STATIC ${CMAKE_CURRENT_LIST_DIR}/run_installer.cc)
target_link_libraries(installer_run PUBLIC installer_console installer_services)

add_executable(installer ${CMAKE_CURRENT_LIST_DIR}/main.cc)
target_link_libraries(installer PRIVATE installer_run)
install(TARGETS installer RUNTIME DESTINATION bin)

if(KIT_TESTS)
  add_executable(installer_console_test
    ${CMAKE_CURRENT_LIST_DIR}/utf8_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/control_characters_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/key_input_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/terminal_setup_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/terminal_console_test.cc)
  target_link_libraries(installer_console_test PRIVATE installer_console util GTest::gtest_main)
  gtest_discover_tests(installer_console_test)

  add_executable(run_installer_test ${CMAKE_CURRENT_LIST_DIR}/run_installer_test.cc)
  target_link_libraries(run_installer_test PRIVATE installer_run test_support GTest::gtest_main)
  gtest_discover_tests(run_installer_test)
endif()
