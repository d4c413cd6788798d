# Every build switch of the project lives here.
option(MAINTIX_BUILD_CLI "Build the zelbus command-line tool" ON)
option(MAINTIX_BUILD_APP "Build the maintix desktop application (Qt 6 Widgets)" ON)
option(MAINTIX_BUILD_TESTS "Build the GoogleTest suites" ON)
option(MAINTIX_BUILD_BENCHMARKS "Build the Google Benchmark programs under bench/" ON)
option(MAINTIX_BUILD_FUZZERS "Build the libFuzzer targets under fuzz/ (needs clang)" OFF)
option(MAINTIX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(MAINTIX_WERROR "Treat compiler warnings as errors" OFF)

# Objects are shared between build trees and worktrees through ccache when it is installed.
find_program(MAINTIX_CCACHE ccache)
if(MAINTIX_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${MAINTIX_CCACHE}")
endif()
