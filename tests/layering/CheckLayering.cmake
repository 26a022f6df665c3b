# cmake -DROOT=<source dir> -P CheckLayering.cmake
set(failures "")

# Standard library only.
foreach(dir protocol model curves measure chart link/engine session)
  file(GLOB_RECURSE files ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*<Q")
    if(hits)
      list(APPEND failures "${f}: Qt header in a standard-library layer: ${hits}")
    endif()
  endforeach()
endforeach()

# Widgets only in the window (ui/), its controls (controls/) and the editor program.
file(GLOB_RECURSE files ${ROOT}/link/*.h ${ROOT}/link/*.cpp ${ROOT}/sim/*.h ${ROOT}/sim/*.cpp
     ${ROOT}/app/cli/*.h ${ROOT}/app/cli/*.cpp ${ROOT}/app/sim/*.cpp)
foreach(f ${files})
  file(STRINGS ${f} hits REGEX "#[ \t]*include[ \t]*<Q(Widget|Application|Dialog|Label|MainWindow|PushButton|Painter)|QtWidgets")
  if(hits)
    list(APPEND failures "${f}: widget header outside ui/ and controls/: ${hits}")
  endif()
endforeach()

# Each rule: "DIR|BANNED|BANNED...": no file of DIR includes a header of a BANNED folder.
# GLOB_RECURSE takes DIR's subfolders too; GLOB only the files directly in it.
function(check_rules glob)
  foreach(rule ${ARGN})
    string(REPLACE "|" ";" parts "${rule}")
    list(POP_FRONT parts dir)
    string(REPLACE ";" "|" banned "${parts}")
    file(${glob} files ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.cpp)
    foreach(f ${files})
      file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${banned})/")
      if(hits)
        list(APPEND failures "${f}: ${dir}/ may not include ${banned}: ${hits}")
      endif()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# The widget layer draws what it is given and reads no unit data: controls/ includes
# neither the protocol, the model nor the session (the curves layer's chart interface
# and the chart geometry are allowed). The chart geometry depends on nothing of ours.
check_rules(GLOB_RECURSE "controls|protocol|model|session" "chart|protocol|model|session|curves|link|controls|ui")

# The window's wings: includes run window -> pages -> dialogs -> services (the files directly
# in ui/), never back. app/editor holds what only the program needs (its links).
check_rules(GLOB
  "ui|ui/dialogs|ui/pages|ui/window|app"
  "ui/dialogs|ui/pages|ui/window|app"
  "ui/pages|ui/window|app"
  "ui/window|app")

# No frame is built in the window: a control calls a model setter. Only the code table
# viewer reads the command catalogue.
file(GLOB_RECURSE files ${ROOT}/ui/*.h ${ROOT}/ui/*.cpp)
foreach(f ${files})
  if(f MATCHES "/ui/CodeTable\\.(h|cpp)$")
    continue()
  endif()
  file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]protocol/")
  if(hits)
    list(APPEND failures "${f}: the window builds no frames (call a model setter): ${hits}")
  endif()
endforeach()

if(failures)
  string(REPLACE ";" "\n" text "${failures}")
  message(FATAL_ERROR "${text}")
endif()
