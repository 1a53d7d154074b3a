# The SMS tests' gateway (testsupport/smpp_server.js) runs on Node with the npm packages that
# scripts/install-deps puts outside the source tree.
find_program(TARVO_NODE NAMES node nodejs DOC "Node, for the SMS tests' gateway")
if(DEFINED ENV{TARVO_NODE_PREFIX})
  set(tarvo_node_prefix "$ENV{TARVO_NODE_PREFIX}")
else()
  set(tarvo_node_prefix /opt/vardel-node)
endif()
set(TARVO_NODE_MODULES "${tarvo_node_prefix}/node_modules" CACHE PATH
  "node_modules folder holding the smpp package of the SMS tests")

# tarvo_headers(target folder): the headers of a library, included as "<folder>/name.h" by the
# library itself and by whoever links it. The include root is a folder of the build tree holding
# a link to <folder> alone, so a library sees the headers of what it links and nothing else: the
# compiler keeps the layers (a screen cannot include database/ headers, core links them privately).
function(tarvo_headers target folder)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# tarvo_add_test(NAME name SOURCES a.cpp ... LIBS lib ... [BOTH_ENGINES])
# One Qt Test program per library or subject, registered with ctest and run offscreen.
# BOTH_ENGINES registers it a second time as name_pg, run against a throw-away PostgreSQL server
# (TARVO_TEST_ENGINE=postgres; see testsupport/pgserver.h).
function(tarvo_add_test)
  cmake_parse_arguments(T "BOTH_ENGINES" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT TARVO_BUILD_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  # Shared test helpers: #include "testsupport/files.h"; every other header comes from the LIBS.
  target_link_libraries(${T_NAME} PRIVATE tarvo_testsupport)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set(environment "QT_QPA_PLATFORM=offscreen;TARVO_SOURCE_DIR=${PROJECT_SOURCE_DIR};TARVO_APP_DIR=${TARVO_APP_DIR};TARVO_NODE=${TARVO_NODE};TARVO_NODE_MODULES=${TARVO_NODE_MODULES};ASAN_OPTIONS=detect_leaks=0")
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${environment}")
  if(T_BOTH_ENGINES)
    add_test(NAME ${T_NAME}_pg COMMAND ${T_NAME})
    set_tests_properties(${T_NAME}_pg PROPERTIES TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "${environment};TARVO_TEST_ENGINE=postgres")
  endif()
endfunction()

# tarvo_add_program(name sources...) : an executable placed in the program folder.
function(tarvo_program_output target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TARVO_APP_DIR})
endfunction()
