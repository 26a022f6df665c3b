# cmake -DROOT=<source dir> -P CheckLayering.cmake
set(failures "")

# Standard library only.
foreach(dir protocol model curves link/engine session)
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

# The controls know nothing of the unit: no protocol, model or session headers (the band
# values they show come through the curves layer).
file(GLOB_RECURSE files ${ROOT}/controls/*.h ${ROOT}/controls/*.cpp)
foreach(f ${files})
  file(STRINGS ${f} hits REGEX "#[ \t]*include[ \t]*\"(protocol|model|session)/")
  if(hits)
    list(APPEND failures "${f}: controls/ includes a unit layer: ${hits}")
  endif()
endforeach()

if(failures)
  string(REPLACE ";" "\n" text "${failures}")
  message(FATAL_ERROR "${text}")
endif()
