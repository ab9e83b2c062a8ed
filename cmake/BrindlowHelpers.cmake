# Small helpers so that a layer, a test or a benchmark is declared in one line.

set(CMAKE_AUTOMOC ON)

# brindlow_add_library(<target> [RECURSE] LINKS <libs...>)
# A layer library built from every .cpp file of the current folder (with RECURSE, of its subfolders too, each
# of which is then an include folder); it links only the libraries it names.
function(brindlow_add_library target)
  cmake_parse_arguments(ARG "RECURSE" "" "LINKS" ${ARGN})
  set(glob GLOB)
  if(ARG_RECURSE)
    set(glob GLOB_RECURSE)
  endif()
  file(${glob} sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_RECURSE)
    file(GLOB_RECURSE subfolders LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(folder ${subfolders})
      if(IS_DIRECTORY ${folder})
        target_include_directories(${target} PUBLIC ${folder})
      endif()
    endforeach()
  endif()
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  set_property(GLOBAL APPEND PROPERTY BRINDLOW_LIBRARIES ${target})
  # Incremental builds do not run moc again when a header joins the folder; forget the moc step's
  # time stamp whenever the list of headers changes so that it scans them all again.
  file(${glob} headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_headers.txt)
  set(known "")
  if(EXISTS ${list_file})
    file(READ ${list_file} known)
  endif()
  if(NOT known STREQUAL "${headers}")
    file(WRITE ${list_file} "${headers}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# brindlow_add_qtest(<name> <source> LINKS <libs...>)
# One Qt Test program registered with ctest, headless, with a timeout.
function(brindlow_add_qtest name source)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LINKS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${source} $<TARGET_OBJECTS:brindlow_test_support>)
  target_link_libraries(${name} PRIVATE Qt5::Test ${ARG_LINKS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8")
endfunction()

# brindlow_add_qtests(LINKS <libs...>)
# Registers every tst_*.cpp of the current folder as its own test program.
function(brindlow_add_qtests)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(source ${tests})
    get_filename_component(name ${source} NAME_WE)
    brindlow_add_qtest(${name} ${source} LINKS ${ARG_LINKS})
  endforeach()
endfunction()

# brindlow_add_subdirectories(<folders...>): adds the folders that exist, so that a layer appears with its code.
function(brindlow_add_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
