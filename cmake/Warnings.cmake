# Warnings are errors everywhere; the code is small enough to keep clean.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports impossible overlaps and bounds inside libstdc++'s own std::string code once
  # it inlines operator+ at -O2 (GCC bug 105329 and its kin); the warnings say nothing about
  # our code.
  add_compile_options(-Wno-restrict -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
endif()
