# Compiler settings shared by every target of the project.
add_library(quillon_options INTERFACE)
target_compile_options(quillon_options INTERFACE
  -Wall -Wextra -Wpedantic
  # Every product and sum is rounded the moment it is formed: no contraction, no fast-math.
  -ffp-contract=off -fno-fast-math -fno-math-errno)
if(QUILLON_WERROR)
  target_compile_options(quillon_options INTERFACE -Werror)
endif()
if(QUILLON_SANITIZE)
  target_compile_options(quillon_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(quillon_options INTERFACE -fsanitize=address,undefined)
endif()

# quillon_add_test(NAME source... LIBS lib...): one GoogleTest executable run by CTest.
function(quillon_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main quillon_options)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# Labels the named tests of this folder "slow" as well (ctest -LE slow leaves them out):
# tests added here with add_test at once, those that gtest_discover_tests finds when CTest
# reads the folder's tests, after the discovery.
function(quillon_label_slow)
  set(discovered "")
  foreach(test IN LISTS ARGN)
    if(TEST ${test})
      set_property(TEST ${test} APPEND PROPERTY LABELS slow)
    else()
      string(APPEND discovered " [==[${test}]==]")
    endif()
  endforeach()
  if(discovered)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/slow_labels.cmake)
    file(WRITE ${file} "set_tests_properties(${discovered} PROPERTIES LABELS slow)\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
  endif()
endfunction()
