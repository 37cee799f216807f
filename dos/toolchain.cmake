# Real-mode DOS: Debian's GCC with -m16; nothing is linked by the compiler driver (dos/link.sh
# links with GNU ld and dos/split.ld), so CMake's checks only compile.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
