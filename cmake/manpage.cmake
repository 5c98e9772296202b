# Writes a program's manual page from its own --help, so the page never says other than the
# program does, and compresses it as Debian's documentation wants (gzip -9n, no timestamp).
# Run as: cmake -DPROGRAM=<file> -DNAME=<name> -DSUMMARY=<one line> -DOUT=<page.1.gz>
#               [-DCOMMANDS=<a,b,...>] [-DSEE_ALSO=<name>] -P manpage.cmake
# COMMANDS: sub-commands whose `PROGRAM COMMAND --help` becomes a section of its own.

function(help_of out)
  execute_process(COMMAND ${PROGRAM} ${ARGN} --help OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} --help failed: ${status}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Help text as roff lines kept as they are: backslashes and minus signs escaped, and no line
# read as a request because it begins with a point or an apostrophe.
function(as_roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  set(${out} ".nf\n${text}\n.fi\n" PARENT_SCOPE)
endfunction()

help_of(help)
# The usage lines open the help; the rest describes the program.
string(REGEX MATCH "^Usage:[^\n]*\n([ ]+[^\n]*\n)*" usage "${help}")
string(LENGTH "${usage}" skip)
string(SUBSTRING "${help}" ${skip} -1 description)
string(REGEX REPLACE "^Usage: " "" usage "${usage}")
string(REGEX REPLACE "\n[ ]+" "\n" usage "${usage}")
string(REGEX REPLACE "^\n+" "" description "${description}")

string(TOUPPER "${NAME}" title)
string(REPLACE "-" "\\-" title "${title}")
string(REPLACE "-" "\\-" name_roff "${NAME}")
string(REPLACE "-" "\\-" summary_roff "${SUMMARY}")
as_roff(usage_roff "${usage}")
as_roff(description_roff "${description}")
set(page ".TH ${title} 1 \"\" \"Orvex\" \"User Commands\"\n")
string(APPEND page ".SH NAME\n${name_roff} \\- ${summary_roff}\n")
string(APPEND page ".SH SYNOPSIS\n${usage_roff}.SH DESCRIPTION\n${description_roff}")
if(COMMANDS)
  string(REPLACE "," ";" COMMANDS "${COMMANDS}")
  string(APPEND page ".SH COMMANDS\n")
  foreach(command IN LISTS COMMANDS)
    help_of(command_help ${command})
    as_roff(command_roff "${command_help}")
    string(APPEND page ".SS ${command}\n${command_roff}")
  endforeach()
endif()
if(SEE_ALSO)
  string(REPLACE "-" "\\-" see_roff "${SEE_ALSO}")
  string(APPEND page ".SH SEE ALSO\n.BR ${see_roff} (1)\n")
endif()

get_filename_component(folder "${OUT}" DIRECTORY)
string(REGEX REPLACE "\\.gz$" "" plain "${OUT}")
file(WRITE "${plain}" "${page}")
execute_process(COMMAND gzip -9nf "${plain}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip of ${plain} failed: ${status}")
endif()
