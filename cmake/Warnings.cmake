# Product and test code link this target to get the project's warnings.
add_library(netupdate_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(netupdate_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
  # GCC 12 warns of overlapping copies inside std::string's operator+ that
  # cannot happen (GCC bug 105329); mingw-w64's optimised builds meet it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(netupdate_warnings INTERFACE -Wno-restrict)
  endif()
  if(NETUPDATE_WERROR)
    target_compile_options(netupdate_warnings INTERFACE -Werror)
  endif()
endif()

# Registers a GoogleTest binary built from the given sources. Under Wine,
# with GoogleTest filters:
#   WITHOUT_BRIDGE  cases run in a process of their own without the test
#                   client bridge (tests/wine-run): cases that place a client
#                   library of their own or none, which Wine would swap for it
#   ELSEWHERE       cases left to runs the caller registers itself (as a
#                   Windows with another code page)
function(netupdate_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;WITHOUT_BRIDGE;ELSEWHERE" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} netupdate_warnings GTest::gtest GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    # Each run of a Windows test pays for Wine's start and for what its wrapper
    # sets up beside it (nginx, the TLS rig's certificates), far more than most
    # cases take: a program runs once with all its cases rather than once per
    # case, and nothing is listed under Wine. GoogleTest names a failing case
    # with its message in the output ctest shows; .ci/count-cases counts the
    # cases from it.
    # The emulator is spelled out: add_test leaves generator expressions in a
    # target's own emulator (the wrappers name tools they start) unexpanded.
    get_target_property(emulator ${name} CROSSCOMPILING_EMULATOR)
    # As on a Hungarian Windows, where the host runs: its ANSI code page,
    # Windows-1250, carries the database's texts and paths with accents
    # (Wine takes it from the Unix locale, which scripts/setup makes).
    set(environment "")
    if("database" IN_LIST ARG_LABELS)
      set(environment "LC_ALL=hu_HU.UTF-8")
    endif()
    set(filter "")
    if(ARG_WITHOUT_BRIDGE OR ARG_ELSEWHERE)
      string(JOIN ":" excluded ${ARG_WITHOUT_BRIDGE} ${ARG_ELSEWHERE})
      set(filter --gtest_filter=-${excluded})
    endif()
    if(ARG_WITHOUT_BRIDGE)
      string(JOIN ":" apart ${ARG_WITHOUT_BRIDGE})
      add_test(NAME ${name}_without_bridge
        COMMAND ${emulator} $<TARGET_FILE:${name}> --gtest_filter=${apart})
      set_tests_properties(${name}_without_bridge PROPERTIES
        LABELS "${ARG_LABELS};whole-program" TIMEOUT 1200
        ENVIRONMENT "${environment};NETUPDATE_WINE_BRIDGE=off")
    endif()
    add_test(NAME ${name} COMMAND ${emulator} $<TARGET_FILE:${name}> ${filter})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS};whole-program" TIMEOUT 1200
      ENVIRONMENT "${environment}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()
