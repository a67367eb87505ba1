# Checks cli/po/zh.po against the code: every message that quillmark-cli's code
# hands to Tr or TrPlural has a translation there (an untranslated or fuzzy entry
# counts as none), and the file holds no message that the code no longer has.
# Run with -DSOURCE_DIR=<the project> -DWORK_DIR=<a folder for the template>.
find_program(XGETTEXT xgettext)
find_program(MSGCMP msgcmp)
if(NOT XGETTEXT OR NOT MSGCMP)
  message(FATAL_ERROR "xgettext and msgcmp are needed: install gettext")
endif()
file(GLOB sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/cli/*.cpp)
set(template ${WORK_DIR}/quillmark-cli.pot)
set(catalog ${SOURCE_DIR}/cli/po/zh.po)
execute_process(
  COMMAND ${XGETTEXT} --from-code=UTF-8 --language=C++ --keyword --keyword=Tr --keyword=TrPlural:1,2
          --output=${template} ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "xgettext could not read the messages of cli/")
endif()
execute_process(COMMAND ${MSGCMP} ${catalog} ${template} RESULT_VARIABLE missing)
# Here the template stands in for a translation: its entries are all untranslated.
execute_process(COMMAND ${MSGCMP} --use-untranslated ${template} ${catalog}
  RESULT_VARIABLE stale ERROR_VARIABLE stale_report)
string(REGEX REPLACE "[^\n]*warning: this message is not used\n" "" stale_report "${stale_report}")
message("${stale_report}")
if(NOT missing EQUAL 0)
  message(SEND_ERROR "cli/po/zh.po lacks a translation of the messages above (in ${template})")
endif()
if(NOT stale EQUAL 0)
  message(SEND_ERROR "cli/po/zh.po holds messages that the code no longer has (above)")
endif()
