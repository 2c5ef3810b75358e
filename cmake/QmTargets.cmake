# Helpers shared by the folders' CMakeLists.

# A static library from every .cpp directly in the calling folder.
function(qm_add_folder_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # A folder with no code yet still gives a library the others can link.
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE qm_warnings)
endfunction()

# One test executable for every *_test.cpp in the calling folder, linked with
# the given libraries, GoogleTest and the allocation counter.
function(qm_add_folder_tests)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(test_source IN LISTS tests)
    get_filename_component(test_name ${test_source} NAME_WE)
    set(target ${folder}_${test_name})
    add_executable(${target} ${test_source})
    target_link_libraries(${target} PRIVATE ${ARGN} qm_test_support GTest::gtest GTest::gtest_main qm_warnings)
    # Tests keep the plug-in's data and its update check away from the user's folders
    # and the network, however they are started: every run goes through `cmake -E env`.
    set(scratch ${PROJECT_BINARY_DIR}/test-scratch)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env
      "QM_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      "QM_BUILD_DIR=${PROJECT_BINARY_DIR}"
      "XDG_DATA_HOME=${scratch}/data"
      "TALLOWMOOR_DATA_DIR=${scratch}/tallowmoor"
      "TALLOWMOOR_UPDATES_URL=http://127.0.0.1:9/updates.json")
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()

# One benchmark executable for every .cpp in the calling folder.
function(qm_add_folder_benchmarks)
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(bench_source IN LISTS benches)
    get_filename_component(bench_name ${bench_source} NAME_WE)
    add_executable(bench_${folder}_${bench_name} ${bench_source})
    target_link_libraries(bench_${folder}_${bench_name} PRIVATE ${ARGN} qm_warnings)
  endforeach()
endfunction()
