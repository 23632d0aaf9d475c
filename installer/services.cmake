# The installer's host layer and its file and program services.
add_library(installer_services STATIC
  ${CMAKE_CURRENT_LIST_DIR}/backup_name.cc
  ${CMAKE_CURRENT_LIST_DIR}/path_walk.cc
  ${CMAKE_CURRENT_LIST_DIR}/run_command.cc
  ${CMAKE_CURRENT_LIST_DIR}/copy_file.cc
  ${CMAKE_CURRENT_LIST_DIR}/copy_with_backups.cc
  ${CMAKE_CURRENT_LIST_DIR}/dos_posix.cc
  ${CMAKE_CURRENT_LIST_DIR}/dos_faulty.cc)
target_include_directories(installer_services PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(installer_services PUBLIC installer_exit platform_posix)

if(KIT_TESTS)
  add_executable(installer_services_test
    ${CMAKE_CURRENT_LIST_DIR}/backup_name_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/path_walk_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/dos_posix_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/copy_with_backups_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/copy_anomaly_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/run_command_test.cc)
  target_link_libraries(installer_services_test PRIVATE installer_services test_support GTest::gtest_main)
  # The real interpreter and a program for it to start.
  target_compile_definitions(installer_services_test PRIVATE
    COMMAND_COM="$<TARGET_FILE:command_com>" ARGV_PROBE="$<TARGET_FILE:argv_probe>")
  add_dependencies(installer_services_test command_com argv_probe)
  gtest_discover_tests(installer_services_test)
endif()
