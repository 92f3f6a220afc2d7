# Installs the built engine into a scratch prefix, then configures, builds and runs
# small outside programs that use find_package(kumo CONFIG).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run_step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
    WORKING_DIRECTORY ${WORK_DIR})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "step failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(STEP_OUTPUT "${out}" PARENT_SCOPE)
  set(STEP_ERRORS "${err}" PARENT_SCOPE)
endfunction()

run_step(${CMAKE_COMMAND} --install ${KUMO_BUILD_DIR} --prefix ${prefix})
run_step(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
  -DCMAKE_PREFIX_PATH=${prefix}
  "-DCMAKE_CXX_FLAGS=${CONSUMER_CXX_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${CONSUMER_LINKER_FLAGS}")
run_step(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run_step(${WORK_DIR}/build/consumer)
if(NOT STEP_OUTPUT MATCHES "^kumo 3.2 7 ")
  message(FATAL_ERROR "consumer printed: ${STEP_OUTPUT}")
endif()

# A widget made before the first GL context draws once the view is there, and nothing
# failed to build on the way.
run_step(${WORK_DIR}/build/widget_first)
if(STEP_OUTPUT MATCHES "ERROR" OR STEP_ERRORS MATCHES "ERROR")
  message(FATAL_ERROR "widget_first logged errors:\n${STEP_OUTPUT}\n${STEP_ERRORS}")
endif()

# TrueType labels made before the first GL context, plain and outlined, draw their glyphs
# once the view is there, as does a later label of the same font and size.
set(label_font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
if(NOT EXISTS ${label_font})
  message(FATAL_ERROR "${label_font} is missing: install fonts-dejavu-core")
endif()
run_step(${WORK_DIR}/build/label_first ${label_font})
message(STATUS "${STEP_OUTPUT}")
