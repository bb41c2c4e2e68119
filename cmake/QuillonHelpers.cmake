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
