# The archiver on musl instead of glibc. An installation runs the archiver once for every file
# it unpacks, and glibc's static start-up (CPU feature probing, each cpuid a trap into the
# hypervisor on a virtual machine, and the relocations of its optimised string functions)
# costs about half a millisecond of each run there; musl's start-up costs next to nothing.
# GCC's libstdc++, built for glibc, is used as it is: libstdcxx_on_musl.h/.cpp give it the
# few glibc names it expects. musl's heap is replaced (allocator.cpp: why is said there).
#
# ZP_MUSL: AUTO (musl when Debian's musl-dev is there and the compiler is GCC), ON or OFF.
# The sanitizer and fuzz builds keep glibc, which the sanitizers need.
set(ZP_MUSL AUTO CACHE STRING "Link the archiver with musl: AUTO, ON or OFF")
set(ZP_MUSL_DIR /usr/lib/x86_64-linux-musl)
set(ZP_MUSL_INCLUDE /usr/include/x86_64-linux-musl)

set(zp_musl_usable OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64"
   AND EXISTS ${ZP_MUSL_DIR}/libc.a AND EXISTS ${ZP_MUSL_INCLUDE}/stdio.h
   AND NOT ZP_SANITIZE AND NOT ZP_FUZZ)
  set(zp_musl_usable ON)
endif()
if(ZP_MUSL STREQUAL "ON" AND NOT zp_musl_usable)
  message(FATAL_ERROR "ZP_MUSL=ON needs GCC on x86-64, Debian's musl-dev and no sanitizers")
endif()
set(ZP_MUSL_ARCHIVER OFF)
if(zp_musl_usable AND NOT ZP_MUSL STREQUAL "OFF")
  set(ZP_MUSL_ARCHIVER ON)
endif()

if(ZP_MUSL_ARCHIVER)
  # libstdc++'s own include directories (and GCC's), in the compiler's order, ahead of musl's C
  # headers; glibc's are left out.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -xc++ -E -v /dev/null
                  OUTPUT_QUIET ERROR_VARIABLE zp_cxx_search RESULT_VARIABLE zp_cxx_result)
  string(REGEX MATCH "#include <...> search starts here:\n(.*)End of search list" zp_cxx_match
         "${zp_cxx_search}")
  string(REPLACE "\n" ";" zp_cxx_dirs "${CMAKE_MATCH_1}")
  set(zp_musl_compile_options -nostdinc)
  foreach(dir IN LISTS zp_cxx_dirs)
    string(STRIP "${dir}" dir)
    if(dir MATCHES "c\\+\\+" OR dir MATCHES "/gcc/")
      list(APPEND zp_musl_compile_options "SHELL:-isystem ${dir}")
    endif()
  endforeach()
  set(zp_musl_shim ${PROJECT_SOURCE_DIR}/platform/host/musl/libstdcxx_on_musl.h)
  list(APPEND zp_musl_compile_options "SHELL:-isystem ${ZP_MUSL_INCLUDE}"
       # libstdc++'s headers ask for glibc's version: what they want is all there.
       "-D__GLIBC_PREREQ(major,minor)=1" "SHELL:-include ${zp_musl_shim}")

  # How GCC links against musl: its start and end files, its C library, GCC's own libgcc and
  # libstdc++; nothing from glibc's directories.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=crtbeginT.o
                  OUTPUT_VARIABLE zp_crtbegin OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(zp_gcc_lib_dir ${zp_crtbegin} DIRECTORY)
  set(zp_musl_specs ${CMAKE_BINARY_DIR}/musl-static.specs)
  # Written only when it changes, so that configuring again does not relink the archiver.
  file(CONFIGURE OUTPUT ${zp_musl_specs} @ONLY CONTENT
"*startfile:
${ZP_MUSL_DIR}/crt1.o ${ZP_MUSL_DIR}/crti.o ${zp_gcc_lib_dir}/crtbeginT.o

*endfile:
${zp_gcc_lib_dir}/crtend.o ${ZP_MUSL_DIR}/crtn.o

*link_libgcc:
-L${ZP_MUSL_DIR} -L${zp_gcc_lib_dir}

*libgcc:
${zp_gcc_lib_dir}/libgcc.a ${zp_gcc_lib_dir}/libgcc_eh.a

*link:
-nostdlib -static %{rdynamic:-export-dynamic}

")

  # Whether this compiler's libstdc++ runs on this musl with the pieces of platform/host/musl (a
  # newer GCC or musl may want more glibc names than they give): a small program is built and
  # run once per build directory. Without musl the archiver is linked with glibc.
  if(NOT DEFINED ZP_MUSL_WORKS)
    set(probe_dir ${CMAKE_BINARY_DIR}/musl-probe)
    file(MAKE_DIRECTORY ${probe_dir})
    set(probe_flags)
    foreach(option IN LISTS zp_musl_compile_options)
      string(REGEX REPLACE "^SHELL:" "" option "${option}")
      separate_arguments(option UNIX_COMMAND "${option}")
      list(APPEND probe_flags ${option})
    endforeach()
    set(musl_sources ${PROJECT_SOURCE_DIR}/platform/host/musl)
    execute_process(
      COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -O1 ${probe_flags}
              ${PROJECT_SOURCE_DIR}/cmake/musl_probe.cpp ${musl_sources}/libstdcxx_on_musl.cpp
              ${musl_sources}/allocator.cpp ${musl_sources}/memory_copy.cpp
              -static -specs=${zp_musl_specs} -o ${probe_dir}/probe
      RESULT_VARIABLE built OUTPUT_VARIABLE probe_output ERROR_VARIABLE probe_output)
    set(works OFF)
    if(built EQUAL 0)
      execute_process(COMMAND ${probe_dir}/probe RESULT_VARIABLE ran OUTPUT_QUIET ERROR_QUIET)
      if(ran EQUAL 0)
        set(works ON)
      endif()
    endif()
    set(ZP_MUSL_WORKS ${works} CACHE INTERNAL "libstdc++ runs on musl here")
    if(NOT works)
      file(WRITE ${probe_dir}/why.txt "${probe_output}")
    endif()
  endif()
  if(NOT ZP_MUSL_WORKS)
    if(ZP_MUSL STREQUAL "ON")
      message(FATAL_ERROR "ZP_MUSL=ON, but a program on musl does not build or run here "
                          "(see ${CMAKE_BINARY_DIR}/musl-probe/why.txt)")
    endif()
    message(STATUS "The archiver links with glibc: a program on musl does not build or run here "
                   "(see ${CMAKE_BINARY_DIR}/musl-probe/why.txt)")
    set(ZP_MUSL_ARCHIVER OFF)
  else()
    message(STATUS "The archiver links with musl (${ZP_MUSL_DIR})")
  endif()
endif()

# What every program on musl links beside its own sources, built once for all of them.
if(ZP_MUSL_ARCHIVER)
  add_library(zp_musl_runtime OBJECT ${PROJECT_SOURCE_DIR}/platform/host/musl/libstdcxx_on_musl.cpp
                                     ${PROJECT_SOURCE_DIR}/platform/host/musl/allocator.cpp
                                     ${PROJECT_SOURCE_DIR}/platform/host/musl/memory_copy.cpp)
  target_compile_options(zp_musl_runtime PRIVATE ${zp_musl_compile_options})
endif()

# zp_musl_program(target): compiles the target's own sources against musl and links them
# statically with musl and zp_musl_runtime. Every other source the program needs must be in
# the target itself: the project's libraries are built against glibc.
function(zp_musl_program name)
  target_sources(${name} PRIVATE $<TARGET_OBJECTS:zp_musl_runtime>)
  target_compile_options(${name} PRIVATE ${zp_musl_compile_options})
  target_link_options(${name} PRIVATE -static -specs=${zp_musl_specs})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${zp_musl_specs})
endfunction()
