# Compiler flags of the project's own code. JUCE's sources get the same
# floating-point flags but none of the warnings-as-errors.

# Exact IEEE arithmetic everywhere: the models' printed coefficients depend on it.
set(ZORV_FP_FLAGS -ffp-contract=off -fno-fast-math)
set(ZORV_WARNING_FLAGS -Wall -Wextra -Wpedantic -Werror)
# g++ 12 reports false -Wrestrict overlaps inside std::string concatenation at
# -O3 (fixed in g++ 13); it would fail Release builds of correct code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND ZORV_WARNING_FLAGS -Wno-restrict)
endif()

add_compile_options(${ZORV_FP_FLAGS})

if(ZORV_ASSERTS)
  # Tests run optimised with assertions on.
  string(REPLACE "-DNDEBUG" "" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
  string(REPLACE "-DNDEBUG" "" CMAKE_C_FLAGS_RELWITHDEBINFO "${CMAKE_C_FLAGS_RELWITHDEBINFO}")
endif()

if(ZORV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(ZORV_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
