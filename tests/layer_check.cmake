# Run by CTest: the folders below the program's subsystems form layers, and
# an include that points upward (or a core source that reaches into app/ or
# another subsystem above its own) would tie a low layer to what is built on
# it. Called with
#   -DSOURCE_DIR=<tree> -DCORE_SOURCES=<source;source;...>
cmake_minimum_required(VERSION 3.25)
set(allowed_system "system")
set(allowed_records "records")
set(allowed_imaging "imaging;system")
set(allowed_dicom "dicom;imaging;system")
set(allowed_media "media;dicom;imaging;system")
set(allowed_widgets "widgets;media;dicom;imaging;system")

set(faults "")
foreach(layer system records imaging dicom media widgets)
  file(GLOB files ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${f} includes REGEX "^#include \"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" folder "${line}")
      if(NOT folder IN_LIST allowed_${layer})
        list(APPEND faults "${f}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

# The core library (everything that needs no widget) stacks its subsystem
# folders as well: app/'s settings of unit "global" stand on the layers alone,
# catalogue/ on the layers, viewer/ on catalogue/, output/ on viewer/. None of
# them reaches into app/ (the main window's folder) or widgets/; what they
# share lies below them (records/, system/ ...). Every core source is checked,
# and every project header it reaches, directly or through other headers.
set(core_layers "records;system;imaging;dicom;media")
set(core_allowed_app "app;${core_layers}")
set(core_allowed_catalogue "catalogue;${core_layers}")
set(core_allowed_viewer "viewer;catalogue;${core_layers}")
set(core_allowed_output "output;viewer;catalogue;${core_layers}")

set(pending ${CORE_SOURCES})
set(seen "")
while(pending)
  list(POP_FRONT pending f)
  if(f IN_LIST seen OR NOT EXISTS ${f})
    continue()
  endif()
  list(APPEND seen ${f})
  file(RELATIVE_PATH relative ${SOURCE_DIR} ${f})
  string(REGEX REPLACE "/.*" "" own "${relative}")
  file(STRINGS ${f} includes REGEX "^#include \"[a-z_]+/[a-z_0-9]+\\.h\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([a-z_]+/[a-z_0-9]+\\.h)\".*" "\\1" header "${line}")
    string(REGEX REPLACE "/.*" "" folder "${header}")
    if(DEFINED core_allowed_${own} AND NOT folder IN_LIST core_allowed_${own})
      list(APPEND faults "${f} (core library, ${own}/) includes ${header}")
    endif()
    list(APPEND pending ${SOURCE_DIR}/${header})
  endforeach()
endwhile()

if(faults)
  string(REPLACE ";" "\n" text "${faults}")
  message(FATAL_ERROR "Includes against the layers:\n${text}")
endif()
list(LENGTH seen n)
message(STATUS "layers hold; ${n} files of the core library checked")
