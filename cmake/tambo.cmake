# tambo_sources(VAR): every .cpp of the current folder and of the sub-rooms
# named in TAMBO_ROOMS (a folder split by kind keeps one library).
function(tambo_sources var)
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(room ${TAMBO_ROOMS})
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${room}/*.cpp)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  set(${var} ${srcs} PARENT_SCOPE)
endfunction()

# tambo_library(NAME DEPS...): one library per source folder, made of every
# .cpp in the folder and its sub-rooms. A folder with no sources yet is an
# interface library so that the layers above it can already name it.
function(tambo_library name)
  tambo_sources(srcs)
  if(srcs)
    add_library(tambo_${name} STATIC ${srcs})
    target_include_directories(tambo_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(tambo_${name} PUBLIC ${ARGN})
  else()
    add_library(tambo_${name} INTERFACE)
    target_include_directories(tambo_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(tambo_${name} INTERFACE ${ARGN})
  endif()
endfunction()

# tambo_tests(NAME LIBS...): one GoogleTest program per test folder, made of
# every .cpp in it, with the shared test support (tests/support); the
# folder's fixtures are found through TAMBO_FIXTURES.
function(tambo_tests name)
  tambo_sources(srcs)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  target_link_libraries(${name}_tests PRIVATE ${ARGN} tambo_test_support GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name}_tests PRIVATE
    TAMBO_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
    TAMBO_BUILD_DIR="${PROJECT_BINARY_DIR}")
  # A test that hangs is stopped; the sanitizers make the heavy ones (whole
  # manuals compiled many times over) about ten times slower.
  if(TAMBO_SANITIZE)
    set(timeout 600)
  else()
    set(timeout 120)
  endif()
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TAMBO_BUILD_DIR=${PROJECT_BINARY_DIR}" TIMEOUT ${timeout})
endfunction()
