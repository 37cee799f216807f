# The portable core (installer/, screen/, lzh/) must also build as a real-mode DOS program:
# no exceptions, no RTTI, no operating-system headers. zp_core_library() applies the flags,
# and tests/core_rules checks the includes.
function(zp_core_library name)
  add_library(${name} STATIC ${ARGN})
  target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# The stub and the archiver are linked statically so that a package built on one Linux machine
# runs on another; the sanitizer and fuzz builds cannot link statically.
function(zp_static_executable name)
  if(NOT ZP_SANITIZE AND NOT ZP_FUZZ)
    target_link_options(${name} PRIVATE -static)
  endif()
endfunction()
