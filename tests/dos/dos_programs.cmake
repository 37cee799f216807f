# The DOS programs for the DOSBox tests, built as the separate project dos/ (its own toolchain
# and flags; none of this build's sanitizer or coverage flags) in <build>/dos. The tests are
# left out when DOSBox or the 16-bit toolchain is missing.
find_program(ZP_DOSBOX dosbox)
find_program(ZP_PYTHON python3)
set(ZP_DOS_BUILD ${CMAKE_BINARY_DIR}/dos)
if(ZP_DOSBOX AND ZP_PYTHON AND NOT ZP_SANITIZE AND NOT TARGET zp_dos_programs)
  add_custom_target(zp_dos_programs ALL
    COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR}/dos -B ${ZP_DOS_BUILD} -G ${CMAKE_GENERATOR}
            -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM} > /dev/null
    COMMAND ${CMAKE_COMMAND} --build ${ZP_DOS_BUILD}
    COMMENT "DOS programs (STUB.EXE, LZH.EXE)"
    USES_TERMINAL)
endif()

# zp_dos_test(NAME SCRIPT [ARGS...]): a Python test that runs DOSBox. Not under the sanitizer
# build: nothing of it is instrumented, and it would only run the same DOS programs again. A
# script that needs what is not there (the LZH corpus) ends with status 77: skipped.
function(zp_dos_test name script)
  if(NOT TARGET zp_dos_programs)
    return()
  endif()
  add_test(NAME ${name}
           COMMAND ${ZP_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/${script} ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS "no_sanitizer;dos" TIMEOUT 300 SKIP_RETURN_CODE 77
                       ENVIRONMENT "ZP_DOS_BUILD=${ZP_DOS_BUILD};ZP_HOST_BIN=${CMAKE_BINARY_DIR}/bin;PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/dos;ZP_LZH_CORPUS_DIR=${ZP_LZH_CORPUS_DIR}")
endfunction()
