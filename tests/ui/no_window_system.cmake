# Starts the window program on a folder where the window system gives it no window
# (Wine with its display driver turned off for that one program): the program says
# so on standard error and ends with status 1, rather than stopping at a trap or
# waiting for ever.
# Run with -DWINE=<wine> -DPROGRAM=<quillmark.exe>, in a Wine prefix on a display.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "WINEDLLOVERRIDES=mscoree,mshtml=;winex11.drv=d" ${WINE} ${PROGRAM} "C:\\"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT 120)
string(FIND "${errors}" "Quillmark 无法创建它的窗口" said)
if(NOT status STREQUAL "1" OR said EQUAL -1)
  message(FATAL_ERROR "expected status 1 and the message on standard error; got status ${status}, "
                      "standard error:\n${errors}")
endif()
