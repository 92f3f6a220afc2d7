# kumo_module(NAME DIR [DEPS targets...] [PRIVATE_DEPS targets...])
# Builds kumo_NAME from the .cpp files directly in DIR (and in any SUBDIRS given),
# exported as kumo::NAME.
function(kumo_module name dir)
  cmake_parse_arguments(M "" "" "DEPS;PRIVATE_DEPS;SUBDIRS" ${ARGN})
  set(globs ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.c)
  foreach(sub IN LISTS M_SUBDIRS)
    list(APPEND globs ${PROJECT_SOURCE_DIR}/${dir}/${sub}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/${sub}/*.c)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  if(NOT sources)
    # A folder not written yet still gives a target others can name.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/kumo_${name}_empty.cpp)
    file(WRITE ${stub} "namespace kumo { int kumo_${name}_empty_unit = 0; }\n")
    set(sources ${stub})
  endif()
  add_library(kumo_${name} STATIC ${sources})
  target_include_directories(kumo_${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(kumo_${name} PUBLIC cxx_std_20)
  target_link_libraries(kumo_${name} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  set_target_properties(kumo_${name} PROPERTIES EXPORT_NAME ${name})
  add_library(kumo::${name} ALIAS kumo_${name})
  install(TARGETS kumo_${name} EXPORT kumoTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  set(KUMO_MODULES ${KUMO_MODULES} kumo_${name} PARENT_SCOPE)
endfunction()

# kumo_tests(NAME DIR LIBS...): one GoogleTest program from the .cpp files in tests/DIR.
function(kumo_tests name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "KUMO_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}/tests")
endfunction()
