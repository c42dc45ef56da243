# Every CI run builds five presets from a fresh clone, and a developer
# rebuilds the same sources in several folders; ccache hands back what any
# of them compiled before. Paths under the source folder are hashed relative
# to it (base_dir) and the build folder that debug information names is left
# out of the hash (hash_dir), so a clone in another folder hits as well: its
# objects' debug information then names the folder they were first compiled
# in, which nothing here reads.
find_program(NETUPDATE_CCACHE ccache)
if(NETUPDATE_CCACHE)
  foreach(lang IN ITEMS C CXX)
    if(NOT DEFINED CMAKE_${lang}_COMPILER_LAUNCHER)
      set(CMAKE_${lang}_COMPILER_LAUNCHER
          env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${NETUPDATE_CCACHE})
    endif()
  endforeach()
endif()
