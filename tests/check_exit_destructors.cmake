# Fails when the shared library LIBRARY imports the C++ runtime's
# registration of static or thread-local destructors: every piece of the
# library's state must outlive exit (an atexit handler may still call it) and
# a thread's end (its results may have been handed on).
execute_process(COMMAND nm -D --undefined-only ${LIBRARY} OUTPUT_VARIABLE imports
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "__cxa_(thread_)?atexit[^\n]*" registrations "${imports}")
if(registrations)
  message(FATAL_ERROR "the library registers destructors run at exit: ${registrations}")
endif()
