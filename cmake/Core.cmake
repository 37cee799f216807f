# The portable core (installer/, screen/, lzh/) must also build as a real-mode DOS program:
# no exceptions, no RTTI, no operating-system headers. zp_core_library() applies the flags,
# and tests/core_rules checks the includes.
function(zp_core_library name)
  add_library(${name} STATIC ${ARGN})
  target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()
