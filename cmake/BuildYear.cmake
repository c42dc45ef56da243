# NETUPDATE_YEAR: the year whose prices a build's window brings.
#   empty (the default)  the 2018 window: its page at NAV's old address
#   2014 to 2099         that year's prices from NAV's current site, over HTTPS
# The year is given to each program's main.cpp alone (src/app/build_edition.h),
# so a build for another year recompiles those files and relinks the programs.
set(NETUPDATE_YEAR "" CACHE STRING
    "Year whose prices the window brings from NAV's current site (2014-2099); empty: the 2018 window")
if(NOT NETUPDATE_YEAR STREQUAL "" AND NOT NETUPDATE_YEAR MATCHES "^20[1-9][0-9]$")
  message(FATAL_ERROR "NETUPDATE_YEAR takes a year from 2014 to 2099, such as "
                      "-DNETUPDATE_YEAR=2026, or nothing for the 2018 window; not \"${NETUPDATE_YEAR}\"")
endif()
if(NETUPDATE_YEAR MATCHES "^201[0-3]$")
  message(FATAL_ERROR "NETUPDATE_YEAR takes a year from 2014 to 2099: NAV's site has no "
                      "fuel-price table before 2014, so not \"${NETUPDATE_YEAR}\"")
endif()
if(NOT NETUPDATE_YEAR STREQUAL "")
  message(STATUS "netupdate: the window of ${NETUPDATE_YEAR}, with prices from NAV's current site")
endif()

# The year the end-to-end runs of a year's window use: the build's own, or
# in the default build that of a window made for them (netupdate_year_window).
if(NETUPDATE_YEAR STREQUAL "")
  set(NETUPDATE_TEST_YEAR 2026)
  set(NETUPDATE_YEAR_WINDOW netupdate_year_window)
else()
  set(NETUPDATE_TEST_YEAR ${NETUPDATE_YEAR})
  set(NETUPDATE_YEAR_WINDOW netupdate)
endif()

# Makes `target` (a program whose only own source is its main.cpp) the
# program of `year`; an empty year leaves it the default build's.
function(netupdate_program_year target year)
  if(NOT year STREQUAL "")
    target_compile_definitions(${target} PRIVATE NETUPDATE_YEAR=${year})
  endif()
endfunction()
