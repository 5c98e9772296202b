# Fails the build when a source folder includes a header of a layer above its own. The layers,
# lowest first; a folder may include its own layer and the ones below it.
#   base:    core ui database
#   model:   run screens scenario simulation diagnosis scoring recording model
#   shell:   shell
#   desktop: desktop
#   report:  report (the study report, which the lab tool links)
# Run as: cmake -DSOURCE_DIR=<src> -P check_layers.cmake
set(layer_core 0)
set(layer_ui 0)
set(layer_database 0)
foreach(folder run screens scenario simulation diagnosis scoring recording model)
  set(layer_${folder} 1)
endforeach()
set(layer_shell 2)
set(layer_report 3)
set(layer_lab 3)
set(layer_desktop 3)

set(breaches "")
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
foreach(source ${sources})
  string(REGEX MATCH "^[^/]+" folder ${source})
  if(NOT DEFINED layer_${folder})
    list(APPEND breaches "${source}: the folder ${folder} belongs to no layer")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^/\"]+/")
  foreach(line ${includes})
    string(REGEX REPLACE "^[^\"]*\"([^/\"]+)/.*$" "\\1" target ${line})
    if(DEFINED layer_${target} AND layer_${target} GREATER layer_${folder})
      list(APPEND breaches "${source} includes ${target}/, a layer above ${folder}/")
    endif()
  endforeach()
endforeach()

if(breaches)
  list(JOIN breaches "\n  " text)
  message(FATAL_ERROR "Layer breach (see docs/architecture.md):\n  ${text}")
endif()
