# What a program prints for --help, made from its manual page: the SYNOPSIS as plain text (one
# usage line per .br, italic words in capitals as a usage line writes a value to fill in) and the
# one-line summary of NAME. The pages use a few man(7) font macros there; anything else is a
# configure error, so a page edited past what this reads never gives a garbled usage.

# The arguments of a macro line: split at blanks, a double-quoted argument kept whole.
function(_dosdeck_roff_arguments line out)
  set(arguments)
  string(REGEX MATCHALL "\"[^\"]*\"|[^ \t]+" words "${line}")
  foreach(word ${words})
    string(REGEX REPLACE "^\"(.*)\"$" "\\1" word "${word}")
    list(APPEND arguments "${word}")
  endforeach()
  set(${out} "${arguments}" PARENT_SCOPE)
endfunction()

# Sets USAGE (lines joined by \n, the first after "Usage: ", the others under it) and SUMMARY
# (the words after NAME's dash) of the manual page PAGE.
function(dosdeck_manual_usage page usage_out summary_out)
  file(READ ${page} text)
  # CMake's lists split at semicolons and keep what is inside brackets together, and a
  # backslash starts an escape of its own: each stands as a control character while the page is
  # taken apart line by line (upper case leaves those alone).
  string(ASCII 1 semicolon)
  string(ASCII 2 open)
  string(ASCII 3 close)
  string(ASCII 4 backslash)
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "[" "${open}" text "${text}")
  string(REPLACE "]" "${close}" text "${text}")
  string(REPLACE "\\" "${backslash}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")

  set(section "")
  set(summary "")
  set(usage_lines)
  set(current "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\.SH[ \t]+\"?([^\"]*)\"?$")
      set(section "${CMAKE_MATCH_1}")
      continue()
    endif()
    if(NOT section STREQUAL "NAME" AND NOT section STREQUAL "SYNOPSIS")
      continue()
    endif()
    # The roff escapes these lines use; any other stops the configuration.
    string(REPLACE "${backslash}-" "-" line "${line}")
    string(REPLACE "${backslash}&" "" line "${line}")
    string(REPLACE "${backslash}e" "\\" line "${line}")
    if(line MATCHES "${backslash}")
      message(FATAL_ERROR "${page}: the usage text cannot show a roff escape of: ${line}")
    endif()
    if(section STREQUAL "NAME")
      if(summary STREQUAL "" AND line MATCHES "^[^.].* - (.*)$")
        set(summary "${CMAKE_MATCH_1}")
      endif()
      continue()
    endif()
    set(piece "")
    if(line STREQUAL ".br")
      list(APPEND usage_lines "${current}")
      set(current "")
      continue()
    elseif(line MATCHES "^\\.(B|I)[ \t]+(.*)$")
      set(font ${CMAKE_MATCH_1})
      _dosdeck_roff_arguments("${CMAKE_MATCH_2}" arguments)
      list(JOIN arguments " " piece)
      if(font STREQUAL "I")
        string(TOUPPER "${piece}" piece)
      endif()
    elseif(line MATCHES "^\\.([BIR])([BIR])[ \t]+(.*)$")
      set(fonts ${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
      _dosdeck_roff_arguments("${CMAKE_MATCH_3}" arguments)
      set(index 0)
      foreach(argument ${arguments})
        math(EXPR which "${index} % 2")
        list(GET fonts ${which} font)
        if(font STREQUAL "I")
          string(TOUPPER "${argument}" argument)
        endif()
        string(APPEND piece "${argument}")
        math(EXPR index "${index} + 1")
      endforeach()
    elseif(line MATCHES "^[^.]")
      set(piece "${line}")
    elseif(NOT line STREQUAL "")
      message(FATAL_ERROR "${page}: the usage text cannot show this line of SYNOPSIS: ${line}")
    endif()
    if(NOT piece STREQUAL "")
      if(current STREQUAL "")
        set(current "${piece}")
      else()
        string(APPEND current " ${piece}")
      endif()
    endif()
  endforeach()
  if(NOT current STREQUAL "")
    list(APPEND usage_lines "${current}")
  endif()
  if(NOT usage_lines OR summary STREQUAL "")
    message(FATAL_ERROR "${page}: no SYNOPSIS or no NAME line to make the usage text from")
  endif()

  list(JOIN usage_lines "\n" usage)
  foreach(name usage summary)
    string(REPLACE "${semicolon}" ";" ${name} "${${name}}")
    string(REPLACE "${open}" "[" ${name} "${${name}}")
    string(REPLACE "${close}" "]" ${name} "${${name}}")
  endforeach()
  set(${usage_out} "${usage}" PARENT_SCOPE)
  set(${summary_out} "${summary}" PARENT_SCOPE)
endfunction()

# Writes OUTPUT, the table behind common/about.h: for each manual page of section 1 given, the
# program's name, usage and summary, and whether its synopsis lists "/?" (as the command
# interpreter's does); and the suite's VERSION. A page that changes configures the build again.
function(dosdeck_about_source output version)
  set(entries "")
  foreach(page ${ARGN})
    get_filename_component(name ${page} NAME_WLE)
    dosdeck_manual_usage(${page} usage summary)
    set(slash_question false)
    if(usage MATCHES "(^|\n)${name} /\\?(\n|$)")
      set(slash_question true)
    endif()
    string(APPEND entries "    {\"${name}\",\n     R\"usage(${usage})usage\",\n"
                          "     R\"usage(${summary})usage\", ${slash_question}},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${output} @ONLY CONTENT [=[
// Made by the build (cmake/manual_usage.cmake) from the manual pages' SYNOPSIS and NAME and the
// project's version: edit those, not this.
#include "common/about.h"

namespace common {

namespace {

constexpr ProgramAbout kPrograms[] = {
@entries@};

}  // namespace

std::span<const ProgramAbout> suite_programs() { return kPrograms; }

std::string_view suite_version() { return "@version@"; }

}  // namespace common
]=])
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN})
endfunction()
