# The installer's host layer and its file and program services.
add_library(installer_services STATIC
  ${CMAKE_CURRENT_LIST_DIR}/wildcard.cc
  ${CMAKE_CURRENT_LIST_DIR}/backup_name.cc
  ${CMAKE_CURRENT_LIST_DIR}/path_walk.cc
  ${CMAKE_CURRENT_LIST_DIR}/run_command.cc
  ${CMAKE_CURRENT_LIST_DIR}/copy_file.cc
  ${CMAKE_CURRENT_LIST_DIR}/copy_with_backups.cc
  ${CMAKE_CURRENT_LIST_DIR}/dos_posix.cc
  ${CMAKE_CURRENT_LIST_DIR}/dos_faulty.cc)
target_include_directories(installer_services PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(installer_services PUBLIC installer_exit platform)
