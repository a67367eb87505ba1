# The Windows resource script and its manifest, filled in from the project's version
# and settings. Included by res/CMakeLists.txt; a directory that is processed before
# res/ may include it too, to call quillmark_add_windows_resources itself.
include_guard(GLOBAL)

# Writes quillmark.rc and quillmark.manifest into <build>/res and sets <out_var> to
# the path of the script. Safe to call more than once.
function(quillmark_configure_windows_resources out_var)
  set(QUILLMARK_RES_DIR "${CMAKE_CURRENT_FUNCTION_LIST_DIR}")
  set(QUILLMARK_ICON_FILE "${QUILLMARK_RES_DIR}/quillmark.ico")
  set(out_dir "${PROJECT_BINARY_DIR}/res")
  set(QUILLMARK_MANIFEST_FILE "${out_dir}/quillmark.manifest")
  set(QUILLMARK_MAKER "Brightfold")
  set(QUILLMARK_COPYRIGHT "版权所有 (C) 2026 Brightfold")

  # A web address set for the home page gives its host name to the company name and
  # the file name; the page installed with the program gives none. Only a plain host
  # is accepted, so that the setting cannot change the script's syntax.
  if(QUILLMARK_HOME_PAGE STREQUAL "")
    set(QUILLMARK_COMPANY "${QUILLMARK_MAKER}")
    set(QUILLMARK_INTERNAL_NAME "quillmark.exe")
  else()
    if(NOT QUILLMARK_HOME_PAGE MATCHES "^https?://([A-Za-z0-9.-]+)/?$")
      message(FATAL_ERROR "QUILLMARK_HOME_PAGE must be http(s)://host with no path, got \"${QUILLMARK_HOME_PAGE}\"")
    endif()
    set(QUILLMARK_HOME_HOST "${CMAKE_MATCH_1}")
    set(QUILLMARK_COMPANY "${QUILLMARK_MAKER}（${QUILLMARK_HOME_HOST}）")
    # www.brightfold.example -> brightfold.exe
    string(TOLOWER "${QUILLMARK_HOME_HOST}" domain)
    string(REGEX REPLACE "^www\\." "" domain "${domain}")
    string(REGEX REPLACE "\\..*$" "" domain "${domain}")
    if(domain STREQUAL "")
      message(FATAL_ERROR "QUILLMARK_HOME_PAGE has no usable host name: \"${QUILLMARK_HOME_PAGE}\"")
    endif()
    set(QUILLMARK_INTERNAL_NAME "${domain}.exe")
  endif()

  # Four numbers for the version block, missing parts as 0.
  set(parts)
  foreach(part MAJOR MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
      list(APPEND parts 0)
    else()
      list(APPEND parts "${PROJECT_VERSION_${part}}")
    endif()
  endforeach()
  list(JOIN parts "," QUILLMARK_VERSION_COMMAS)
  list(JOIN parts "." QUILLMARK_VERSION_DOTS)

  # The common controls must match the executable's processor: a 32-bit build (and
  # the copy made on other hosts, which the checks compile) names x86, a 64-bit build
  # lets the system pick the assembly of its own architecture.
  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(QUILLMARK_MANIFEST_ARCH "*")
  else()
    set(QUILLMARK_MANIFEST_ARCH "x86")
  endif()

  configure_file("${QUILLMARK_RES_DIR}/quillmark.manifest.in" "${QUILLMARK_MANIFEST_FILE}" @ONLY)
  configure_file("${QUILLMARK_RES_DIR}/quillmark.rc.in" "${out_dir}/quillmark.rc" @ONLY)
  set(${out_var} "${out_dir}/quillmark.rc" PARENT_SCOPE)
endfunction()

# Adds the resource script to a Windows executable. WXWIDGETS also pulls in the
# toolkit's own resources (its include folder must be on the target). Calling it
# again for the same target does nothing.
function(quillmark_add_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WXWIDGETS" "" "")
  get_target_property(added ${target} QUILLMARK_WINDOWS_RESOURCES)
  if(added)
    return()
  endif()
  quillmark_configure_windows_resources(rc_file)
  target_sources(${target} PRIVATE "${rc_file}")
  # The script names the icon and the manifest by path; rebuild it when they change.
  set_property(SOURCE "${rc_file}" TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS
    "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/quillmark.ico" "${PROJECT_BINARY_DIR}/res/quillmark.manifest")
  set_target_properties(${target} PROPERTIES QUILLMARK_WINDOWS_RESOURCES ON)
  if(arg_WXWIDGETS)
    target_compile_definitions(${target} PRIVATE $<$<COMPILE_LANGUAGE:RC>:QUILLMARK_WITH_WX_RC>)
  endif()
  if(MSVC)
    # The script carries the manifest; the linker must not add a second one.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
