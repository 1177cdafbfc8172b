# Runs one scenario: cmake -DSIM=... -DSCRIPT=NAME.kss -DWORK=dir -P run_scenario.cmake
get_filename_component(dir ${SCRIPT} DIRECTORY)
get_filename_component(name ${SCRIPT} NAME_WE)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(IS_DIRECTORY ${dir}/${name}.dir)
  file(COPY ${dir}/${name}.dir/ DESTINATION ${WORK})
endif()

set(args)
if(EXISTS ${dir}/${name}.args)
  file(STRINGS ${dir}/${name}.args args)
endif()

execute_process(COMMAND ${SIM} ${SCRIPT} ${args}
  WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE code
  TIMEOUT 300)

set(want_code 0)
if(EXISTS ${dir}/${name}.code)
  file(STRINGS ${dir}/${name}.code want_code LIMIT_COUNT 1)
endif()
file(READ ${dir}/${name}.out expected)
file(WRITE ${WORK}/actual.out "${output}")

if(NOT code STREQUAL want_code)
  message(FATAL_ERROR "${name}: exit code ${code}, expected ${want_code}\n${errors}\n${output}")
endif()
if(NOT output STREQUAL expected)
  execute_process(COMMAND diff -u ${dir}/${name}.out ${WORK}/actual.out OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "${name}: output differs from ${name}.out\n${difference}")
endif()
