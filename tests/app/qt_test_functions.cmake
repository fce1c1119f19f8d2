# One CTest test per Qt Test function of a window test program, found when
# CTest reads the tests: the program lists its functions (-functions) and,
# when it holds several test classes, first its classes (-classes,
# tests/app/window_test_main.cpp). Each test runs
# `[LAUNCHER...] PROGRAM [CLASS] FUNCTION` and is named "PREFIX[CLASS].FUNCTION".
# CTest includes the file that tests/app/CMakeLists.txt writes for each
# program, which calls the function below.

# A cross build lists them under TOLLVANE_TEST_EMULATOR (Wine), which the
# file sets first. ENVIRONMENT is a list in one argument; the arguments after it are further
# test properties.
function(tollvane_add_qt_tests prefix program several launcher environment)
  # Listing the functions needs no display.
  set(saved "$ENV{QT_QPA_PLATFORM}")
  set(ENV{QT_QPA_PLATFORM} offscreen)
  set(classes "")
  if(several)
    execute_process(COMMAND ${TOLLVANE_TEST_EMULATOR} "${program}" -classes OUTPUT_VARIABLE out
                    RESULT_VARIABLE status ERROR_QUIET)
    string(REGEX MATCHALL "[A-Za-z0-9_]+" classes "${out}")
  else()
    set(status 0)
    set(classes "-")
  endif()
  foreach(class IN LISTS classes)
    set(args "")
    set(name "${prefix}")
    if(NOT class STREQUAL "-")
      set(args "${class}")
      string(APPEND name "${class}")
    endif()
    if(status EQUAL 0)
      execute_process(COMMAND ${TOLLVANE_TEST_EMULATOR} "${program}" ${args} -functions
                      OUTPUT_VARIABLE out RESULT_VARIABLE status ERROR_QUIET)
    endif()
    string(REGEX MATCHALL "[A-Za-z0-9_]+\\(\\)" functions "${out}")
    foreach(function IN LISTS functions)
      string(REPLACE "()" "" function "${function}")
      add_test("${name}.${function}" ${launcher} "${program}" ${args} "${function}")
      set_tests_properties("${name}.${function}" PROPERTIES ENVIRONMENT "${environment}" ${ARGN})
    endforeach()
  endforeach()
  # A program that cannot list its tests shows as one failing test.
  if(NOT status EQUAL 0 OR classes STREQUAL "")
    add_test("${prefix}NOT_LISTED" ${TOLLVANE_TEST_EMULATOR} "${program}" -functions)
  endif()
  set(ENV{QT_QPA_PLATFORM} "${saved}")
endfunction()
